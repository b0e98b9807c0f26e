# The Qt 6 built for 64-bit Windows that the cross-built console uses: one
# setting, TALPEX_WINDOWS_QT, the folder of that Qt (its lib/cmake/Qt6 inside),
# given as a cache variable or in the environment variable of the same name.
# scripts/build-windows-qt.sh builds one from Debian's own Qt sources; its
# tools (moc, rcc, uic) are the host's Qt of the same version.
set(TALPEX_WINDOWS_QT "$ENV{TALPEX_WINDOWS_QT}"
    CACHE PATH "Qt 6 built for 64-bit Windows (mingw-w64), for the cross-built console")
if(NOT EXISTS "${TALPEX_WINDOWS_QT}/lib/cmake/Qt6/Qt6Config.cmake")
  message(FATAL_ERROR
          "The console cross-built for Windows needs a Qt 6 for Windows: set TALPEX_WINDOWS_QT to "
          "its folder (scripts/build-windows-qt.sh builds one), or configure with "
          "-DTALPEX_BUILD_CONSOLE=OFF. TALPEX_WINDOWS_QT is \"${TALPEX_WINDOWS_QT}\".")
endif()
get_filename_component(TALPEX_WINDOWS_QT "${TALPEX_WINDOWS_QT}" ABSOLUTE)
# Searched as a root of its own, so that nothing of the host's Qt is taken.
list(APPEND CMAKE_FIND_ROOT_PATH "${TALPEX_WINDOWS_QT}")
list(APPEND CMAKE_PREFIX_PATH "${TALPEX_WINDOWS_QT}")
set(QT_HOST_PATH /usr CACHE PATH "The host's Qt, whose tools the cross-build runs")
