# The Debian package: everything installed, under /usr, as one package
# "talpex" (cpack -G DEB; scripts/package.sh). Its dependencies are what
# dpkg-shlibdeps finds the programs and libraries need.
set(CPACK_PACKAGE_NAME talpex)
set(CPACK_PACKAGE_VENDOR "Talpex")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(TALPEX_PACKAGE_MAINTAINER "Talpex maintainers <talpex@localhost>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${TALPEX_PACKAGE_MAINTAINER}")
# description.txt: the summary on its first line, then the long description
# (English, then Portuguese), paragraphs apart by an empty line.
file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/description.txt description_lines LIMIT_COUNT 1)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${description_lines}")
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/description.txt description)
string(FIND "${description}" "\n\n" body)
math(EXPR body "${body} + 2")
string(SUBSTRING "${description}" ${body} -1 description)
set(CPACK_PACKAGE_DESCRIPTION "${description}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
