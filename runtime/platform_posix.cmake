# The POSIX terminal behind the platform seam.
add_library(qv_platform_native OBJECT ${CMAKE_CURRENT_LIST_DIR}/platform_posix.cpp)
target_include_directories(qv_platform_native PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(qv_platform_native PUBLIC qv_terminal_codec ${CMAKE_DL_LIBS} PRIVATE qv_project_flags)
# The stop report's place is read back with addr2line -f, which names the
# nearest symbol: the assembler keeps the labels of jump tables that are
# reached relative to the GOT (32-bit x86), and they must not stand in for
# the function that holds them.
target_link_options(qv_platform_native INTERFACE -Wl,--discard-locals)
# The 64-bit division helpers of 32-bit x86 come from libgcc: from its
# static archive, so that the program needs no library but libc.
target_link_options(qv_platform_native INTERFACE -static-libgcc)
