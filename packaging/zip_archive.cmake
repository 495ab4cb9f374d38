# cmake -DOUTPUT=FILE.zip -DFOLDER=DIR -DMEMBERS=a;b/c;... -DSOURCE_DIR=. -P zip_archive.cmake
# Packs MEMBERS (files, relative to FOLDER) into OUTPUT in the order given,
# the same bytes from every build of one commit: each file dated the time
# of the commit (SOURCE_DATE_EPOCH where that is set), with modes 644, and
# no owners, no access times and no entries of folders in the archive.
find_program(INTRO_ZIP zip)
if(NOT INTRO_ZIP)
  message(FATAL_ERROR "zip is not installed (scripts/install-deps.sh installs it)")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/source_date.cmake)
intro_source_date(epoch ${SOURCE_DIR})
get_filename_component(output ${OUTPUT} ABSOLUTE)
foreach(member ${MEMBERS})
  file(CHMOD ${FOLDER}/${member} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  execute_process(COMMAND touch -d @${epoch} ${FOLDER}/${member} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "could not date ${FOLDER}/${member}")
  endif()
endforeach()
file(REMOVE ${output})
# A zip archive holds local times: in UTC, they are the same everywhere.
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${INTRO_ZIP} -q -X -D ${output} ${MEMBERS}
                WORKING_DIRECTORY ${FOLDER} RESULT_VARIABLE failed)
if(failed)
  file(REMOVE ${output})
  message(FATAL_ERROR "could not write ${output}")
endif()
