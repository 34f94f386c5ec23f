# Fault and hostile-input tests of the real program, each case in a tmux
# pane of its own: the ends by signal and by run-time stop with the
# terminal's modes given back, a stop and continue mid-line, bytes of every
# value typed and piped, a 1 MiB line, standard input that ends early or
# never, and windows of odd sizes. The valgrind case runs in its own CI
# step, on a build without sanitizers.
if(NOT WIN32)
    set(fault_cases
        ctrl_c
        ctrl_backslash
        sigterm
        sighup
        sigpipe
        run_time_stop
        stop_and_continue
        all_bytes_through_a_pipe
        all_characters_through_send_keys
        all_bytes_through_send_keys
        one_mebibyte_line
        stdin_from_dev_null
        stdin_without_final_line_end
        stdin_pipe_never_closed
        window_1x1
        window_1x200
        window_300x3
    )
    qv_program_command(quorbistelmaventuro program_command)
    foreach(case IN LISTS fault_cases)
        add_test(NAME faults.${case}
            COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/faults/faults.py
                ${program_command} ${case})
        set_tests_properties(faults.${case} PROPERTIES TIMEOUT 180 LABELS faults)
    endforeach()
endif()
