# cmake -DOUTPUT=FILE -DVERSION=X.Y.Z -DSOURCE_DIR=DIR -P write_version_header.cmake
# Writes the header with the version and the commit being built; rewrites it
# only when either changed, so that a build after a commit relinks the
# program and nothing else does.
include(${CMAKE_CURRENT_LIST_DIR}/git_commit.cmake)
intro_git_commit(commit ${SOURCE_DIR})
set(text "// Written by the build: the release and the commit it was built from.\n"
         "#pragma once\n"
         "#define INTRO_VERSION \"${VERSION}\"\n"
         "#define INTRO_COMMIT \"${commit}\"\n")
string(CONCAT text ${text})
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()
