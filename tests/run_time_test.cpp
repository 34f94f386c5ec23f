#include <string>

#include "console_fixture.h"

namespace mc = memory_console;

namespace {

using namespace console;
using namespace run_time;

using RunTime = ConsoleTest;

bool is_hex8(const std::string& digits) {
    return digits.size() == 8 && digits.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

// The error number of a well-formed stop report, after checking that both
// lines name the same place.
std::string reported_number(const std::string& report) {
    const std::string head = "Runtime error ";
    const std::size_t at = report.find(" at $");
    const std::size_t first_end = report.find("\r\n");
    if (report.rfind(head, 0) != 0 || at == std::string::npos || first_end != at + 13) {
        return "malformed: " + report;
    }
    const std::string number = report.substr(head.size(), at - head.size());
    const std::string place = report.substr(at + 5, 8);
    const std::string rest = report.substr(first_end + 2);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos ||
        number[0] == '0' || !is_hex8(place) || rest != "  $" + place + "\r\n\r\n") {
        return "malformed: " + report;
    }
    return number;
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
    write_text("Giorno (gg): ");
    finish_write();
    mc::type("abc\r");
    EXPECT_EQ(mc::run([] {
                  read_integer();
                  check_io();
              }),
              106);
    EXPECT_EQ(mc::row_text(1), "Giorno (gg): abc");
    EXPECT_EQ(mc::row_text(2).substr(0, 22), "Runtime error 106 at $");
    EXPECT_EQ(mc::row_text(3).substr(0, 3), "  $");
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
    const auto place = [](const std::string& report) { return report.substr(22, 8); };
    start();
    EXPECT_EQ(mc::run([] { store_pair(40000, 0); }), 201);
    const std::string first = place(mc::stdout_output());
    start();
    EXPECT_EQ(mc::run([] { store_pair(0, -40000); }), 201);
    EXPECT_NE(place(mc::stdout_output()), first);
}

TEST_F(RunTime, HeldOutputIsPassedOnAfterTheReport) {
    mc::Setup setup = window_of(80, 25);
    setup.cells = false;
    start(setup);
    write_text("held");
    EXPECT_EQ(mc::run([] { run_time::stop(201); }), 201);
    const std::string out = mc::stream_output();
    EXPECT_EQ(reported_number(out.substr(0, out.size() - 4)), "201");
    EXPECT_EQ(out.substr(out.size() - 4), "held");
}

} // namespace
