# Cross-builds for 64-bit Windows with Debian's mingw-w64 (the -posix compilers, whose threads
# give std::thread). Programs and tests run here under wine64: ctest and the build's own steps
# start them through CMAKE_CROSSCOMPILING_EMULATOR.
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DCMAKE_PREFIX_PATH=<the Windows ICU and simdjson>
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LEXIDRIFT_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LEXIDRIFT_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LEXIDRIFT_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${LEXIDRIFT_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${LEXIDRIFT_MINGW_TRIPLE}-gcc-ar-posix)
set(CMAKE_RANLIB ${LEXIDRIFT_MINGW_TRIPLE}-gcc-ranlib-posix)

# Headers and libraries of the target only; programs (the host's tools) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${LEXIDRIFT_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ runtimes linked in, so that a program needs no DLL of the compiler's beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

find_program(LEXIDRIFT_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(LEXIDRIFT_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${LEXIDRIFT_WINE64})
endif()

# The folders the Windows libraries were installed into (scripts/windows.sh builds them), searched
# as further roots of the target.
list(APPEND CMAKE_FIND_ROOT_PATH ${LEXIDRIFT_WINDOWS_ROOTS})
