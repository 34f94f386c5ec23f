# The Windows console behind the platform seam.
#
# The program is linked at a fixed image base below 4 GiB and without
# address-space randomisation, so that the 8 hexadecimal digits of a stop
# report are the failed check's own address in the .exe, as
# the toolchain's addr2line (x86_64-w64-mingw32-addr2line or
# i686-w64-mingw32-addr2line) -e quorbistelmaventuro.exe 0x<digits> reads it.
set(QV_IMAGE_BASE 0x00400000)

add_library(qv_platform_native OBJECT ${CMAKE_CURRENT_LIST_DIR}/platform_windows.cpp)
target_include_directories(qv_platform_native PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(qv_platform_native PUBLIC qv_terminal_codec PRIVATE qv_project_flags)
target_compile_definitions(qv_platform_native PRIVATE QV_IMAGE_BASE=${QV_IMAGE_BASE})
target_link_options(qv_platform_native INTERFACE
    -Wl,--image-base,${QV_IMAGE_BASE}
    -Wl,--disable-dynamicbase
)
# High-entropy addresses exist only for 64-bit images.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    target_link_options(qv_platform_native INTERFACE -Wl,--disable-high-entropy-va)
endif()
