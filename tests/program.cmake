# Tests of the weekday computation and of the dialogue on the in-memory
# console.
add_executable(qv_program_tests
    calendar_test.cpp
    dialogue_test.cpp
)
target_link_libraries(qv_program_tests PRIVATE qv_project_flags qv_dialogue qv_platform_memory
                      GTest::gtest GTest::gtest_main)
gtest_discover_tests(qv_program_tests DISCOVERY_MODE PRE_TEST)

# The real program: in a tmux pane, and on pipes.
# (The Windows build runs its program under Wine: tests/windows.cmake.)
if(NOT WIN32)
    set(e2e ${CMAKE_CURRENT_SOURCE_DIR}/e2e)
    qv_program_command(quorbistelmaventuro program_command)
    foreach(case IN ITEMS complete_screen info_page_tall info_page_short narrow_window
                          stop_not_a_number stop_out_of_range)
        add_test(NAME e2e_tmux_${case}
                 COMMAND bash ${e2e}/tmux_test.sh ${program_command} ${case})
    endforeach()
    add_test(NAME e2e_pipe_transcript
             COMMAND bash ${e2e}/pipe_test.sh ${program_command})
endif()
