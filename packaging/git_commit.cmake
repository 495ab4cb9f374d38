# intro_git_commit(OUT SOURCE_DIR): the commit SOURCE_DIR is checked out at
# (12 hex digits, "-dirty" with uncommitted changes to tracked files), or
# "unknown" outside git.
function(intro_git_commit out source_dir)
  set(commit unknown)
  find_program(INTRO_GIT git)
  if(INTRO_GIT)
    execute_process(COMMAND ${INTRO_GIT} -C ${source_dir} rev-parse --short=12 HEAD
                    OUTPUT_VARIABLE head RESULT_VARIABLE failed
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT failed AND head)
      set(commit ${head})
      execute_process(COMMAND ${INTRO_GIT} -C ${source_dir} status --porcelain --untracked-files=no
                      OUTPUT_VARIABLE changes ERROR_QUIET)
      if(changes)
        string(APPEND commit "-dirty")
      endif()
    endif()
  endif()
  set(${out} ${commit} PARENT_SCOPE)
endfunction()
