# Tests of the weekday computation and of the dialogue on the in-memory
# console.
add_executable(qv_program_tests
    calendar_test.cpp
    dialogue_test.cpp
)
target_link_libraries(qv_program_tests PRIVATE qv_dialogue qv_platform_memory GTest::gtest GTest::gtest_main)
gtest_discover_tests(qv_program_tests DISCOVERY_MODE PRE_TEST)
