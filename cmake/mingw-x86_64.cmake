# Cross-build for 64-bit Windows with Debian's mingw-w64 x86_64 toolchain.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TALPEX_MINGW_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
