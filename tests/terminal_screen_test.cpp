// The bytes a terminal is sent for the cell operations: the cursor is moved
// only where the terminal's own could differ, each operation goes out in
// one piece, and the whole window is drawn again, for the terminal's size,
// when the terminal's picture of it is gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/terminal_screen.h"

namespace {

// One element for each call of record, so a test can compare how the bytes were split as well as
// the bytes. It stands outside the fixture because record is a plain function with no object to
// reach, and SetUp empties it for each test.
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

    // put takes no position and draws at the cursor set just before it. Whether that cursor needs
    // an escape sequence is the screen's decision, which the tests observe.
    void put_at(std::uint32_t column, std::uint32_t row, std::uint8_t byte) {
        terminal_screen::set_cursor(screen, {column, row});
        terminal_screen::put(screen, byte);
    }

    // The column only counts up and never wraps, so the text has to fit in its row.
    void put_text(std::uint32_t column, std::uint32_t row, const std::string& text) {
        for (const char byte : text) {
            put_at(column++, row, static_cast<std::uint8_t>(byte));
        }
    }

    // Ends an operation as the console would: the final cursor is set first, because flush with
    // true also brings the terminal's cursor there if it stands elsewhere.
    void end_at(std::uint32_t column, std::uint32_t row) {
        terminal_screen::set_cursor(screen, {column, row});
        terminal_screen::flush(screen, true);
    }

    // The 5x3 window: "abcde" / "f" / "gh", the cursor after the h.
    void draw_three_rows() {
        terminal_screen::clear(screen);
        put_text(1, 1, "abcde");
        put_text(1, 2, "f");
        put_text(1, 3, "gh");
        end_at(3, 3);
        // Drops the bytes of the drawing, not the screen's own picture of it, so a test sees just
        // what its later steps send.
        sent.clear();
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
    // The clear leaves the terminal at column 1, row 1, where the a goes; after a and b it stands
    // at column 3, which is the final cursor.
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
    // The sequences give the row first, set_cursor the column first. After x the terminal stands
    // at column 3, so y at column 4 needs a move, while z at column 5 follows y directly.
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
    // Nothing is drawn between the two flushes, so the second one sends a move for no other reason
    // than the forgotten position.
    terminal_screen::forget_cursor(screen);
    terminal_screen::flush(screen, true);
    EXPECT_EQ(sent, (std::vector<std::string>{"\x1b[H\x1b[2J", "\x1b[1;1H"}));
}

TEST_F(TerminalScreen, GlyphsAreUtf8OrAsciiStandIns) {
    // Byte 0x01 shows as U+263A in three UTF-8 bytes and 0xE8 as U+00E8 in two, yet each takes one
    // column: the cursor at column 3 needs no move after five bytes.
    put_at(1, 1, 0x01);
    put_at(2, 1, 0xE8);
    terminal_screen::set_cursor(screen, {3, 1});
    terminal_screen::flush(screen, true);
    // Starting again makes the terminal's cursor unknown once more, hence the second [1;1H.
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
    // With false, flush adds no cursor move, which would otherwise end up among the bytes of the
    // stream.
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

TEST_F(TerminalScreen, AnOperationOfCellsLargerThanTheBufferGoesOutInParts) {
    terminal_screen::clear(screen);
    // The division rounds down by at most two bytes, so the glyphs alone come to at least CAPACITY
    // + 28 bytes and cannot fit in one piece.
    const std::size_t puts = terminal_screen::CAPACITY / 3 + 10; // three bytes each: U+263A
    for (std::size_t i = 0; i < puts; ++i) {
        // Going back to the same cell makes each put after the first send a cursor move too, so
        // moves and glyphs both meet the end of the buffer.
        put_at(1, 1, 0x01);
    }
    end_at(2, 1);
    ASSERT_GE(sent.size(), 2u);
    std::string all;
    for (const std::string& part : sent) {
        EXPECT_LE(part.size(), terminal_screen::CAPACITY);
        all += part;
    }
    // Twelve bytes are the seven of the clear, the three of the first glyph and the two that begin
    // the next move.
    EXPECT_EQ(all.substr(0, 12), "\x1b[H\x1b[2J\xE2\x98\xBA\x1b[");
    std::size_t glyphs = 0;
    for (std::size_t at = all.find("\xE2\x98\xBA"); at != std::string::npos;
         at = all.find("\xE2\x98\xBA", at + 3)) {
        ++glyphs;
    }
    EXPECT_EQ(glyphs, puts) << "no glyph lost or cut at the seam";
}

TEST_F(TerminalScreen, RepaintDrawsTheWholeWindowInOneWrite) {
    draw_three_rows();
    terminal_screen::repaint(screen);
    put_at(3, 3, 'i'); // drawn with the rest, not before it
    end_at(4, 3);
    // A row is sent up to its last character, as the clear has already blanked the rest: row 2 is
    // just f. The closing move to 3;4 is sent even though the terminal already stands there after
    // ghi.
    EXPECT_EQ(sent, std::vector<std::string>{"\x1b[H\x1b[2J\x1b[1;1Habcde\x1b[2;1Hf"
                                             "\x1b[3;1Hghi\x1b[3;4H"});
    put_at(4, 3, 'j');
    end_at(5, 3);
    EXPECT_EQ(sent.back(), "j") << "after the repaint, drawn as it comes again";
}

TEST_F(TerminalScreen, TheRepaintShowsWhatScrollingAndClearingLeft) {
    draw_three_rows();
    // The kept picture has to scroll as well: abcde leaves, f and gh move up to rows 1 and 2, and
    // k lands on the blank row 3.
    terminal_screen::scroll_up(screen);
    put_text(1, 3, "k");
    end_at(2, 3);
    terminal_screen::repaint(screen);
    end_at(2, 3);
    EXPECT_EQ(sent.back(), "\x1b[H\x1b[2J\x1b[1;1Hf\x1b[2;1Hgh\x1b[3;1Hk\x1b[3;2H");
    terminal_screen::clear(screen);
    end_at(1, 1);
    terminal_screen::repaint(screen);
    end_at(1, 1);
    EXPECT_EQ(sent.back(), "\x1b[H\x1b[2J\x1b[1;1H");
}

TEST_F(TerminalScreen, ALargerTerminalShowsTheWindowTopLeftAndScrollsItByRepaint) {
    draw_three_rows();
    // The new size is 7 columns by 5 rows. The operation that ends next redraws the window,
    // although no cell was put.
    terminal_screen::resize(screen, {7, 5});
    end_at(3, 3);
    EXPECT_EQ(sent.back(), "\x1b[H\x1b[2J\x1b[1;1Habcde\x1b[2;1Hf\x1b[3;1Hgh\x1b[3;3H");
    put_text(3, 3, "i");
    end_at(4, 3);
    EXPECT_EQ(sent.back(), "i");
    // A line feed on the window's bottom row would not scroll the window here.
    terminal_screen::scroll_up(screen);
    end_at(1, 3);
    EXPECT_EQ(sent.back(), "\x1b[H\x1b[2J\x1b[1;1Hf\x1b[2;1Hghi\x1b[3;1H");
}

TEST_F(TerminalScreen, ASmallerTerminalShowsTheRowsAndColumnsThatEndAtTheCursor) {
    draw_three_rows();
    terminal_screen::resize(screen, {3, 2});
    // The view ends at the cursor: its first column is 5 - 3 + 1 = 3 and its first row 3 - 2 + 1 =
    // 2, so the cursor appears at row 2, column 3 of the terminal.
    end_at(5, 3); // the cursor in the window's last column, last row
    EXPECT_EQ(sent.back(), "\x1b[H\x1b[2J\x1b[2;3H") << "rows 2 and 3, columns 3 to 5: all blank";
    // Here 2 - 3 + 1 would give column 0, so the view stays at column 1, and likewise at row 1.
    end_at(2, 1); // near the top-left: the view from the window's corner
    EXPECT_EQ(sent.back(), "\x1b[H\x1b[2J\x1b[1;1Habc\x1b[2;1Hf\x1b[1;2H");
    put_text(2, 1, "X");
    end_at(3, 1);
    EXPECT_EQ(sent.back(), "\x1b[H\x1b[2J\x1b[1;1HaXc\x1b[2;1Hf\x1b[1;3H")
        << "every operation is a repaint while the terminal is smaller";
    terminal_screen::resize(screen, {5, 3});
    end_at(3, 1);
    EXPECT_EQ(sent.back(), "\x1b[H\x1b[2J\x1b[1;1HaXcde\x1b[2;1Hf\x1b[3;1Hgh\x1b[1;3H");
    put_text(3, 1, "Y");
    end_at(4, 1);
    EXPECT_EQ(sent.back(), "Y") << "the whole window again, drawn as it comes";
}

TEST_F(TerminalScreen, AWindowTooLargeToKeepIsNeverRepainted) {
    // 1024 by 257 is 263168 cells, more than the screen keeps a picture of. A repaint then has
    // nothing to draw from and must not clear what the terminal still shows.
    terminal_screen::start(screen, {1, 1, 1024, 257}, true, record);
    terminal_screen::clear(screen);
    put_at(1, 1, 'a');
    end_at(2, 1);
    terminal_screen::repaint(screen);
    end_at(2, 1);
    EXPECT_EQ(sent, (std::vector<std::string>{"\x1b[H\x1b[2Ja", "\x1b[1;2H"}))
        << "only the cursor placed again";
}

TEST_F(TerminalScreen, ASingleByteSetShowsItsOwnBytesAndStandInsForTheRest) {
    character_set::CharacterSet set{};
    set.kind = character_set::Kind::single_byte;
    for (std::uint8_t& shown : set.shown) {
        shown = '?';
    }
    // The table begins at byte 0x80, so a byte's index is the byte less 0x80: 0xE9 is at 105 and
    // 0x80 at 0.
    set.shown[0xE9 - 0x80] = 0xE9; // é
    // cppcheck-suppress duplicateExpression ; byte 0x80, at its place in the table as above
    set.shown[0x80 - 0x80] = 0xA4; // the euro sign, where ISO-8859-15 has it
    terminal_screen::start(screen, {1, 1, 5, 3}, set, record);
    // The a passes as ASCII and the two bytes set above show as their entries. 0x8C still has the
    // question mark from the loop, and the control byte 0x01 gets one as well.
    put_text(1, 1, "a\xE9\x80\x8C\x01");
    end_at(1, 2);
    EXPECT_EQ(sent, std::vector<std::string>{"\x1b[1;1Ha\xE9\xA4??\x1b[2;1H"});
}

} // namespace
