/*
 * Drives the console layer against the in-memory window: a test starts a fresh console, queues
 * keys, calls the operations and compares cells, cursor, buffers and the pending error number.
 * Keys are queued before the code that reads them, and that code goes through mc::run, which gives
 * 0 when it finishes, -1 when it is left waiting for a key, and the error number when the program
 * stops. Output gathers in a buffer until finish_write or a line end shows it, and a failed
 * operation leaves a number pending until it is checked.
 */
#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "tests/console_fixture.h"
#include "tests/number_tokens.h"

namespace mc = memory_console;

namespace {

using namespace console;
using namespace run_time;

using namespace extended_key_code;

// ---------------------------------------------------------------- writing

using ConsoleWrite = ConsoleTest;

TEST_F(ConsoleWrite, WriteLineShowsTextAndMovesToNextRow) {
    start();
    write_line("Premi INVIO per uscire.");
    EXPECT_EQ(mc::row_text(1), "Premi INVIO per uscire.");
    expect_cursor(1, 2);
    EXPECT_EQ(console::state().output_count, 0);
}

TEST_F(ConsoleWrite, WriteTextWaitsForFinishWrite) {
    start();
    write_text("Giorno (gg): ");
    EXPECT_EQ(mc::row_text(1), "");
    // The count is taken just before finish_write, so the later comparison proves exactly one
    // flush for the whole text, whatever was flushed at the start.
    const int flushes = mc::flush_count();
    finish_write();
    // row_text gives a row without its trailing blanks. That the 13th character, a blank, was
    // written too shows only in the cursor, which stands in column 14.
    EXPECT_EQ(mc::row_text(1), "Giorno (gg):");
    expect_cursor(14, 1);
    EXPECT_EQ(mc::flush_count(), flushes + 1);
}

// The output buffer takes 256 bytes. After 255 of them, 'b' fills it and the whole content is
// shown at once, while 'c' goes into the emptied buffer and leaves a count of 1. The window is 300
// columns wide so that no wrapping mixes in.
TEST_F(ConsoleWrite, FullOutputBufferIsShownAndCopyingGoesOn) {
    start(window_of(300, 3));
    const std::string text(255, 'a');
    write_text(text);
    write_text("bc"); // the buffer fills after one more byte
    EXPECT_EQ(mc::row_text(1), text + "b");
    EXPECT_EQ(console::state().output_count, 1);
    finish_write();
    EXPECT_EQ(mc::row_text(1), text + "bc");
}

// The tenth character moves the cursor to row 2 at once. The line end that follows then moves from
// row 2 to row 3, which leaves row 2 empty and puts "next" on row 3.
TEST_F(ConsoleWrite, TextAsWideAsWindowWrapsThenLineEndLeavesEmptyRow) {
    start(window_of(10, 5));
    write_line("0123456789");
    write_line("next");
    EXPECT_EQ(mc::row_text(1), "0123456789");
    EXPECT_EQ(mc::row_text(2), "");
    EXPECT_EQ(mc::row_text(3), "next");
    expect_cursor(1, 4);
}

TEST_F(ConsoleWrite, LineEndOnBottomRowScrollsWindow) {
    mc::Setup setup = window_of(10, 3);
    setup.attribute = 0x1E;
    start(setup);
    write_line("one");
    write_line("two");
    write_text("three");
    finish_write();
    // The cursor is on the last of three rows, so this line end has no row to move to: "one"
    // scrolls away and a blank row comes in at the bottom. Its cells must carry the window's
    // attribute, not just hold blanks.
    write_line();
    EXPECT_EQ(mc::row_text(1), "two");
    EXPECT_EQ(mc::row_text(2), "three");
    EXPECT_EQ(mc::row_text(3), "");
    for (std::uint32_t column = 1; column <= 10; ++column) {
        EXPECT_EQ(mc::cell_attribute(column, 3), 0x1E) << column;
    }
    expect_cursor(1, 3);
}

// Eight characters fill the 4 by 2 window exactly. The scroll comes with the eighth, not with a
// ninth, so "abcd" is already gone and the bottom row is empty when the output is finished.
TEST_F(ConsoleWrite, BottomRightCellWrapsAndScrollsAtOnce) {
    start(window_of(4, 2));
    write_text("abcdefgh");
    finish_write();
    EXPECT_EQ(mc::row_text(1), "efgh");
    EXPECT_EQ(mc::row_text(2), "");
    expect_cursor(1, 2);
}

TEST_F(ConsoleWrite, BelDoesNothingAndBackspaceMovesLeftWithoutErasing) {
    start();
    write_text("ab\a");
    finish_write();
    expect_cursor(3, 1);
    // From column 3 two backspaces reach column 1 and the third has no effect. X then replaces the
    // 'a', and the 'b' beside it is still there because moving left erases nothing.
    write_text("\b\b\bX");
    finish_write();
    EXPECT_EQ(mc::row_text(1), "Xb");
    expect_cursor(2, 1);
}

TEST_F(ConsoleWrite, CarriageReturnAndLineFeedMoveOnlyTheirCoordinate) {
    start();
    // The line feed keeps column 4, so "def" lands in columns 4 to 6 of row 2. The carriage return
    // goes back to column 1 of that same row, where X is written and the cursor ends in column 2.
    write_text("abc\ndef\rX");
    finish_write();
    EXPECT_EQ(mc::row_text(1), "abc");
    EXPECT_EQ(mc::row_text(2), "X  def");
    expect_cursor(2, 2);
}

TEST_F(ConsoleWrite, EveryOtherByteTakesOneCell) {
    start(window_of(300, 3));
    std::string all;
    for (int byte = 0; byte < 256; ++byte) {
        // BEL, backspace, line feed and carriage return are the four bytes that act instead of
        // showing. The other 252, NUL and escape among them, fill columns 1 to 252 of one row and
        // leave the cursor in column 253.
        if (byte != 7 && byte != 8 && byte != 10 && byte != 13) {
            all.push_back(static_cast<char>(byte));
        }
    }
    write_text(all.substr(0, 200));
    write_text(all.substr(200));
    finish_write();
    ASSERT_EQ(all.size(), 252u);
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(mc::cell(static_cast<std::uint32_t>(i + 1), 1), static_cast<std::uint8_t>(all[i]))
            << "byte " << static_cast<int>(static_cast<std::uint8_t>(all[i]));
    }
    expect_cursor(253, 1);
}

TEST_F(ConsoleWrite, ClearScreenBlanksOnlyTheWindowInTheStartAttribute) {
    mc::Setup setup;
    setup.columns = 12;
    setup.rows = 6;
    // The window covers columns 3 to 10 and rows 2 to 5 of a larger screen, and the cursor starts
    // inside it, away from the corner. Clearing must bring the cursor to (3, 2) and leave the '#'
    // cells around the window as they are.
    setup.window = {3, 2, 10, 5};
    setup.cursor = {7, 4};
    setup.attribute = 0x2F;
    setup.fill = '#';
    setup.fill_attribute = 0x01;
    start(setup);
    clear_screen();
    for (std::uint32_t row = 1; row <= 6; ++row) {
        for (std::uint32_t column = 1; column <= 12; ++column) {
            const bool inside = column >= 3 && column <= 10 && row >= 2 && row <= 5;
            EXPECT_EQ(mc::cell(column, row), inside ? ' ' : '#') << column << "," << row;
            EXPECT_EQ(mc::cell_attribute(column, row), inside ? 0x2F : 0x01);
        }
    }
    expect_cursor(3, 2);
    write_line("hi");
    EXPECT_EQ(mc::row_text(2), "##hi      ##");
}

TEST_F(ConsoleWrite, StreamOutputPassesBytesUnchanged) {
    mc::Setup setup = window_of(80, 25);
    // Without cells the output is a plain stream: clear_screen adds nothing to it, control bytes
    // and escape sequences go through as they are, and a line end becomes CR LF.
    setup.cells = false;
    start(setup);
    clear_screen();
    write_text("Giorno (gg): \x1b[2J\a\b");
    finish_write();
    write_line("x");
    EXPECT_EQ(mc::stream_output(), "Giorno (gg): \x1b[2J\a\bx\r\n");
    EXPECT_EQ(mc::row_text(1), "");
}

// ---------------------------------------------------------------- reading

using ConsoleRead = ConsoleTest;

// Each token alone on its line, and between blanks and more text: the read
// takes the token's value, leaves 106 pending for an invalid one, and keeps
// the rest of the line from the blank after the token on.
TEST_F(ConsoleRead, ReadIntegerConvertsOneTokenAndLeavesTheRest) {
    struct Line {
        std::string before;
        std::string after;
    };
    const Line lines[] = {{"", ""}, {" \t ", "  x"}};
    for (const NumberToken& c : NUMBER_TOKENS) {
        for (const Line& line : lines) {
            const std::string typed = line.before + c.token + line.after;
            // A new console for each line keeps the bytes left over from the previous one out of
            // unread_input.
            start();
            mc::type(typed + "\r");
            std::int32_t value = 12345;
            EXPECT_EQ(mc::run([&] { value = read_integer(); }), 0) << typed;
            EXPECT_EQ(value, c.value) << typed;
            EXPECT_EQ(pending_io_error(), c.valid ? 0 : 106) << typed;
            EXPECT_EQ(unread_input(), line.after + "\r\n") << typed;
        }
    }
}

TEST_F(ConsoleRead, OnlyEnterMovesDownAndKeepsWaiting) {
    start();
    write_text("Giorno (gg): ");
    finish_write();
    // The first Enter ends an empty line and the second a line of blanks. Neither holds a token,
    // so the read goes on to row 3 and is still waiting when the keys run out, which gives -1.
    mc::type("\r \t \r");
    EXPECT_EQ(mc::run([] { read_integer(); }), -1);
    EXPECT_EQ(mc::row_text(1), "Giorno (gg):");
    EXPECT_EQ(mc::row_text(2), " \t") << "a line of blanks is echoed and passed over";
    expect_cursor(1, 3);
    mc::type("7\r");
    std::int32_t value = 0;
    EXPECT_EQ(mc::run([&] { value = read_integer(); }), 0);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(mc::row_text(3), "7");
}

// One typed line serves both reads: after the 4, " 25" stays in the buffer, so the second read
// needs no key and would give -1 if it asked for one. The echo of the line has already moved to
// row 2, where both prompts follow each other: 13 and 6 characters put the cursor in column 20.
TEST_F(ConsoleRead, FinishReadKeepsTheRestOfTheLineForTheNextRead) {
    start();
    mc::type("4 25\r");
    std::int32_t first = 0;
    std::int32_t second = 0;
    ASSERT_EQ(mc::run([&] {
                  first = read_integer();
                  finish_read();
                  write_text("Giorno (gg): ");
                  finish_write();
                  second = read_integer();
                  write_text("Mese: ");
                  finish_write();
              }),
              0);
    EXPECT_EQ(first, 4);
    EXPECT_EQ(second, 25);
    EXPECT_EQ(mc::row_text(1), "4 25");
    EXPECT_EQ(mc::row_text(2), "Giorno (gg): Mese:");
    expect_cursor(20, 2);
}

TEST_F(ConsoleRead, FinishReadLineDiscardsTheRestOfTheLine) {
    start();
    mc::type("4 25\r");
    std::int32_t first = 0;
    ASSERT_EQ(mc::run([&] {
                  first = read_integer();
                  finish_read_line();
              }),
              0);
    EXPECT_EQ(first, 4);
    EXPECT_EQ(unread_input(), "");
    EXPECT_EQ(mc::run([] { read_integer(); }), -1) << "the next read asks for a line";
}

// After the 1 is read the buffer holds a blank, LF, "2", CR, LF. Discarding stops after the first
// LF even though Enter did not put it there, so the 2 is left for the next read.
TEST_F(ConsoleRead, FinishReadLineEndsAtTheFirstLineEnd) {
    start();
    mc::type("1 \n2\r"); // Ctrl+J (10) is stored in the line like any typed byte
    ASSERT_EQ(mc::run([] {
                  read_integer();
                  finish_read_line();
              }),
              0);
    EXPECT_EQ(unread_input(), "2\r\n");
}

// The strings are split after each hexadecimal escape because the escape would otherwise take the
// digit 2 as part of itself: "\x01" followed directly by 2 would be one byte, 0x12.
TEST_F(ConsoleRead, FinishReadLineDropsControlBytesUpToTheLineEnd) {
    // A Tab, Ctrl+A, a vertical tab or a form feed after the number are
    // blanks of the line, not its end: the digit after them goes with it.
    for (const char* line : {"1\t2\r",
                             "1\x01"
                             "2\r",
                             "1\x0b"
                             "2\r",
                             "1\x0c"
                             "2\r"}) {
        SCOPED_TRACE(line);
        start();
        mc::type(line);
        std::int32_t first = 0;
        ASSERT_EQ(mc::run([&] {
                      first = read_integer();
                      finish_read_line();
                  }),
                  0);
        EXPECT_EQ(first, 1);
        EXPECT_EQ(unread_input(), "");
    }
}

// ---------------------------------------------------------------- line editor

using LineEditor = ConsoleTest;

// Types keys on a fresh console and reads one integer token; the screen
// and the buffer tell what the editor did.
void edit(const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
        // Two bytes with NUL first mean one extended key, the form ext builds. Any other string is
        // typed byte by byte, so a NUL further in, as in "1\0K", is an ordinary character.
        if (key.size() == 2 && key[0] == '\0') {
            mc::press_extended(static_cast<std::uint8_t>(key[1]));
        } else {
            mc::type(key);
        }
    }
}

// The length is given explicitly because a string made from the literal "\0" would be empty, and
// the code alone would then be typed as a normal character.
std::string ext(std::uint8_t code) {
    return std::string(1, '\0') + static_cast<char>(code);
}

struct EditCase {
    const char* name;
    std::vector<std::string> keys;
    std::string screen; // row 1 once the keys are done
    std::string line;   // the input buffer, before Enter
    std::uint32_t cursor_column;
};

// No case presses Enter, so the line is still being edited when it is examined. In "left then type
// overwrites", Left goes from column 4 to 3, the 9 replaces the 3 and the cursor returns to 4. In
// "backspace after left does nothing" the cursor stands before the last byte, and Backspace
// removes a byte only at the end of the line.
const std::vector<EditCase> EDITS = {
    {"echo", {"123"}, "123", "123", 4},
    {"backspace at end", {"123\b"}, "12", "12", 3},
    {"ctrl+s as backspace", {"12\x13"}, "1", "1", 2},
    {"backspace on empty line", {"\b"}, "", "", 1},
    {"backspace after left does nothing", {"123", ext(LEFT), "\b"}, "123", "123", 3},
    {"left then type overwrites", {"123", ext(LEFT), "9"}, "129", "129", 4},
    {"home then type overwrites", {"123", ext(HOME), "9"}, "923", "923", 2},
    {"home on empty line", {ext(HOME)}, "", "", 1},
    {"right re-echoes", {"123", ext(HOME), ext(RIGHT), ext(RIGHT)}, "123", "123", 3},
    {"right at end does nothing", {"12", ext(RIGHT)}, "12", "12", 3},
    {"end after home", {"123", ext(HOME), ext(END)}, "123", "123", 4},
    {"esc erases whole line", {"12345", ext(LEFT), ext(LEFT), "\x1b"}, "", "", 1},
    {"ctrl+y erases whole line", {"12345", ext(HOME), "\x19"}, "", "", 1},
    {"esc then type", {"12", "\x1b", "7"}, "7", "7", 2},
    {"ctrl+z ignored",
     {"1\x1a"
      "2"},
     "12",
     "12",
     3},
    {"keypad slash types slash", {"1", ext(KEYPAD_SLASH), "2"}, "1/2", "1/2", 4},
    {"other extended keys ignored", {"1", ext(F1), ext(UP), "2"}, "12", "12", 3},
    {"tab takes one cell", {"1\t2"}, "1\t2", "1\t2", 4},
    {"typed nul is a character",
     {std::string("1\0K", 3)},
     std::string("1\0K", 3),
     std::string("1\0K", 3),
     4},
};

TEST_F(LineEditor, KeysActOnScreenAndBuffer) {
    for (const EditCase& c : EDITS) {
        start();
        edit(c.keys);
        // -1 confirms that the read is still waiting for Enter, so typed_line holds the edited
        // bytes without a line end.
        EXPECT_EQ(mc::run([] { read_integer(); }), -1) << c.name;
        EXPECT_EQ(mc::row_text(1), c.screen) << c.name;
        EXPECT_EQ(typed_line(), c.line) << c.name;
        EXPECT_EQ(mc::cursor().column, c.cursor_column) << c.name;
        EXPECT_EQ(mc::cursor().row, 1u) << c.name;
    }
}

TEST_F(LineEditor, EnterStoresLineEndAfterTheLastByteWhereverTheCursorIs) {
    start();
    // Home and Right leave the cursor in column 2. Enter must neither cut the line there nor
    // overwrite the 2: CR and LF go after the 3.
    edit({"123", ext(HOME), ext(RIGHT), "\r"});
    EXPECT_EQ(mc::run([] { read_integer(); }), 0);
    EXPECT_EQ(typed_line(), "123\r\n");
    expect_cursor(1, 2);
}

// 254 bytes with CR and LF make 256. The other 46 sevens are dropped without an echo, yet Enter is
// still accepted. On 80 columns the echo fills three rows and puts 14 sevens on row 4, so the line
// end leaves the cursor on row 5.
TEST_F(LineEditor, LineHoldsAtMost254TypedBytes) {
    start(window_of(80, 10));
    const std::string typed(300, '7');
    mc::type(typed + "\r");
    EXPECT_EQ(mc::run([] { read_integer(); }), 0);
    EXPECT_EQ(typed_line(), std::string(254, '7') + "\r\n");
    EXPECT_EQ(pending_io_error(), 106) << "254 sevens are far too large";
    EXPECT_EQ(mc::row_text(1), std::string(80, '7'));
    EXPECT_EQ(mc::row_text(4), std::string(14, '7'));
    expect_cursor(1, 5);
}

// The prompt takes 6 of 10 columns, so 1234 ends row 1 and 56789 goes to row 2. Five backspaces
// clear row 2; the other four still remove 4, 3, 2 and 1 from the buffer, but the cursor stays in
// column 1 and row 1 is not erased.
TEST_F(LineEditor, BackspaceNeverLeavesTheLeftColumnOfAWrappedLine) {
    start(window_of(10, 5));
    write_text("Anno: ");
    finish_write();
    mc::type("123456789");
    for (int i = 0; i < 9; ++i) {
        mc::type("\b");
    }
    EXPECT_EQ(mc::run([] { read_integer(); }), -1);
    EXPECT_EQ(typed_line(), "");
    EXPECT_EQ(mc::row_text(1), "Anno: 1234") << "the earlier row keeps its characters";
    EXPECT_EQ(mc::row_text(2), "");
    expect_cursor(1, 2);
}

TEST_F(LineEditor, EchoStartsWhereTheLastOutputLeftTheCursor) {
    start();
    write_text("Mese (in numeri - mm): ");
    finish_write();
    mc::type("10");
    EXPECT_EQ(mc::run([] { read_integer(); }), -1);
    EXPECT_EQ(mc::row_text(1), "Mese (in numeri - mm): 10");
    expect_cursor(26, 1);
}

// ---------------------------------------------------------------- keys

using KeyReader = ConsoleTest;

TEST_F(KeyReader, WaitKeyReturnsTheCodeAndZeroForAnExtendedKey) {
    start();
    mc::type("a");
    mc::press_extended(F1);
    std::vector<int> codes;
    // Three calls for two keys: an extended key takes two calls, the first giving 0 and the second
    // its code. A caller that stops at the 0 leaves the code for the next call.
    ASSERT_EQ(mc::run([&] {
                  codes.push_back(wait_key());
                  codes.push_back(wait_key());
                  codes.push_back(wait_key());
              }),
              0);
    EXPECT_EQ(codes, (std::vector<int>{'a', 0, F1}));
}

// wait_key takes its key from the keyboard, not from the line already read: it returns the x typed
// after Enter although " 25" is still unread in the buffer.
TEST_F(KeyReader, WaitKeyLeavesTheInputBufferAlone) {
    start();
    mc::type("4 25\rx");
    std::uint8_t key = 0;
    ASSERT_EQ(mc::run([&] {
                  read_integer();
                  finish_read();
                  key = wait_key();
              }),
              0);
    EXPECT_EQ(key, 'x');
    EXPECT_EQ(unread_input(), " 25\r\n");
}

TEST_F(KeyReader, WaitKeyWaitsForAKey) {
    start();
    EXPECT_EQ(mc::run([] { wait_key(); }), -1);
}

// ---------------------------------------------------------------- end of input

using EndOfInput = ConsoleTest;

TEST_F(EndOfInput, PartlyTypedLineEndsAsIfEnterWerePressed) {
    start();
    mc::type("12");
    // With the input ended, the read completes the line itself: it stores CR LF after the 12 and
    // moves the cursor down, where without this call it would be left waiting.
    mc::end_input();
    std::int32_t value = 0;
    EXPECT_EQ(mc::run([&] { value = read_integer(); }), 0);
    EXPECT_EQ(value, 12);
    EXPECT_EQ(typed_line(), "12\r\n");
    expect_cursor(1, 2);
}

TEST_F(EndOfInput, ReadNeedingAnotherLineStopsWith100) {
    start();
    mc::type("12\r");
    mc::end_input();
    // finish_read_line drops what is left of the only line, so the second read has to ask for
    // another one and stops the program with 100 instead of waiting.
    EXPECT_EQ(mc::run([] {
                  read_integer();
                  finish_read_line();
                  read_integer();
              }),
              100);
    const auto report = in_memory::read_stop_report(mc::stdout_output());
    ASSERT_TRUE(report.has_value()) << mc::stdout_output();
    EXPECT_EQ(report->number, 100);
    EXPECT_EQ(report->rest, "");
    // The Enter after 12 left the cursor on row 2, so the report starts there. Its place is taken
    // from the report itself, and only the text around it is compared with a fixed one.
    EXPECT_EQ(mc::row_text(2), program_texts::text("report_start") + "100" +
                                   program_texts::text("report_place") + report->place);
}

TEST_F(EndOfInput, WaitKeyReturnsAtOnce) {
    start();
    mc::end_input();
    // Once the input has ended, wait_key finishes with 0, where an open keyboard without keys
    // would give -1.
    EXPECT_EQ(mc::run([] { wait_key(); }), 0);
}

// ---------------------------------------------------------------- failed writes

using FailedWrite = ConsoleTest;

// Each operation that shows something leaves 101 when the output does not
// take it; the number waits for the caller's check_io.
TEST_F(FailedWrite, EveryOperationThatShowsLeaves101Pending) {
    constexpr std::uint16_t FAILED = ERROR_WRITE_FAILED;
    struct Case {
        const char* what;
        void (*operation)();
        // The two expected numbers differ only for clear_screen, which writes to cells but sends
        // nothing to a stream and so cannot fail there.
        std::uint16_t on_cells;
        std::uint16_t on_a_stream;
    };
    const Case cases[] = {
        {"clear_screen, which a stream does not see", [] { clear_screen(); }, FAILED, 0},
        {"write_line", [] { write_line("abc"); }, FAILED, FAILED},
        {"write_text, which shows nothing yet", [] { write_text("abc"); }, 0, 0},
        {"finish_write",
         [] {
             write_text("abc");
             finish_write();
         },
         FAILED, FAILED},
        {"read_integer, by its echo", [] { read_integer(); }, FAILED, FAILED},
        {"wait_key, which shows nothing", [] { wait_key(); }, 0, 0},
    };
    for (const bool cells : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (cells ? " on cells" : " on a stream"));
            mc::Setup setup = window_of(80, 25);
            setup.cells = cells;
            start(setup);
            mc::fail_output_after_keys(0);
            mc::type("7\r");
            // The run finishes with 0 even after a failed write, because the operations only
            // record the number. The keys queued before it are there for read_integer and
            // wait_key, which would otherwise be left waiting.
            EXPECT_EQ(mc::run(c.operation), 0);
            EXPECT_EQ(pending_io_error(), cells ? c.on_cells : c.on_a_stream);
            EXPECT_EQ(mc::row_text(1), "");
            EXPECT_EQ(mc::stream_output(), "");
        }
    }
}

// A token that is not a number, in a line whose echo could not be written:
// the read failed first by the write, and the later failure does not
// replace the first.
TEST_F(FailedWrite, TheFirstFailureOfAReadStands) {
    start();
    mc::type("x\r");
    mc::fail_output_after_keys(0);
    EXPECT_EQ(mc::run([] { read_integer(); }), 0);
    EXPECT_EQ(pending_io_error(), ERROR_WRITE_FAILED);
}

// check_io stops with 101; its report cannot be written either, and is
// dropped without a trace.
TEST_F(FailedWrite, CheckIoStopsWith101AndTheReportIsDropped) {
    start();
    write_line("shown");
    mc::fail_output_after_keys(0);
    // write_line returns normally with 101 pending, and check_io is what ends the run with that
    // number. The cursor stays at (1, 2), where "shown" left it, so neither "lost" nor the report
    // moved it.
    EXPECT_EQ(mc::run([] {
                  write_line("lost");
                  check_io();
              }),
              ERROR_WRITE_FAILED);
    EXPECT_EQ(mc::row_text(1), "shown");
    EXPECT_EQ(mc::row_text(2), "");
    expect_cursor(1, 2);
    EXPECT_EQ(mc::stdout_output(), "");
}

} // namespace
