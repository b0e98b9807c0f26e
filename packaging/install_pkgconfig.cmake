# Run at installation: writes each library's pkg-config file with the prefix
# the tree is installed under (cmake --install --prefix, or /usr in the
# Debian package), so that the files are right wherever the tree goes.
# TALPEX_PC_TEMPLATES, TALPEX_PC_STAGE and TALPEX_PC_DIR are set by the
# install rule before this script runs.
set(prefix "${CMAKE_INSTALL_PREFIX}")
# Two installations at once (the tests install while the package is made)
# each write their own copy.
string(MD5 stage "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(stage "${TALPEX_PC_STAGE}/${stage}")
foreach(template IN LISTS TALPEX_PC_TEMPLATES)
  get_filename_component(name "${template}" NAME_WLE)
  configure_file("${template}" "${stage}/${name}" @ONLY)
  file(INSTALL "${stage}/${name}" DESTINATION "${CMAKE_INSTALL_PREFIX}/${TALPEX_PC_DIR}")
endforeach()
file(REMOVE_RECURSE "${stage}")
