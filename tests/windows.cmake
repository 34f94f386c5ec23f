# The Windows build's own tests, run under Wine: the console platform, on
# pipes and on a real console, the program in tmux, and the resources of the
# .exe. The platform-independent tests of the other groups run under Wine
# through the cross-compiling emulator.
if(NOT WIN32)
    return()
endif()

set(windows_tests ${CMAKE_CURRENT_SOURCE_DIR}/windows)

# Without a console: key records, cell characters and pipes.
add_executable(qv_windows_platform_tests windows/platform_windows_test.cpp)
target_link_libraries(qv_windows_platform_tests PRIVATE qv_project_flags qv_console
                      qv_platform_native GTest::gtest GTest::gtest_main)
gtest_discover_tests(qv_windows_platform_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)

# On a console, which Wine gives a program that runs on a terminal.
add_executable(qv_windows_console_tests windows/console_windows_test.cpp)
target_link_libraries(qv_windows_console_tests PRIVATE qv_project_flags qv_console
                      qv_platform_native GTest::gtest GTest::gtest_main)
add_test(NAME windows.console
         COMMAND ${windows_tests}/in_terminal.sh ${CMAKE_CROSSCOMPILING_EMULATOR}
                 $<TARGET_FILE:qv_windows_console_tests>)
set_tests_properties(windows.console PROPERTIES TIMEOUT 120 LABELS windows)

# The program itself: its resources, its screens under Wine in tmux, and
# the byte-stream transcripts of the POSIX build, on pipes.
add_test(NAME windows.resources
         COMMAND ${Python3_EXECUTABLE} ${windows_tests}/check_resources.py
                 $<TARGET_FILE:quorbistelmaventuro>)
set_tests_properties(windows.resources PROPERTIES ENVIRONMENT QV_OBJDUMP=${CMAKE_OBJDUMP})

qv_script_cases(${windows_tests}/wine_tmux_test.py wine_tmux_cases)
foreach(case IN LISTS wine_tmux_cases)
    add_test(NAME windows.tmux_${case}
             COMMAND ${Python3_EXECUTABLE} ${windows_tests}/wine_tmux_test.py ${case}
                     $<TARGET_FILE:quorbistelmaventuro> ${CMAKE_CROSSCOMPILING_EMULATOR})
    set_tests_properties(windows.tmux_${case} PROPERTIES TIMEOUT 300 LABELS windows
                         ENVIRONMENT QV_ADDR2LINE=${CMAKE_ADDR2LINE})
endforeach()

# The pipe transcripts run the program as a command of its own.
qv_program_command(quorbistelmaventuro program_command)
add_test(NAME windows.pipe_transcript
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/pipe_test.py
                 ${program_command})
set_tests_properties(windows.pipe_transcript PROPERTIES TIMEOUT 300 LABELS windows)
