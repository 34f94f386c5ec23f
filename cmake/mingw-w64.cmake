# Cross-building for 64-bit Windows with Debian's mingw-w64 toolchain
# (g++-mingw-w64-x86-64). Executables are linked statically, so that the
# .exe runs on a bare Windows with nothing but the system's own DLLs, and
# run under Wine wherever the build needs to run one (the tests).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QV_MINGW_TRIPLET x86_64-w64-mingw32)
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

# Built executables run under Wine, in a Wine prefix of this build's own.
find_program(QV_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT QV_WINE)
    find_program(QV_WINE NAMES wine64 wine)
endif()
if(QV_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR
        ${CMAKE_CURRENT_LIST_DIR}/../tests/windows/wine_run.sh ${QV_WINE}
        ${CMAKE_BINARY_DIR}/wine-prefix)
endif()
