# cmake -DWEB_DIR=build-web -DOUTPUT=FILE.zip -DSOURCE_DIR=. -P web_archive.cmake
# Packs the web page's static files from a web build (the page, its styles
# and scripts, intro.wasm and the module, the manifest, the icons and the
# service worker, and the .br and .gz files the build compressed them to:
# the files at the top of WEB_DIR that a web server serves) into one folder
# of a zip archive, named as the archive, with a README that says how to
# serve it, the licence and the third-party notices beside them; the same
# bytes from every build of one commit (zip_archive.cmake).
get_filename_component(name ${OUTPUT} NAME_WLE)
get_filename_component(output ${OUTPUT} ABSOLUTE)
get_filename_component(WEB_DIR ${WEB_DIR} ABSOLUTE)
set(stage ${WEB_DIR}/archive/${name})
file(REMOVE_RECURSE ${WEB_DIR}/archive)
set(compressible html css js wasm mod webmanifest)
list(TRANSFORM compressible PREPEND ${WEB_DIR}/*. OUTPUT_VARIABLE patterns)
file(GLOB plain_files LIST_DIRECTORIES false ${patterns})
file(GLOB page_files LIST_DIRECTORIES false ${patterns} ${WEB_DIR}/*.png ${WEB_DIR}/*.br
     ${WEB_DIR}/*.gz)
if(NOT EXISTS ${WEB_DIR}/index.html OR NOT EXISTS ${WEB_DIR}/intro.wasm)
  message(FATAL_ERROR "${WEB_DIR} holds no web build (scripts/build-web.sh makes one)")
endif()
# A compressed file older than its original was left by another build.
foreach(file ${plain_files})
  foreach(suffix .br .gz)
    if(NOT EXISTS ${file}${suffix} OR NOT ${file}${suffix} IS_NEWER_THAN ${file})
      message(FATAL_ERROR "${file}${suffix} is missing or stale (scripts/build-web.sh makes it)")
    endif()
  endforeach()
endforeach()
file(COPY ${page_files} DESTINATION ${stage})
file(COPY ${SOURCE_DIR}/LICENSE ${SOURCE_DIR}/docs/third-party DESTINATION ${stage})
file(STRINGS ${SOURCE_DIR}/CMakeLists.txt project_line REGEX "^project\\(.* VERSION ")
string(REGEX REPLACE ".* VERSION ([0-9.]+).*" "\\1" VERSION "${project_line}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/web/README.txt ${stage}/README.txt @ONLY)
file(GLOB_RECURSE members RELATIVE ${WEB_DIR}/archive ${stage}/*)
list(SORT members)
get_filename_component(folder ${output} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
set(OUTPUT ${output})
set(FOLDER ${WEB_DIR}/archive)
set(MEMBERS ${members})
include(${CMAKE_CURRENT_LIST_DIR}/zip_archive.cmake)
