# Run by cpack once it has made the packages (CPACK_POST_BUILD_SCRIPTS).
# CPack writes a postinst and a postrm that only call ldconfig into every
# package with a library under /usr/lib; Debian's library packages leave that
# to dpkg's ldconfig trigger, which ours declare (their "triggers" file).
# This takes the two scripts out of each package that has the trigger, and
# refuses a script that does anything more.
find_program(DPKG_DEB dpkg-deb REQUIRED)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(tree "${package}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND ${DPKG_DEB} --raw-extract "${package}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  if(EXISTS "${tree}/DEBIAN/triggers")
    foreach(script postinst postrm)
      if(NOT EXISTS "${tree}/DEBIAN/${script}")
        continue()
      endif()
      file(READ "${tree}/DEBIAN/${script}" text)
      string(REGEX REPLACE "(#![^\n]*|set -e|if \\[ \"\\$1\" = \"[a-z]+\" \\]; then|ldconfig|fi|[ \t\n])" ""
                           rest "${text}")
      if(NOT rest STREQUAL "")
        message(FATAL_ERROR "${package}: its ${script} does more than call ldconfig:\n${text}")
      endif()
      file(REMOVE "${tree}/DEBIAN/${script}")
    endforeach()
    execute_process(COMMAND ${DPKG_DEB} --root-owner-group -Zxz --build "${tree}" "${package}"
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  endif()
  file(REMOVE_RECURSE "${tree}")
endforeach()
