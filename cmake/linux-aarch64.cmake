# Cross-building for Linux on 64-bit ARM (g++-aarch64-linux-gnu), tests under qemu-aarch64.
set(QV_CROSS_TRIPLET aarch64-linux-gnu)
set(QV_CROSS_PROCESSOR aarch64)
set(QV_CROSS_QEMU qemu-aarch64)
set(QV_DEB_ARCHITECTURE arm64) # the Debian package's architecture
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
