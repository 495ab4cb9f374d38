# Read by cpack before it packs: dates every file of the package the time of
# the commit being packed (SOURCE_DATE_EPOCH, unless already set), so that
# two packages of one commit are the same bytes; and declares its run-time
# dependencies from what the built files link against, as dpkg-shlibdeps
# finds them. The program and the plugins every run needs give Depends; the
# plugins that only some runs load (the video encoders) give Recommends, less
# what Depends already names, so that a system without ffmpeg's codecs can
# still install and run the intro.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
include(${CPACK_INTRO_PACKAGE_FILES})

include(${CMAKE_CURRENT_LIST_DIR}/source_date.cmake)
intro_source_date(epoch ${CPACK_INTRO_SOURCE_DIR})
set(ENV{SOURCE_DATE_EPOCH} ${epoch})

find_program(INTRO_SHLIBDEPS dpkg-shlibdeps)
if(NOT INTRO_SHLIBDEPS)
  message(FATAL_ERROR "the Debian package needs dpkg-shlibdeps (Debian's dpkg-dev)")
endif()

# dpkg-shlibdeps reads the source package's control file: a minimal one.
set(work ${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/shlibdeps)
file(WRITE ${work}/debian/control "Source: birthday-intro\n\nPackage: birthday-intro\nArchitecture: any\n")

# intro_shlibdeps(OUT FILE...): the packages FILE... need, as a list of
# "name (>= version)" entries.
function(intro_shlibdeps out)
  execute_process(COMMAND ${INTRO_SHLIBDEPS} -O --warnings=0 ${ARGN}
                  WORKING_DIRECTORY ${work}
                  OUTPUT_VARIABLE line RESULT_VARIABLE failed ERROR_VARIABLE why)
  if(failed)
    message(FATAL_ERROR "dpkg-shlibdeps ${ARGN}: ${why}")
  endif()
  string(REGEX REPLACE "^shlibs:Depends=" "" line "${line}")
  string(STRIP "${line}" line)
  string(REPLACE ", " ";" entries "${line}")
  set(${out} ${entries} PARENT_SCOPE)
endfunction()

intro_shlibdeps(depends ${intro_required_files})
set(recommends "")
if(intro_optional_files)
  intro_shlibdeps(wanted ${intro_optional_files})
  set(required_names "")
  foreach(entry ${depends})
    string(REGEX REPLACE " .*" "" name "${entry}")
    list(APPEND required_names ${name})
  endforeach()
  foreach(entry ${wanted})
    string(REGEX REPLACE " .*" "" name "${entry}")
    list(FIND required_names ${name} found)
    if(found EQUAL -1)
      list(APPEND recommends "${entry}")
    endif()
  endforeach()
endif()
list(JOIN depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
list(JOIN recommends ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS)
message(STATUS "Depends: ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
message(STATUS "Recommends: ${CPACK_DEBIAN_PACKAGE_RECOMMENDS}")
