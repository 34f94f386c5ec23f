# Shared part of the Linux cross toolchains (linux-i686.cmake and the
# others set QV_CROSS_TRIPLET, QV_CROSS_PROCESSOR and QV_CROSS_QEMU, may
# set QV_CROSS_QEMU_OPTIONS, then include this file). Debian's cross
# compilers g++-<triplet> build against the target's C library in
# /usr/<triplet>; the built programs run under qemu's user-mode emulator
# with that directory as their root for the loader and libraries, whether
# or not the system would start them itself.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${QV_CROSS_PROCESSOR})

set(CMAKE_C_COMPILER ${QV_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${QV_CROSS_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${QV_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(QV_QEMU ${QV_CROSS_QEMU})
if(QV_QEMU)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QV_QEMU} ${QV_CROSS_QEMU_OPTIONS} -L /usr/${QV_CROSS_TRIPLET})
endif()
