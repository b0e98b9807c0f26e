# What the mingw-w64 cross-builds share (Debian's toolchains, the posix
# thread model, for std::thread); cmake/mingw-i686.cmake and
# cmake/mingw-x86_64.cmake name the processor and the compilers' prefix. The
# libraries and programs carry their C and C++ runtimes inside, so a Windows
# machine needs nothing beside them.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${TALPEX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TALPEX_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TALPEX_MINGW_PREFIX}-windres)
set(CMAKE_OBJDUMP ${TALPEX_MINGW_PREFIX}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${TALPEX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
