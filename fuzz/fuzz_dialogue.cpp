// The whole dialogue on the in-memory console, driven by an arbitrary key
// stream in a window from 1x1 to 300x100 that lies inside a larger screen
// buffer. Whatever the keys, the run ends with exit status 0, 106, 201 or
// 100 (end of input); the cursor never leaves the window; no cell outside
// the window changes; the input line never grows past its 256 bytes; and
// the calendar's lines come only in the order the program defines.
//
// Input layout: columns, rows, the margins around the window, the cursor's
// start column and row, then the keys. A key byte 0xE0 is followed by an
// extended key's code (0xE0 again for the character 0xE0 itself); every
// other byte is a character key.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/console_state.h"
#include "console/run_time.h"
#include "dialogue/dialogue.h"
#include "platform/memory/memory_console.h"
#include "tests/in_memory.h"
#include "tests/program_texts.h"

namespace {

using namespace calendar;
using namespace console;
using namespace dialogue;
using namespace run_time;

constexpr std::uint32_t MAX_COLUMNS = 300;
constexpr std::uint32_t MAX_ROWS = 100;
constexpr std::size_t HEADER_BYTES = 5;
constexpr std::uint8_t EXTENDED_ESCAPE = 0xE0;

// What every cell outside the window holds, in an attribute the program never uses.
constexpr std::uint8_t OUTSIDE_FILL = '#';
constexpr std::uint8_t OUTSIDE_ATTRIBUTE = 0x5A;

[[noreturn]] void finding(const char* what) {
    std::fprintf(stderr, "finding: %s\n", what);
    std::abort();
}

struct Layout {
    memory_console::Setup setup;
    std::size_t keys_from;
};

Layout layout_of(const std::uint8_t* data, std::size_t size) {
    Layout layout{};
    if (size < HEADER_BYTES) {
        layout.keys_from = size;
        return layout; // the default 80x25 console
    }
    const std::uint32_t columns = 1 + data[0] % MAX_COLUMNS;
    const std::uint32_t rows = 1 + data[1] % MAX_ROWS;
    // Two bits for each margin: left, top, right, bottom.
    const std::uint32_t left = data[2] & 3;
    const std::uint32_t top = (data[2] >> 2) & 3;
    const std::uint32_t right = (data[2] >> 4) & 3;
    const std::uint32_t bottom = (data[2] >> 6) & 3;
    memory_console::Setup& setup = layout.setup;
    setup.columns = left + columns + right;
    setup.rows = top + rows + bottom;
    setup.window = {left + 1, top + 1, left + columns, top + rows};
    setup.cursor = {left + 1 + data[3] % columns, top + 1 + data[4] % rows};
    layout.keys_from = HEADER_BYTES;
    return layout;
}

void queue_keys(const std::uint8_t* keys, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (keys[i] == EXTENDED_ESCAPE && i + 1 < count) {
            ++i;
            if (keys[i] == EXTENDED_ESCAPE) {
                memory_console::type(std::string_view("\xE0", 1));
            } else {
                memory_console::press_extended(keys[i]);
            }
        } else {
            memory_console::type(std::string_view(reinterpret_cast<const char*>(keys + i), 1));
        }
    }
    memory_console::end_input();
}

bool inside(const platform::Window& window, platform::Position position) {
    return position.column >= window.left && position.column <= window.right &&
           position.row >= window.top && position.row <= window.bottom;
}

// Where the stream stood at each key request of the run on a stream.
std::vector<std::size_t> request_offsets;

void check_input_buffer(const console::State& state) {
    if (state.input_end < 0 || state.input_end > INPUT_BUFFER_SIZE) {
        finding("the input line holds more than its buffer");
    }
    if (state.read_position < 0 || state.read_position > INPUT_BUFFER_SIZE) {
        finding("the read position left the input buffer");
    }
}

// Checked at every key the program asks for, that is at every step of the
// line editor and at the closing key.
void check_layer_on_cells() {
    const console::State& state = console::state();
    if (!inside(state.window, state.cursor)) {
        finding("the layer's cursor left the window");
    }
    if (!inside(state.window, memory_console::cursor())) {
        finding("the visible cursor left the window");
    }
    check_input_buffer(state);
}

void check_layer_on_stream() {
    check_input_buffer(console::state());
    request_offsets.push_back(memory_console::stream_output().size());
}

bool allowed_status(int status) {
    return status == 0 || status == ERROR_INVALID_NUMBER || status == ERROR_RANGE ||
           status == ERROR_END_OF_INPUT;
}

void check_outside_cells(const memory_console::Setup& setup) {
    for (std::uint32_t row = 1; row <= setup.rows; ++row) {
        for (std::uint32_t column = 1; column <= setup.columns; ++column) {
            if (inside(setup.window, {column, row})) {
                continue;
            }
            if (memory_console::cell(column, row) != OUTSIDE_FILL ||
                memory_console::cell_attribute(column, row) != OUTSIDE_ATTRIBUTE) {
                finding("a cell outside the window changed");
            }
        }
    }
}

int run_on(const memory_console::Setup& setup, const std::uint8_t* keys, std::size_t count,
           void (*observer)()) {
    in_memory::start(setup);
    memory_console::observe_keys(observer);
    queue_keys(keys, count);
    return memory_console::run(run_dialogue);
}

using program_texts::text;

constexpr std::string_view LINE_END = "\r\n";
const std::string YEAR_PROMPT = text("year_prompt");
const std::string MONTH_LINE = text("invalid_month_line");
const std::string WARNING_FIRST = text("pre_reform_line");
const std::string WARNING_SECOND = text("wrong_answer_line");
const std::string RESULT_LABEL = text("result_label");
const std::string CLOSING_LINES = "\r\n" + text("closing_prompt") + "\r\n";
const std::string REPORT_START = text("report_start");
const std::string NAMES[] = {
    text("sunday"),   text("monday"), text("tuesday"),  text("wednesday"),
    text("thursday"), text("friday"), text("saturday"),
};

// Takes a whole line off the front of the text when it is there.
bool take_line(std::string_view& text, std::string_view line) {
    const std::string whole = std::string(line) + std::string(LINE_END);
    if (text.substr(0, whole.size()) != whole) {
        return false;
    }
    text.remove_prefix(whole.size());
    return true;
}

bool is_result_and_close(std::string_view text) {
    if (text.substr(0, RESULT_LABEL.size()) != RESULT_LABEL) {
        return false;
    }
    text.remove_prefix(RESULT_LABEL.size());
    for (const std::string_view name : NAMES) {
        std::string_view rest = text;
        if (take_line(rest, name) && rest == CLOSING_LINES) {
            return true;
        }
    }
    return false;
}

// What the program writes once the year is in, and before it asks for any
// further key: the month line, the two warning lines together, in this
// order and each when it applies, then the result and the closing prompt,
// or a run-time stop 201 instead. The text starts with the line end of the
// last line typed; when that line held more than one number, the prompts
// whose numbers it gave come before the year is in.
void check_computation(std::string_view text, int status) {
    if (!take_line(text, "")) {
        finding("the computation does not follow the last line's end");
    }
    const std::size_t year_prompt = text.rfind(YEAR_PROMPT);
    if (year_prompt != std::string_view::npos) {
        text.remove_prefix(year_prompt + YEAR_PROMPT.size());
    }
    take_line(text, MONTH_LINE);
    if (take_line(text, WARNING_FIRST) && !take_line(text, WARNING_SECOND)) {
        finding("the first warning line is not followed by the second");
    }
    if (status == 0 && !is_result_and_close(text)) {
        finding("the calendar's lines or the result are out of order");
    }
    if (status == ERROR_RANGE && text.substr(0, REPORT_START.size()) != REPORT_START) {
        finding("the calendar's lines are out of order before a stop");
    }
}

bool holds_whole_line(std::string_view text, std::string_view line) {
    const std::string framed = std::string(LINE_END) + std::string(line) + std::string(LINE_END);
    return text.find(framed) != std::string_view::npos;
}

// Only whole lines count: the echo of a line being typed can hold any of
// these texts, even right after a line end, as long as no Enter follows it.
bool holds_calendar_line(std::string_view text) {
    for (const std::string_view line : {MONTH_LINE, WARNING_FIRST, WARNING_SECOND}) {
        if (holds_whole_line(text, line)) {
            return true;
        }
    }
    for (const std::string& name : NAMES) {
        if (holds_whole_line(text, RESULT_LABEL + name)) {
            return true;
        }
    }
    return false;
}

// The computation runs between two key requests: after the last one for a
// stop, before the closing key for a finished run.
void check_calendar_order(const std::string& output, int status) {
    const std::size_t requests = request_offsets.size();
    if (status == 0) {
        if (requests < 2 || request_offsets[requests - 1] != output.size()) {
            finding("a finished run wrote after its closing key");
        }
        const std::size_t from = request_offsets[requests - 2];
        // No echo can frame one of these lines in a run that goes through:
        // a typed line of its own would have been read as a token.
        if (holds_calendar_line(std::string_view(output).substr(0, from))) {
            finding("a calendar line came before the date was in");
        }
        check_computation(std::string_view(output).substr(from, output.size() - from), status);
        return;
    }
    const std::string_view last =
        std::string_view(output).substr(requests == 0 ? 0 : request_offsets[requests - 1]);
    if (status == ERROR_RANGE && holds_calendar_line(last)) {
        check_computation(last, status);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Layout layout = layout_of(data, size);
    layout.setup.fill = OUTSIDE_FILL;
    layout.setup.fill_attribute = OUTSIDE_ATTRIBUTE;
    const std::uint8_t* keys = data + layout.keys_from;
    const std::size_t count = size - layout.keys_from;

    const int on_cells = run_on(layout.setup, keys, count, check_layer_on_cells);
    if (!allowed_status(on_cells)) {
        finding("the run ended with another status");
    }
    check_layer_on_cells();
    check_outside_cells(layout.setup);

    // The same keys with the output as a byte stream, where every line the
    // program wrote is still there to be read in order.
    memory_console::Setup stream = layout.setup;
    stream.cells = false;
    request_offsets.clear();
    const int on_stream = run_on(stream, keys, count, check_layer_on_stream);
    if (on_stream != on_cells) {
        finding("the same keys end differently on a stream");
    }
    check_calendar_order(memory_console::stream_output(), on_stream);
    return 0;
}
