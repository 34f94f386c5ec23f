# Every stop the real program can make, with the place its report names
# resolved by addr2line in the program file: the native build's, and the
# Windows build's under Wine with the cross binutils' addr2line.
if(CMAKE_ADDR2LINE)
    add_test(NAME stop_places
             COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/stops/stop_places.sh ${CMAKE_ADDR2LINE}
                     $<TARGET_FILE:quorbistelmaventuro> ${CMAKE_CROSSCOMPILING_EMULATOR}
                     $<TARGET_FILE:quorbistelmaventuro>)
    if(WIN32)
        set_tests_properties(stop_places PROPERTIES TIMEOUT 300 LABELS windows)
    endif()
endif()
