# Tests of the weekday computation and of the dialogue on the in-memory
# console.
add_executable(qv_program_tests
    calendar_test.cpp
    dialogue_test.cpp
)
target_link_libraries(qv_program_tests PRIVATE qv_project_flags qv_dialogue qv_platform_memory
                      GTest::gtest GTest::gtest_main)
# The expected screens the script tests read too. (A Windows build reads the
# same path under Wine, through its drive for the Unix root.)
target_compile_definitions(qv_program_tests PRIVATE
                           QV_SCREENS_DIR="${CMAKE_CURRENT_SOURCE_DIR}/screens")
gtest_discover_tests(qv_program_tests DISCOVERY_MODE PRE_TEST)

# The real program: in a tmux pane, and on pipes.
# (The Windows build runs its program under Wine: tests/windows.cmake.)
if(NOT WIN32)
    set(e2e ${CMAKE_CURRENT_SOURCE_DIR}/e2e)
    qv_program_command(quorbistelmaventuro program_command)
    qv_script_cases(${e2e}/tmux_test.py e2e_cases)
    foreach(case IN LISTS e2e_cases)
        add_test(NAME e2e_tmux_${case}
                 COMMAND ${Python3_EXECUTABLE} ${e2e}/tmux_test.py ${case} ${program_command})
    endforeach()
    add_test(NAME e2e_pipe_transcript
             COMMAND ${Python3_EXECUTABLE} ${e2e}/pipe_test.py ${program_command})
endif()
