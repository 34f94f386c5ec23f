# Cross-building for Linux on 64-bit ARM (g++-aarch64-linux-gnu), tests under qemu-aarch64.
set(QV_CROSS_TRIPLET aarch64-linux-gnu)
set(QV_CROSS_PROCESSOR aarch64)
set(QV_CROSS_QEMU qemu-aarch64)
# The program signs its return addresses (-mbranch-protection=standard).
# qemu's default processor computes each signature with the architecture's
# QARMA cipher, in software, at every call and return, which makes the
# editor's tests many times slower; its own quicker signature still signs
# and checks every one of them.
set(QV_CROSS_QEMU_OPTIONS -cpu max,pauth-impdef=on)
set(QV_DEB_ARCHITECTURE arm64) # the Debian package's architecture
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
