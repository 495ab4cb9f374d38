# The release's version is the project's (the one place it is set); the
# program shows it with the commit it was built from. Also where the
# installed layout is decided, since the program finds its files by it.
include(${CMAKE_CURRENT_LIST_DIR}/git_commit.cmake)

set(INTRO_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(INTRO_VERSION_HEADER ${INTRO_GENERATED_DIR}/intro_version.h)
add_custom_target(intro_version
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${INTRO_VERSION_HEADER} -DVERSION=${PROJECT_VERSION}
          -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
          -P ${CMAKE_CURRENT_LIST_DIR}/write_version_header.cmake
  BYPRODUCTS ${INTRO_VERSION_HEADER}
  COMMENT "Version ${PROJECT_VERSION} and the commit being built"
  VERBATIM)

# Installed layout, relative to the prefix; the program finds the others
# relative to its own folder.
set(INTRO_INSTALL_BIN_DIR bin)
set(INTRO_INSTALL_PLUGIN_DIR lib/birthday-intro)
set(INTRO_INSTALL_DATA_DIR share/birthday-intro)
set(INTRO_INSTALL_DOC_DIR share/doc/birthday-intro)
set(INTRO_INSTALL_MAN_DIR share/man/man1)
file(RELATIVE_PATH INTRO_PLUGIN_DIR_FROM_BIN /prefix/${INTRO_INSTALL_BIN_DIR}
     /prefix/${INTRO_INSTALL_PLUGIN_DIR})
file(RELATIVE_PATH INTRO_DATA_DIR_FROM_BIN /prefix/${INTRO_INSTALL_BIN_DIR}
     /prefix/${INTRO_INSTALL_DATA_DIR})

# The checkout's and the build folder's paths are left out of what the
# compiler writes (file names in the debug information, from which the
# linker's build ID is made): two checkouts of one commit, in any folders,
# build the same program, and so the same package.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=
                    -ffile-prefix-map=${CMAKE_BINARY_DIR}/=)
