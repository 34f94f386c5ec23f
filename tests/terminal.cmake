# The terminals' pure key decoder and glyph table, and the real POSIX
# terminal in tmux and as a byte stream, driven through a small exerciser.
add_executable(qv_terminal_tests key_decoder_test.cpp key_input_test.cpp terminal_screen_test.cpp
                                 glyphs_test.cpp)

# The glyph table is checked against a Windows-1252 table that Python's
# cp1252 codec writes at build time.
set(windows1252_script ${CMAKE_CURRENT_SOURCE_DIR}/windows1252_table.py)
set(windows1252_header ${CMAKE_CURRENT_BINARY_DIR}/generated/windows1252_table.h)
add_custom_command(
    OUTPUT ${windows1252_header}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
    COMMAND Python3::Interpreter ${windows1252_script} ${windows1252_header}
    DEPENDS ${windows1252_script}
    COMMENT "Writing the Windows-1252 table of Python's cp1252 codec"
    VERBATIM)
target_sources(qv_terminal_tests PRIVATE ${windows1252_header})
target_include_directories(qv_terminal_tests PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
target_link_libraries(qv_terminal_tests PRIVATE qv_project_flags qv_terminal
                      GTest::gtest GTest::gtest_main)
gtest_discover_tests(qv_terminal_tests DISCOVERY_MODE PRE_TEST)

if(WIN32)
    return()
endif()

add_executable(qv_terminal_exerciser terminal/exerciser.cpp)
target_link_libraries(qv_terminal_exerciser PRIVATE qv_project_flags qv_console qv_platform_native)

# The same program linked at a fixed address, for the place in the stop report.
add_executable(qv_terminal_exerciser_fixed terminal/exerciser.cpp)
target_link_libraries(qv_terminal_exerciser_fixed PRIVATE qv_project_flags qv_console
                      qv_platform_native)
target_link_options(qv_terminal_exerciser_fixed PRIVATE -no-pie)
if(QV_STATIC)
    target_link_options(qv_terminal_exerciser_fixed PRIVATE -static)
endif()

set(terminal_driver ${CMAKE_CURRENT_SOURCE_DIR}/terminal/terminal_test.py)
qv_script_cases(${terminal_driver} terminal_cases)
foreach(case IN LISTS terminal_cases)
    add_test(NAME terminal.${case}
        COMMAND ${Python3_EXECUTABLE} ${terminal_driver} ${case}
            $<TARGET_FILE:qv_terminal_exerciser> $<TARGET_FILE:qv_terminal_exerciser_fixed>
            ${CMAKE_ADDR2LINE} ${CMAKE_CROSSCOMPILING_EMULATOR})
    set_tests_properties(terminal.${case} PROPERTIES TIMEOUT 180)
endforeach()
