# Cross-building for 64-bit Windows with Debian's mingw-w64 toolchain
# (g++-mingw-w64-x86-64); tests under 64-bit Wine (wine64).
set(QV_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QV_WINE_NAMES wine64 wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
