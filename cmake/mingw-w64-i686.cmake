# Cross-building for 32-bit Windows with Debian's mingw-w64 toolchain
# (g++-mingw-w64-i686); tests under 32-bit Wine (wine32:i386, whose loader
# is /usr/lib/wine/wine).
set(QV_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(QV_WINE_NAMES wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
