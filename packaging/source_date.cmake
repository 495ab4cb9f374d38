# intro_source_date(OUT SOURCE_DIR): the time a release's files are dated,
# in seconds since 1970: SOURCE_DATE_EPOCH where it is set, else the time of
# the commit SOURCE_DIR is checked out at, else 0 (outside git), so that two
# builds of one commit date them alike.
function(intro_source_date out source_dir)
  if(DEFINED ENV{SOURCE_DATE_EPOCH} AND "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
    set(${out} $ENV{SOURCE_DATE_EPOCH} PARENT_SCOPE)
    return()
  endif()
  set(epoch 0)
  find_program(INTRO_GIT git)
  if(INTRO_GIT)
    execute_process(COMMAND ${INTRO_GIT} -C ${source_dir} log -1 --format=%ct
                    OUTPUT_VARIABLE commit_time RESULT_VARIABLE failed
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT failed AND commit_time MATCHES "^[0-9]+$")
      set(epoch ${commit_time})
    endif()
  endif()
  set(${out} ${epoch} PARENT_SCOPE)
endfunction()
