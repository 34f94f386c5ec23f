# The terminals' pure key decoder and glyph table, and the real POSIX
# terminal in tmux and as a byte stream, driven through a small exerciser.
add_executable(qv_terminal_codec_tests key_decoder_test.cpp)
if(NOT WIN32)
    # The glyph table is checked against the C library's own Windows-1252 converter.
    target_sources(qv_terminal_codec_tests PRIVATE glyphs_test.cpp)
endif()
target_link_libraries(qv_terminal_codec_tests PRIVATE qv_terminal_codec GTest::gtest GTest::gtest_main)
gtest_discover_tests(qv_terminal_codec_tests DISCOVERY_MODE PRE_TEST)

if(WIN32)
    return()
endif()

add_executable(qv_terminal_exerciser terminal/exerciser.cpp)
target_link_libraries(qv_terminal_exerciser PRIVATE qv_runtime qv_platform_native)

# The same program linked at a fixed address, for the place in the stop report.
add_executable(qv_terminal_exerciser_fixed terminal/exerciser.cpp)
target_link_libraries(qv_terminal_exerciser_fixed PRIVATE qv_runtime qv_platform_native)
target_link_options(qv_terminal_exerciser_fixed PRIVATE -no-pie)

set(terminal_driver ${CMAKE_CURRENT_SOURCE_DIR}/terminal/terminal_test.py)
qv_script_cases(${terminal_driver} terminal_cases)
foreach(case IN LISTS terminal_cases)
    add_test(NAME terminal.${case}
        COMMAND ${Python3_EXECUTABLE} ${terminal_driver} ${case}
            $<TARGET_FILE:qv_terminal_exerciser> $<TARGET_FILE:qv_terminal_exerciser_fixed>)
    set_tests_properties(terminal.${case} PROPERTIES TIMEOUT 180)
endforeach()
