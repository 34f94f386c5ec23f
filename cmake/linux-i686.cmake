# Cross-building for Linux on 32-bit x86 (g++-i686-linux-gnu), tests under qemu-i386.
set(QV_CROSS_TRIPLET i686-linux-gnu)
set(QV_CROSS_PROCESSOR i686)
set(QV_CROSS_QEMU qemu-i386)
set(QV_DEB_ARCHITECTURE i386) # the Debian package's architecture
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
