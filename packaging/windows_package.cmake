# The Windows package of the 64-bit build: an installer and a zip archive of
# the same tree (cpack in the build folder, or the target windows_package),
# talpex-<version>-win64.exe and talpex-<version>-win64.zip. Under one folder
# of Program Files ("Talpex"): bin/ the programs, the libraries and what they
# need beside them (windows_runtime.cmake), include/talpex/ the headers,
# lib/ the import libraries and the CMake package, and README.txt, the
# manual pages' texts. The installer adds a start-menu entry for the
# console; its uninstaller removes every file it installed, the folder and
# the entries.
include(${CMAKE_CURRENT_LIST_DIR}/windows_runtime.cmake)

# README.txt: the manual pages as text, the console's and capturetest's from
# their Markdown, talpex's from its user guide.
set(readme ${CMAKE_CURRENT_BINARY_DIR}/README.txt)
file(WRITE ${readme} "Talpex ${PROJECT_VERSION} for Windows\n\n"
                     "bin\\talpexMFD.exe   the test console (start menu: Talpex MFD)\n"
                     "bin\\talpex.exe      the toolkit from the command line\n"
                     "bin\\capturetest.exe the capture library's driver\n"
                     "bin\\cabrix.dll, prnlink.dll, drenix.dll: the libraries; include\\talpex "
                     "their headers, lib their import libraries and CMake package.\n"
                     "COM port n is \\\\.\\COMn; the serial log is in c:\\TEMP\\ECF-MFD.\n")
foreach(page ${CMAKE_CURRENT_SOURCE_DIR}/man/talpexMFD.md ${CMAKE_CURRENT_SOURCE_DIR}/man/capturetest.md
             ${PROJECT_SOURCE_DIR}/docs/talpex.md)
  file(READ ${page} text)
  string(REPLACE "@PROJECT_VERSION@" "${PROJECT_VERSION}" text "${text}")
  file(APPEND ${readme} "\n\n${text}")
endforeach()
install(FILES ${readme} DESTINATION .)

set(CPACK_PACKAGE_NAME talpex)
set(CPACK_PACKAGE_VENDOR "Talpex")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/description.txt description_lines LIMIT_COUNT 1)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${description_lines}")
set(CPACK_PACKAGE_FILE_NAME talpex-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Talpex)
set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_STRIP_FILES ON)
# The zip holds the tree in one folder of the package's name.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)

# Debian's nsis package (scripts/install-wine.sh installs it). The installer
# is a 64-bit program, as what it installs: it runs where the programs run,
# and writes to the system's 64-bit registry.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_DISPLAY_NAME "Talpex ${PROJECT_VERSION}")
set(CPACK_NSIS_PACKAGE_NAME "Talpex")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# The start-menu entry: bin\talpexMFD.exe as "Talpex MFD".
set(CPACK_NSIS_EXECUTABLES_DIRECTORY ${CMAKE_INSTALL_BINDIR})
set(CPACK_PACKAGE_EXECUTABLES talpexMFD "Talpex MFD")
include(CPack)
