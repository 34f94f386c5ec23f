/*
 * Runs the range and error checks inside mc::run, which returns the status the code stopped with,
 * or 0 when it simply returned. The stop report is then read back from the in-memory console's
 * output and compared by number, by place or by its rows on the screen. A test calls start()
 * before it runs anything, and again before another stop whose report it reads alone.
 */
#include <string>

#include "tests/console_fixture.h"
#include "tests/in_memory.h"
#include "tests/program_texts.h"

namespace mc = memory_console;

namespace {

using namespace console;
using namespace run_time;

using RunTime = ConsoleTest;

using program_texts::text;

// The error number of an output that is one well-formed stop report.
std::string reported_number(const std::string& output) {
    const auto report = in_memory::read_stop_report(output);
    // Text left over after the report counts as malformed, so a match on the number also proves
    // that nothing else was written.
    if (!report || !report->rest.empty()) {
        return "malformed: " + output;
    }
    return std::to_string(report->number);
}

std::string reported_place(const std::string& output) {
    const auto report = in_memory::read_stop_report(output);
    return report ? report->place : "malformed: " + output;
}

TEST_F(RunTime, CheckRange16KeepsValuesInsideTheRange) {
    start();
    const std::int32_t inside[] = {-32768, -1, 0, 1, 32767};
    for (const std::int32_t value : inside) {
        std::int16_t stored = 0;
        EXPECT_EQ(mc::run([&] { stored = check_range16(value); }), 0) << value;
        EXPECT_EQ(stored, value);
    }
    EXPECT_EQ(mc::stdout_output(), "");
}

TEST_F(RunTime, CheckRange16StopsWith201OutsideTheRange) {
    // Cut to 16 bits, 65536 and -65536 would become 0 and 65535 would become -1, so the check has
    // to look at the full 32-bit value.
    const std::int32_t outside[] = {-32769, 32768, 65535, 65536, -65536, INT32_MAX, INT32_MIN};
    for (const std::int32_t value : outside) {
        start();
        EXPECT_EQ(mc::run([&] { check_range16(value); }), 201) << value;
        EXPECT_EQ(reported_number(mc::stdout_output()), "201") << value;
    }
}

TEST_F(RunTime, CheckIoStopsWithThePendingNumberAndClearsIt) {
    start();
    EXPECT_EQ(mc::run([] { check_io(); }), 0);
    set_io_error(106);
    EXPECT_EQ(mc::run([] { check_io(); }), 106);
    EXPECT_EQ(pending_io_error(), 0);
    EXPECT_EQ(reported_number(mc::stdout_output()), "106");
}

TEST_F(RunTime, ReportShowsAtTheCursorAfterTheDialogue) {
    start(window_of(40, 5));
    write_text(text("day_prompt"));
    finish_write();
    // The token abc is no number in the syntax, so the read and the check after it end with 106.
    mc::type("abc\r");
    EXPECT_EQ(mc::run([] {
                  read_integer();
                  check_io();
              }),
              106);
    const std::string place = reported_place(mc::stdout_output());
    EXPECT_EQ(mc::row_text(1), text("day_prompt") + "abc");
    EXPECT_EQ(mc::row_text(2), text("report_start") + "106" + text("report_place") + place);
    EXPECT_EQ(mc::row_text(3), text("report_second_line") + place);
    EXPECT_EQ(mc::row_text(4), "");
    expect_cursor(1, 5);
}

// Two checks in one function, each of which can fail: their failure calls
// are alike, and the optimiser must not merge them into one.
std::int16_t stored_pair[2];
[[gnu::noinline]] void store_pair(std::int32_t first, std::int32_t second) {
    stored_pair[0] = check_range16(first);
    stored_pair[1] = check_range16(second);
}

TEST_F(RunTime, ChecksInOneFunctionHaveTheirOwnPlaces) {
    start();
    // 40000 is above 32767, so the first check stops; in the second run 0 passes and -40000 stops
    // the other one.
    EXPECT_EQ(mc::run([] { store_pair(40000, 0); }), 201);
    const std::string first = reported_place(mc::stdout_output());
    start();
    EXPECT_EQ(mc::run([] { store_pair(0, -40000); }), 201);
    const std::string second = reported_place(mc::stdout_output());
    // A place has eight characters; the "malformed: " text alone has eleven and would fail here.
    EXPECT_EQ(first.size(), 8u) << first;
    EXPECT_EQ(second.size(), 8u) << second;
    EXPECT_NE(second, first);
}

TEST_F(RunTime, HeldOutputIsPassedOnAfterTheReport) {
    mc::Setup setup = window_of(80, 25);
    setup.cells = false;
    start(setup);
    // No finish_write follows, so the text is still held when the stop comes.
    write_text("held");
    EXPECT_EQ(mc::run([] { run_time::run_time_stop(201); }), 201);
    const std::string& out = mc::stream_output();
    const auto report = in_memory::read_stop_report(out);
    ASSERT_TRUE(report.has_value()) << out;
    EXPECT_EQ(report->number, 201);
    EXPECT_EQ(report->rest, "held");
}

} // namespace
