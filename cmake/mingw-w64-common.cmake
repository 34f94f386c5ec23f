# Shared part of the Windows toolchains (mingw-w64.cmake and
# mingw-w64-i686.cmake set QV_MINGW_TRIPLET, CMAKE_SYSTEM_PROCESSOR and
# QV_WINE_NAMES, then include this file). Executables are linked
# statically, so that the .exe runs on a bare Windows with nothing but the
# system's own DLLs, and run under Wine wherever the build needs to run one
# (the tests).
set(CMAKE_SYSTEM_NAME Windows)

# The posix thread flavour: the whole C++ library, threads included.
set(CMAKE_C_COMPILER ${QV_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QV_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QV_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QV_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Built executables run under Wine, in a Wine prefix of this build's own
# (QV_WINE_PREFIX, which the tests' build step makes).
find_program(QV_WINE NAMES ${QV_WINE_NAMES} PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT QV_WINE)
    find_program(QV_WINE NAMES ${QV_WINE_NAMES})
endif()
if(QV_WINE)
    set(QV_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
    set(CMAKE_CROSSCOMPILING_EMULATOR
        ${CMAKE_CURRENT_LIST_DIR}/wine_run.sh --keep-server ${QV_WINE} ${QV_WINE_PREFIX})
endif()
