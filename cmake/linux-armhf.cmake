# Cross-building for Linux on 32-bit ARM, hard float, Thumb-2 code
# (g++-arm-linux-gnueabihf), tests under qemu-arm.
set(QV_CROSS_TRIPLET arm-linux-gnueabihf)
set(QV_CROSS_PROCESSOR armv7l)
set(QV_CROSS_QEMU qemu-arm)
set(QV_DEB_ARCHITECTURE armhf) # the Debian package's architecture
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
