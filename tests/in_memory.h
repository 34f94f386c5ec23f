// The in-memory console as the tests and the fuzz targets set it up, and
// the stop report as they read it back from standard output.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/run_time.h"
#include "platform/memory/memory_console.h"
#include "tests/program_texts.h"

namespace in_memory {

// A screen buffer of that size, all of it the window.
inline memory_console::Setup window_of(std::uint32_t columns, std::uint32_t rows) {
    memory_console::Setup setup;
    setup.columns = columns;
    setup.rows = rows;
    setup.window = {1, 1, columns, rows};
    return setup;
}

// A fresh console with no I/O error pending, for a program that sets up
// the console layer itself.
inline void reset(const memory_console::Setup& setup) {
    memory_console::reset(setup);
    run_time::set_io_error(0);
}

// A fresh console with the console layer set up on it.
inline void start(const memory_console::Setup& setup = window_of(80, 25)) {
    in_memory::reset(setup);
    console::setup();
}

struct StopReport {
    int number;
    std::string place;     // the 8 hexadecimal digits both lines show
    std::string_view rest; // what follows the report
};

// The stop report at the start of the output: two lines that name one
// place, then an empty line; none when the output does not start so.
inline std::optional<StopReport> read_stop_report(std::string_view output) {
    const std::string& report_start = program_texts::text("report_start");
    const std::string& at = program_texts::text("report_place");
    const std::string& second = program_texts::text("report_second_line");
    constexpr std::size_t PLACE_DIGITS = 8;
    constexpr std::string_view LINE_END = "\r\n";
    if (output.substr(0, report_start.size()) != report_start) {
        return std::nullopt;
    }
    output.remove_prefix(report_start.size());
    const std::size_t digits = output.find_first_not_of("0123456789");
    if (digits == 0 || digits == std::string_view::npos || digits > 5 || output[0] == '0') {
        return std::nullopt;
    }
    const int number = std::stoi(std::string(output.substr(0, digits)));
    output.remove_prefix(digits);
    if (output.substr(0, at.size()) != at) {
        return std::nullopt;
    }
    output.remove_prefix(at.size());
    const std::string place(output.substr(0, PLACE_DIGITS));
    if (place.size() != PLACE_DIGITS ||
        place.find_first_not_of("0123456789ABCDEF") != std::string::npos) {
        return std::nullopt;
    }
    output.remove_prefix(PLACE_DIGITS);
    const std::string rest_of_report =
        std::string(LINE_END) + second + place + std::string(LINE_END) + std::string(LINE_END);
    if (output.substr(0, rest_of_report.size()) != rest_of_report) {
        return std::nullopt;
    }
    output.remove_prefix(rest_of_report.size());
    return StopReport{number, place, output};
}

} // namespace in_memory
