# Cross-compiling for 64-bit Windows with the mingw-w64 toolchain (Debian:
# g++-mingw-w64-x86-64). The programs are linked statically, so tavilorn.exe
# runs on a Windows machine without any DLL of the compiler.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TAVILORN_MINGW_PREFIX x86_64-w64-mingw32)
# The posix thread model, which GoogleTest's threading needs.
find_program(CMAKE_CXX_COMPILER NAMES ${TAVILORN_MINGW_PREFIX}-g++-posix ${TAVILORN_MINGW_PREFIX}-g++)
find_program(CMAKE_C_COMPILER NAMES ${TAVILORN_MINGW_PREFIX}-gcc-posix ${TAVILORN_MINGW_PREFIX}-gcc)
find_program(CMAKE_RC_COMPILER NAMES ${TAVILORN_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TAVILORN_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Where wine is installed, the test programs run under it (ctest, and the
# test discovery after the build); without it the build is build-only.
find_program(TAVILORN_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(TAVILORN_WINE)
  # A wine configuration of the build's own, created on first use, and no
  # debugging chatter on standard error.
  set(CMAKE_CROSSCOMPILING_EMULATOR
      env WINEDEBUG=-all WINEPREFIX=${CMAKE_BINARY_DIR}/wine ${TAVILORN_WINE})
endif()
