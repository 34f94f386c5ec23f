# Fault and hostile-input tests of the real program, each case in a tmux
# pane of its own: the ends by signal and by run-time stop with the
# terminal's modes given back, a stop and continue mid-line, bytes of every
# value typed and piped, a 1 MiB line, standard input that ends early or
# never, and windows of odd sizes. The valgrind case runs in its own CI
# step, on a build without sanitizers.
if(NOT WIN32)
    qv_program_command(quorbistelmaventuro program_command)
    qv_script_cases(${CMAKE_CURRENT_SOURCE_DIR}/faults/faults.py fault_cases)
    foreach(case IN LISTS fault_cases)
        add_test(NAME faults.${case}
            COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/faults/faults.py
                ${program_command} ${case})
        set_tests_properties(faults.${case} PROPERTIES TIMEOUT 180 LABELS faults)
    endforeach()
endif()
