# cmake -DPROGRAM=intro -DHELP2MAN=help2man -DINCLUDE=birthday-intro.h2m -DNAME=birthday-intro
#       -DOUTPUT=birthday-intro.1 -DSOURCE_DIR=. -P man_page.cmake
# Writes the man page from the program's --help, as help2man reads it through
# a stand-in of the program under its installed name: the usage line and the
# options (under a heading of their own, so that they make the page's
# OPTIONS, apart from its DESCRIPTION, which the include file gives in full
# and which the help's one-line summary would only repeat), and --version's
# first line alone (the release; the commit it was built from is not the
# page's). Dated the commit's time, so that two builds of one commit give
# the same page.
get_filename_component(folder ${OUTPUT} DIRECTORY)
set(stand_in ${folder}/${NAME})
# Not through a link that an earlier build left there.
file(REMOVE ${stand_in})
# The program itself runs under its installed name too, through a link,
# since its usage line names it as it was started.
set(named ${folder}/named/${NAME})
file(MAKE_DIRECTORY ${folder}/named)
file(CREATE_LINK ${PROGRAM} ${named} SYMBOLIC)
set(PROGRAM ${named})
file(WRITE ${stand_in} "#!/bin/sh
case \"$1\" in
  --version) \"${PROGRAM}\" --version | head -n 1 ;;
  *) \"${PROGRAM}\" --help | awk '
       NR == 2 && /^Runs the birthday intro/ { next }
       !options && /^  --/ { print \"Options:\"; options = 1 }
       { print }' ;;
esac
")
file(CHMOD ${stand_in} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                   WORLD_READ WORLD_EXECUTE)
include(${CMAKE_CURRENT_LIST_DIR}/source_date.cmake)
intro_source_date(epoch ${SOURCE_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch}
                        ${HELP2MAN} --no-info --section=1
                        "--name=a DOS birthday intro on a stand-in 386 PC"
                        --include=${INCLUDE} --output=${OUTPUT} ${stand_in}
                RESULT_VARIABLE failed)
if(failed)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "help2man could not write ${OUTPUT}")
endif()
