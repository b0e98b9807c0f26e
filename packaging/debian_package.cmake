# The Debian packages, made by cpack (cpack -G DEB; scripts/package.sh) from
# the install rules' components, split the way Debian ships libraries:
#
#   talpex          the programs, their manual pages, the console's desktop
#                   entry and icon, the systemd unit of talpex serve
#   libcabrix0      the serial library        } one package per library,
#   libprnlink0     the command link          } named after its SONAME
#   libdrenix0      the capture library       }
#   libtalpex-dev   headers, .so links, pkg-config and CMake files
#
# Each has its copyright file and changelog under /usr/share/doc/<package>;
# the library packages declare their libraries to other packages (shlibs)
# and to the loader through dpkg's ldconfig trigger. Dependencies on other
# packages are what dpkg-shlibdeps finds; between these packages, the exact
# version (CPACK_COMPONENT_<C>_DEPENDS).
set(CPACK_PACKAGE_NAME talpex)
set(CPACK_PACKAGE_VENDOR "Talpex")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})

# The Maintainer field (and the changelog's signature). The default is a
# placeholder under example.org, the domain kept for examples; whoever
# publishes the packages sets their own: -DTALPEX_PACKAGE_MAINTAINER="Name <address>".
set(maintainer_placeholder "Talpex maintainers <talpex-maintainers@example.org>")
set(TALPEX_PACKAGE_MAINTAINER "${maintainer_placeholder}"
    CACHE STRING "The Maintainer field of the Debian packages: \"Name <address>\"")
# Build folders configured before keep the old default, which was no address.
if(TALPEX_PACKAGE_MAINTAINER STREQUAL "Talpex maintainers <talpex@localhost>")
  set(TALPEX_PACKAGE_MAINTAINER "${maintainer_placeholder}" CACHE STRING
      "The Maintainer field of the Debian packages: \"Name <address>\"" FORCE)
endif()
if(NOT TALPEX_PACKAGE_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+\\.[^<>@ ]+>$")
  message(FATAL_ERROR "TALPEX_PACKAGE_MAINTAINER is not \"Name <address>\": ${TALPEX_PACKAGE_MAINTAINER}")
endif()
set(CPACK_PACKAGE_CONTACT "${TALPEX_PACKAGE_MAINTAINER}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SOURCE talpex)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps reads the libraries of these packages from the build's own
# output folder (no installed package has them yet).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/bin)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# CPACK_PACKAGE_DESCRIPTION_SUMMARY stays unset: the DEB generator would put
# it before every package's own description.

# description.txt: the summary on its first line, then the long description
# (English, then Portuguese), paragraphs apart by an empty line. The empty
# line under the summary is the file's, not the description's.
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/description.txt programs_description)
string(REGEX REPLACE "^([^\n]*)\n\n" "\\1\n" programs_description "${programs_description}")

set(debian_packages)
# debian_package(<component> <package> <section> <description>
#                [DEPENDS <component>...])
function(debian_package component package section description)
  cmake_parse_arguments(PARSE_ARGV 4 arg "" "" DEPENDS)
  string(TOUPPER ${component} c)
  set(CPACK_DEBIAN_${c}_PACKAGE_NAME ${package} PARENT_SCOPE)
  set(CPACK_DEBIAN_${c}_PACKAGE_SECTION ${section} PARENT_SCOPE)
  set(CPACK_DEBIAN_${c}_DESCRIPTION "${description}" PARENT_SCOPE)
  set(CPACK_COMPONENT_${c}_DEPENDS ${arg_DEPENDS} PARENT_SCOPE)
  set(debian_packages ${debian_packages} ${package} PARENT_SCOPE)
endfunction()

set(library_description "This library is part of Talpex, a toolkit for the Brazilian fiscal
printers (ECF) of the Velto brand on a serial line.")
debian_package(programs talpex misc "${programs_description}" DEPENDS ${talpex_libraries})
debian_package(cabrix libcabrix${PROJECT_VERSION_MAJOR} libs
               "serial link to Velto fiscal printers (shared library)
libcabrix carries texts between a program and a Velto fiscal printer on
one serial port: framing with a check byte, ACK/NAK and retransmission, a
worker thread that receives and acknowledges the printer's frames,
notifications, speed discovery and a diagnostic log.

${library_description}")
debian_package(prnlink libprnlink${PROJECT_VERSION_MAJOR} libs
               "command link to Velto fiscal printers (shared library)
libprnlink sends one command to a Velto fiscal printer and returns its
reply, through the serial library libcabrix.

${library_description}"
               DEPENDS cabrix)
debian_package(drenix libdrenix${PROJECT_VERSION_MAJOR} libs
               "captures of Velto fiscal printer memories (shared library)
libdrenix reads the fiscal memory and the detail-tape memory (MFD) of a
Velto fiscal printer block by block into files, through the serial library
libcabrix, which it loads at run time.

${library_description}"
               DEPENDS cabrix)
debian_package(development libtalpex-dev libdevel
               "Talpex libraries for Velto fiscal printers (development files)
The headers, the .so links, the pkg-config files (cabrix, prnlink,
drenix) and the CMake package (find_package(talpex)) for building programs
on the serial library libcabrix, the command link libprnlink and the
capture library libdrenix.

${library_description}"
               DEPENDS ${talpex_libraries})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SHLIBDEPS OFF)
set(CPACK_COMPONENTS_ALL programs ${talpex_libraries} development)

# The library packages: their shlibs file, and the ldconfig trigger in place
# of the ldconfig calls CPack writes (drop_ldconfig_calls.cmake takes those
# out again once the packages are made).
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
foreach(library IN LISTS talpex_libraries)
  string(TOUPPER ${library} c)
  set(CPACK_DEBIAN_${c}_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/debian/triggers)
endforeach()
list(APPEND CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/debian/drop_ldconfig_calls.cmake)

# Every package's copyright file and changelog (Debian's format, compressed
# as Debian keeps it; the first entry's version is the project's).
file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/debian/changelog.in changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^talpex \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/debian/changelog.in begins with '${changelog_head}': "
                      "its first entry is not version ${PROJECT_VERSION}")
endif()
configure_file(debian/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog @ONLY)
find_program(GZIP gzip REQUIRED)
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz
  COMMAND ${GZIP} -9nkf ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog
  COMMENT "Debian changelog"
  VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz)
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  string(TOUPPER ${component} c)
  install(FILES debian/copyright ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_DEBIAN_${c}_PACKAGE_NAME}
          COMPONENT ${component})
endforeach()

include(CPack)
