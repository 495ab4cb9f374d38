# cmake -DOUTPUT=FILE -DINPUTS=FILE;... [-DSTRICT=ON] -P dos_text.cmake
# Joins the UTF-8 text files INPUTS (a blank line between two) into OUTPUT as
# DOS text: code page 437 with CR LF line ends. A character that code page
# 437 lacks becomes its nearest spelling (© as "(C)"), or with STRICT stops
# the build.
find_program(ICONV iconv REQUIRED)
set(joined "")
foreach(input ${INPUTS})
  file(READ ${input} text)
  if(joined)
    string(APPEND joined "\n")
  endif()
  string(APPEND joined "${text}")
endforeach()
string(REPLACE "\r\n" "\n" joined "${joined}")
string(REPLACE "\n" "\r\n" joined "${joined}")
file(WRITE ${OUTPUT}.utf8 "${joined}")
set(target CP437//TRANSLIT)
if(STRICT)
  set(target CP437)
endif()
execute_process(COMMAND ${ICONV} -f UTF-8 -t ${target} INPUT_FILE ${OUTPUT}.utf8
                OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE failed ERROR_VARIABLE why)
file(REMOVE ${OUTPUT}.utf8)
if(failed)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "${INPUTS}: not code page 437 text: ${why}")
endif()
