// The bytes a terminal is sent for the cell operations: the cursor is moved
// only where the terminal's own could differ, and each operation goes out
// in one piece.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/terminal_screen.h"

namespace {

std::vector<std::string> sent;

void record(const char* bytes, std::size_t count) {
    sent.emplace_back(bytes, count);
}

class TerminalScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        sent.clear();
        terminal_screen::start(screen, {1, 1, 5, 3}, true, record);
    }

    void put_at(std::uint32_t column, std::uint32_t row, std::uint8_t byte) {
        terminal_screen::set_cursor(screen, {column, row});
        terminal_screen::put(screen, byte);
    }

    terminal_screen::Screen screen;
};

TEST_F(TerminalScreen, AnOperationGoesOutInOneWrite) {
    terminal_screen::clear(screen);
    put_at(1, 1, 'a');
    put_at(2, 1, 'b');
    EXPECT_TRUE(sent.empty()) << "nothing is sent before the operation ends";
    terminal_screen::set_cursor(screen, {3, 1});
    terminal_screen::flush(screen, true);
    EXPECT_EQ(sent, std::vector<std::string>{"\x1b[H\x1b[2Jab"})
        << "no cursor move where the terminal's cursor already stands";
    terminal_screen::flush(screen, true);
    EXPECT_EQ(sent.size(), 1u) << "an empty operation sends nothing";
}

TEST_F(TerminalScreen, CursorMovesWhereTheTerminalsCouldDiffer) {
    put_at(2, 2, 'x'); // the terminal's cursor is not known at first
    put_at(4, 2, 'y'); // a jump
    put_at(5, 2, 'z'); // the last column: where the terminal wraps is its own affair,
    put_at(1, 3, 'w'); // so the first put of the next row places the cursor
    terminal_screen::set_cursor(screen, {2, 3});
    terminal_screen::flush(screen, true);
    EXPECT_EQ(sent, std::vector<std::string>{"\x1b[2;2Hx\x1b[2;4Hyz\x1b[3;1Hw"});
}

TEST_F(TerminalScreen, ScrollingIsALineFeedOnTheBottomRow) {
    terminal_screen::clear(screen);
    terminal_screen::scroll_up(screen);
    put_at(1, 3, 'q');
    terminal_screen::set_cursor(screen, {2, 3});
    terminal_screen::flush(screen, true);
    EXPECT_EQ(sent, std::vector<std::string>{"\x1b[H\x1b[2J\x1b[3;1H\n\x1b[3;1Hq"})
        << "the terminal may add a carriage return to the line feed: the put moves the cursor";
}

TEST_F(TerminalScreen, ForgottenCursorIsPlacedAgain) {
    terminal_screen::clear(screen);
    terminal_screen::flush(screen, true);
    terminal_screen::forget_cursor(screen);
    terminal_screen::flush(screen, true);
    EXPECT_EQ(sent, (std::vector<std::string>{"\x1b[H\x1b[2J", "\x1b[1;1H"}));
}

TEST_F(TerminalScreen, GlyphsAreUtf8OrAsciiStandIns) {
    put_at(1, 1, 0x01);
    put_at(2, 1, 0xE8);
    terminal_screen::set_cursor(screen, {3, 1});
    terminal_screen::flush(screen, true);
    terminal_screen::start(screen, {1, 1, 5, 3}, false, record);
    put_at(1, 1, 0x01);
    put_at(2, 1, 0xE8);
    terminal_screen::set_cursor(screen, {3, 1});
    terminal_screen::flush(screen, true);
    EXPECT_EQ(sent, (std::vector<std::string>{"\x1b[1;1H\xE2\x98\xBA\xC3\xA8", "\x1b[1;1H??"}));
}

TEST_F(TerminalScreen, StreamBytesPassUnchangedWithNoCursorMove) {
    for (const char byte : std::string("\x1b[2J\r\n")) {
        terminal_screen::pass_byte(screen, static_cast<std::uint8_t>(byte));
    }
    terminal_screen::flush(screen, false);
    EXPECT_EQ(sent, std::vector<std::string>{"\x1b[2J\r\n"});
}

TEST_F(TerminalScreen, AnOperationLargerThanTheBufferGoesOutInParts) {
    const std::size_t bytes = terminal_screen::CAPACITY + 10;
    for (std::size_t i = 0; i < bytes; ++i) {
        terminal_screen::pass_byte(screen, 'a');
    }
    terminal_screen::flush(screen, false);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].size() + sent[1].size(), bytes) << "no byte lost at the seam";
}

} // namespace
