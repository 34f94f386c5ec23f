// A console layer set up on a fresh in-memory console, for the tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/console_state.h"
#include "platform/memory/memory_console.h"
#include "tests/in_memory.h"

// Sets up the console on an in-memory window and lets a test look at what came of its calls: the
// cursor, and the input buffer either whole or from the read position on. A test calls start
// first, because the helpers read the state that the console and the window share between calls.
class ConsoleTest : public ::testing::Test {
  protected:
    static memory_console::Setup window_of(std::uint32_t columns, std::uint32_t rows) {
        return in_memory::window_of(columns, rows);
    }

    static void start(const memory_console::Setup& setup = window_of(80, 25)) {
        in_memory::start(setup);
    }

    // The text the input buffer still holds from the read position on.
    static std::string unread_input() {
        const console::State& state = console::state();
        return std::string(reinterpret_cast<const char*>(state.input_buffer) + state.read_position,
                           static_cast<std::size_t>(state.input_end - state.read_position));
    }

    // Counts from the buffer's first byte, so bytes already read are included, as are CR and LF
    // once Enter has ended the line.
    static std::string typed_line() {
        const console::State& state = console::state();
        return std::string(reinterpret_cast<const char*>(state.input_buffer),
                           static_cast<std::size_t>(state.input_end));
    }

    static void expect_cursor(std::uint32_t column, std::uint32_t row) {
        const platform::Position cursor = memory_console::cursor();
        EXPECT_EQ(cursor.column, column) << "cursor column";
        EXPECT_EQ(cursor.row, row) << "cursor row";
    }
};
