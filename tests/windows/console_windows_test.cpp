// The Windows platform on a real console: a screen buffer of its own whose
// window is only part of it, so that what lies outside the window shows
// whether anything leaked there, and the console's input queue filled
// with records made up for the purpose. Runs in a console (under Wine,
// one on a pseudo-terminal).
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "console/console.h"
#include "console/run_time.h"
#include "platform/key_codes.h"
#include "platform/platform.h"

// Draws and types through the platform layer, then checks the result by reading the console buffer
// directly. The fixture swaps its own screen buffer and input queue in as the standard handles,
// and this has to happen before a test calls platform::open() or console::setup(). Tests that
// depend on the starting cursor also place it before opening. The layer counts columns and rows
// from 1 and the console counts from 0, so expected values often differ by one. The last test uses
// no fixture and compares a code address with the image base.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

using namespace console;
using namespace run_time;

using platform::Key;

// Larger than the window on all four sides: columns 0..1 and 42..59 and rows 0..3 and 14..29 lie
// outside it, so a leak in any direction lands on a marked cell.
constexpr SHORT BUFFER_COLUMNS = 60;
constexpr SHORT BUFFER_ROWS = 30;
// The visible area, 0-based: columns 2..41, rows 4..13.
constexpr SMALL_RECT WINDOW{2, 4, 41, 13};
// The two attributes differ in both text colour (low four bits) and background (next four), so a
// change to either half of an outside cell shows.
constexpr WORD START_ATTRIBUTE = 0x1E;
constexpr WORD OUTSIDE_ATTRIBUTE = 0x47;
constexpr WCHAR OUTSIDE = L'#';

struct Cell {
    WCHAR character;
    WORD attribute;
};

// Each test gets a fresh buffer and an emptied input queue. The standard handles belong to the
// whole process, so they are saved in SetUp and put back in TearDown.
class WindowsConsole : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_output = GetStdHandle(STD_OUTPUT_HANDLE);
        saved_input = GetStdHandle(STD_INPUT_HANDLE);
        screen = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           CONSOLE_TEXTMODE_BUFFER, nullptr);
        ASSERT_NE(screen, INVALID_HANDLE_VALUE);
        // A buffer is never smaller than its window: shrink the window first.
        const SMALL_RECT corner{0, 0, WINDOW.Right - WINDOW.Left, WINDOW.Bottom - WINDOW.Top};
        // The corner spans 0..39 by 0..9, the same 40 by 10 cells as WINDOW but at the origin, so
        // it fits in the buffer both before and after the resize.
        ASSERT_TRUE(SetConsoleWindowInfo(screen, TRUE, &corner));
        ASSERT_TRUE(SetConsoleScreenBufferSize(screen, {BUFFER_COLUMNS, BUFFER_ROWS}));
        // Only now can the window move to its place: its right column 41 and bottom row 13 must
        // already exist in the buffer.
        ASSERT_TRUE(SetConsoleWindowInfo(screen, TRUE, &WINDOW));
        fill_buffer(OUTSIDE, OUTSIDE_ATTRIBUTE);
        // Affects later writes only, so the marker cells keep 0x47. It is the attribute that
        // opening the platform is expected to report.
        ASSERT_TRUE(SetConsoleTextAttribute(screen, START_ATTRIBUTE));
        // CONIN$ names the console's input queue even when the process's standard input is
        // redirected elsewhere.
        keyboard =
            CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(keyboard, INVALID_HANDLE_VALUE);
        // Drops records left from earlier, which would otherwise be read as the first keys of this
        // test.
        FlushConsoleInputBuffer(keyboard);
        SetStdHandle(STD_OUTPUT_HANDLE, screen);
        SetStdHandle(STD_INPUT_HANDLE, keyboard);
    }

    // The saved handles go back first, so the standard handles no longer name the test's own when
    // those are closed.
    void TearDown() override {
        SetStdHandle(STD_OUTPUT_HANDLE, saved_output);
        SetStdHandle(STD_INPUT_HANDLE, saved_input);
        CloseHandle(keyboard);
        CloseHandle(screen);
    }

    // Fills 60 * 30 = 1800 cells in one run from the origin; the console carries a run on from the
    // end of one row to the next. Characters and attributes are separate planes and need a call
    // each.
    void fill_buffer(WCHAR character, WORD attribute) {
        DWORD done;
        const DWORD cells = static_cast<DWORD>(BUFFER_COLUMNS) * BUFFER_ROWS;
        FillConsoleOutputCharacterW(screen, character, cells, {0, 0}, &done);
        FillConsoleOutputAttribute(screen, attribute, cells, {0, 0}, &done);
    }

    // Takes buffer coordinates counted from 0, unlike cell() and row_text(), and may name a place
    // outside the window.
    void place_cursor(SHORT column, SHORT row) {
        ASSERT_TRUE(SetConsoleCursorPosition(screen, {column, row}));
        // Placing the cursor may scroll the view to it: put the window back.
        ASSERT_TRUE(SetConsoleWindowInfo(screen, TRUE, &WINDOW));
    }

    // A cell by the layer's coordinates, counted from 1.
    Cell cell(std::uint32_t column, std::uint32_t row) {
        // Column 3, row 5 becomes {2, 4}, the top left of the window. Zero is not a valid
        // argument, as it would give -1.
        const COORD at{static_cast<SHORT>(column - 1), static_cast<SHORT>(row - 1)};
        // Starts as zeros, so a read that fails cannot pass for a marker cell or a blank.
        Cell result{};
        DWORD done;
        ReadConsoleOutputCharacterW(screen, &result.character, 1, at, &done);
        ReadConsoleOutputAttribute(screen, &result.attribute, 1, at, &done);
        return result;
    }

    // Both ends are included: columns 3 to 42 give the 40 characters of a full window row.
    std::wstring row_text(std::uint32_t row, std::uint32_t first, std::uint32_t last) {
        std::wstring text;
        for (std::uint32_t column = first; column <= last; ++column) {
            text.push_back(cell(column, row).character);
        }
        return text;
    }

    // In buffer coordinates counted from 0, so the layer's column 20, row 9 is expected here as
    // 19, 8.
    COORD console_cursor() {
        CONSOLE_SCREEN_BUFFER_INFO info;
        GetConsoleScreenBufferInfo(screen, &info);
        return info.dwCursorPosition;
    }

    // Every cell outside the window still as SetUp left it.
    void expect_outside_untouched() {
        for (std::uint32_t row = 1; row <= BUFFER_ROWS; ++row) {
            for (std::uint32_t column = 1; column <= BUFFER_COLUMNS; ++column) {
                // WINDOW again, counted from 1: 2..41 becomes 3..42 and 4..13 becomes 5..14. These
                // numbers have to follow any change to WINDOW.
                const bool inside = column >= 3 && column <= 42 && row >= 5 && row <= 14;
                if (inside) {
                    continue;
                }
                const Cell c = cell(column, row);
                // An ASSERT, so the scan stops at the first changed cell instead of reporting up
                // to 1400 of them.
                ASSERT_TRUE(c.character == OUTSIDE && c.attribute == OUTSIDE_ATTRIBUTE)
                    << "cell " << column << "," << row << " changed";
            }
        }
    }

    // Checks the count as well, since a record that was not queued could leave a later read
    // waiting.
    void type(const INPUT_RECORD* records, DWORD count) {
        DWORD written = 0;
        ASSERT_TRUE(WriteConsoleInputW(keyboard, records, count, &written));
        ASSERT_EQ(written, count);
    }

    HANDLE saved_output{};
    HANDLE saved_input{};
    HANDLE screen{};
    HANDLE keyboard{};
};

// The scan code stays zero, so these records identify a key by its virtual key, character and
// state alone.
INPUT_RECORD key_record(BOOL down, WORD virtual_key, WCHAR character, DWORD state = 0,
                        WORD repeat = 1) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down;
    record.Event.KeyEvent.wRepeatCount = repeat;
    record.Event.KeyEvent.wVirtualKeyCode = virtual_key;
    record.Event.KeyEvent.uChar.UnicodeChar = character;
    record.Event.KeyEvent.dwControlKeyState = state;
    return record;
}

std::string describe(Key key) {
    switch (key.kind) {
    case Key::Kind::character:
        return "character " + std::to_string(key.code);
    case Key::Kind::extended:
        return "extended " + std::to_string(key.code);
    // Leaves the switch for the shared return below; the code carries no meaning for this kind.
    case Key::Kind::end_of_input:
        break;
    }
    return "end of input";
}

TEST_F(WindowsConsole, OpenTakesTheVisibleAreaTheAttributeAndTheCursor) {
    place_cursor(10, 6);
    const platform::Console console = platform::open();
    EXPECT_TRUE(console.cells);
    EXPECT_EQ(console.window.left, 3u);
    EXPECT_EQ(console.window.top, 5u);
    EXPECT_EQ(console.window.right, 42u);
    EXPECT_EQ(console.window.bottom, 14u);
    EXPECT_EQ(console.attribute, START_ATTRIBUTE);
    // The console's 10, 6 counted from 1 is 11, 7. The window's edges shift by one in the same
    // way.
    EXPECT_EQ(console.cursor.column, 11u);
    EXPECT_EQ(console.cursor.row, 7u);
    expect_outside_untouched(); // nothing is written at set-up
}

TEST_F(WindowsConsole, CursorOutsideTheWindowIsTakenAtItsNearestCell) {
    place_cursor(50, 25);
    const platform::Console console = platform::open();
    // Counted from 1 the cursor was at 51, 26; each coordinate is limited on its own to the
    // window's last column and row.
    EXPECT_EQ(console.cursor.column, 42u);
    EXPECT_EQ(console.cursor.row, 14u);
}

TEST_F(WindowsConsole, ClearBlanksTheWindowOnlyInTheAttributeGiven) {
    platform::open();
    platform::clear(START_ATTRIBUTE);
    for (std::uint32_t row = 5; row <= 14; ++row) {
        for (std::uint32_t column = 3; column <= 42; ++column) {
            const Cell c = cell(column, row);
            ASSERT_TRUE(c.character == L' ' && c.attribute == START_ATTRIBUTE)
                << "cell " << column << "," << row;
        }
    }
    expect_outside_untouched();
}

TEST_F(WindowsConsole, PutDrawsTheByteAtTheCursorAndActsOnNothing) {
    ASSERT_EQ(GetACP(), 1252u) << "the cases are those of Windows-1252";
    // The window's top left cell. The drawing below happens one row further down, so a console
    // cursor that followed it would be noticed.
    place_cursor(2, 4);
    platform::open();
    struct Case {
        std::uint8_t byte;
        WCHAR shown;
    };
    // Bytes that a terminal would act on, such as BEL, LF and ESC, must appear as pictures. Zero
    // shows as a blank, and 0x81, undefined in this code page, as the replacement character.
    const Case cases[] = {
        {'A', L'A'},       {0xE8, L'\u00E8'}, {0x80, L'\u20AC'}, {0x81, L'\uFFFD'},
        {0x07, L'\u2022'}, {0x08, L'\u25D8'}, {0x0A, L'\u25D9'}, {0x0D, L'\u266A'},
        {0x1B, L'\u2190'}, {0x00, L' '},      {0x7F, L'\u2302'}, {0x09, L'\u25CB'},
    };
    // Twelve cases fill columns 3 to 14 of row 6, which leaves column at 15 after the loop.
    std::uint32_t column = 3;
    for (const Case& c : cases) {
        platform::set_cursor({column, 6});
        platform::put(c.byte, 0x2A);
        const Cell drawn = cell(column, 6);
        EXPECT_EQ(static_cast<unsigned>(drawn.character), static_cast<unsigned>(c.shown))
            << "byte " << int{c.byte};
        EXPECT_EQ(drawn.attribute, 0x2A);
        ++column;
    }
    // No byte moved the console's cursor or touched another cell.
    EXPECT_EQ(console_cursor().X, 2);
    EXPECT_EQ(console_cursor().Y, 4);
    // Column 15 is the first cell not drawn on, so a byte that took two cells would show here.
    EXPECT_EQ(cell(column, 6).character, OUTSIDE);
    // The cell under the console's own cursor: it would change if put drew there instead of at the
    // position given to set_cursor.
    EXPECT_EQ(cell(3, 5).character, OUTSIDE);
    expect_outside_untouched();
}

TEST_F(WindowsConsole, ScrollMovesTheWindowUpOneRowAndBlanksTheBottom) {
    platform::open();
    // Each row of the window holds its own letter.
    for (std::uint32_t row = 5; row <= 14; ++row) {
        for (std::uint32_t column = 3; column <= 42; ++column) {
            platform::set_cursor({column, row});
            // Row 5 gets 'a' in 0x30 and row 14 gets 'j' in 0x39, so characters and attributes can
            // both be traced after the scroll.
            platform::put(static_cast<std::uint8_t>('a' + row - 5), 0x30 + row - 5);
        }
    }
    platform::scroll_up(START_ATTRIBUTE);
    for (std::uint32_t row = 5; row <= 13; ++row) {
        const Cell c = cell(20, row);
        // Row 5 must now hold 'b' in 0x31, which was in row 6, and row 13 the 'j' in 0x39 from row
        // 14.
        EXPECT_EQ(c.character, L'a' + (row - 4)) << "row " << row;
        EXPECT_EQ(c.attribute, 0x30 + row - 4) << "row " << row;
        EXPECT_EQ(row_text(row, 3, 42), std::wstring(40, L'a' + (row - 4)));
    }
    EXPECT_EQ(row_text(14, 3, 42), std::wstring(40, L' '));
    EXPECT_EQ(cell(3, 14).attribute, START_ATTRIBUTE);
    EXPECT_EQ(cell(42, 14).attribute, START_ATTRIBUTE);
    expect_outside_untouched();
}

TEST_F(WindowsConsole, FlushShowsTheCursorWhereItWasLastPut) {
    platform::open();
    platform::set_cursor({20, 9});
    // Setting the position alone need not move the console's cursor; the test of put relies on it
    // staying still until a flush.
    EXPECT_TRUE(platform::flush());
    EXPECT_EQ(console_cursor().X, 19);
    EXPECT_EQ(console_cursor().Y, 8);
}

// A console write that fails (here: on a handle closed under the program)
// is answered by the flush that ends its operation, and the layer leaves
// 101 for the next check.
TEST_F(WindowsConsole, ACellWriteThatFailsIsAnsweredByTheFlush) {
    console::setup();
    set_io_error(0);
    // A write that succeeds first, so the error found later can only come from the closed handle.
    write_line("a");
    EXPECT_EQ(pending_io_error(), 0);
    CloseHandle(screen);
    // Keeps TearDown from closing the same handle value a second time, when it might already name
    // something else.
    screen = nullptr;
    platform::put('b', START_ATTRIBUTE);
    EXPECT_FALSE(platform::flush());
    write_line("c");
    EXPECT_EQ(pending_io_error(), ERROR_WRITE_FAILED);
    // Leaves no pending error for a later test in the same process.
    set_io_error(0);
}

TEST_F(WindowsConsole, TheLayerWritesWrapsAndScrollsInsideTheWindow) {
    console::setup();
    clear_screen();
    // 10 rows of 40 columns: 12 lines, the last one wider than the window.
    for (int line = 0; line < 11; ++line) {
        write_line(std::string(1, static_cast<char>('A' + line)));
    }
    // 45 characters are one full row of 40 and 5 more. With the 11 letter lines that makes 13 rows
    // in a window of 10, so three scroll away.
    write_text(std::string(45, 'z'));
    finish_write();
    EXPECT_EQ(pending_io_error(), 0);
    // A and B and C scrolled away; the wide line took two rows.
    EXPECT_EQ(row_text(5, 3, 4), L"D ");
    EXPECT_EQ(row_text(12, 3, 4), L"K ");
    EXPECT_EQ(row_text(13, 3, 42), std::wstring(40, L'z'));
    EXPECT_EQ(row_text(14, 3, 8), L"zzzzz ");
    EXPECT_EQ(cell(3, 14).attribute, START_ATTRIBUTE);
    // The five last characters fill columns 3 to 7, so the cursor waits at column 8, row 14, which
    // the console counts as 7, 13.
    EXPECT_EQ(console_cursor().X, 7);
    EXPECT_EQ(console_cursor().Y, 13);
    expect_outside_untouched();
}

TEST_F(WindowsConsole, KeysComeFromKeyDownRecords) {
    const INPUT_RECORD records[] = {
        [] {
            INPUT_RECORD focus{};
            focus.EventType = FOCUS_EVENT;
            focus.Event.FocusEvent.bSetFocus = TRUE;
            return focus;
        }(),
        key_record(TRUE, VK_SHIFT, 0, SHIFT_PRESSED),
        key_record(TRUE, 'A', L'a'),
        key_record(FALSE, 'A', L'a'),
        [] {
            INPUT_RECORD mouse{};
            mouse.EventType = MOUSE_EVENT;
            mouse.Event.MouseEvent.dwEventFlags = MOUSE_MOVED;
            return mouse;
        }(),
        key_record(TRUE, VK_ESCAPE, 0),
        key_record(TRUE, VK_HOME, 0, ENHANCED_KEY),
        key_record(TRUE, 'B', L'b', 0, 3), // held down: three presses in one record
        key_record(TRUE, VK_DIVIDE, L'/', ENHANCED_KEY),
        key_record(TRUE, 0, L'\u00E8'),
        key_record(TRUE, VK_RETURN, L'\r'),
    };
    type(records, static_cast<DWORD>(std::size(records)));
    // F12 presses after the case: a key lost above shows as one of them
    // instead of leaving the reads waiting for ever.
    const INPUT_RECORD sentinel = key_record(TRUE, VK_F12, 0);
    // Eleven F12 presses against ten reads below, so the reads finish even if none of the records
    // gives a key.
    for (std::size_t i = 0; i < std::size(records); ++i) {
        type(&sentinel, 1);
    }
    // Opened with the records already queued, so the test also shows that opening keeps keys typed
    // ahead.
    platform::open();
    const auto character = [](int code) {
        return describe({Key::Kind::character, std::uint8_t(code)});
    };
    const auto extended = [](int code) {
        return describe({Key::Kind::extended, std::uint8_t(code)});
    };
    // The focus, Shift, key release and mouse records give nothing. F12 straight after Enter shows
    // that no extra key came from the records.
    const std::string expected[] = {
        character('a'),
        character(key_code::ESC),
        extended(extended_key_code::HOME),
        character('b'),
        character('b'),
        character('b'),
        extended(extended_key_code::KEYPAD_SLASH),
        character(232), // è
        character(key_code::ENTER),
        extended(extended_key_code::F12),
    };
    for (const std::string& want : expected) {
        EXPECT_EQ(describe(platform::next_key()), want);
    }
}

TEST_F(WindowsConsole, KeyWaitSleepsUntilAKeyComes) {
    platform::open();
    // Time used by all threads of the process, kernel and user together. FILETIME counts units of
    // 100 ns, so dividing by 10 gives microseconds.
    const auto processor_time = [] {
        FILETIME created, ended, kernel, user;
        GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
        const auto ticks = [](FILETIME t) {
            return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
        };
        return std::chrono::microseconds((ticks(kernel) + ticks(user)) / 10);
    };
    Key received{};
    const auto before = processor_time();
    // The thread writes received by reference, so it may be read only after the join.
    std::thread waiter([&] { received = platform::next_key(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    // Taken before the key is typed, so it covers the wait alone. A wait that spun would use about
    // 600 ms, far above the 150 ms limit.
    const auto used = processor_time() - before;
    const INPUT_RECORD press = key_record(TRUE, 'Q', L'q');
    type(&press, 1);
    waiter.join();
    EXPECT_EQ(describe(received), "character 113");
    EXPECT_LT(used, std::chrono::milliseconds(150)) << "the wait kept the processor busy";
}

// Never inlined, so that it has an address of its own in the program.
[[gnu::noinline]] void some_code() {
    asm volatile("");
}

TEST(WindowsPlace, PlacesAreTheProgramFileAddresses) {
    // The address in the image at its preferred base (0x00400000, below
    // 4 GiB), wherever the loader put the image.
    const auto code = reinterpret_cast<std::uintptr_t>(&some_code);
    const auto base = reinterpret_cast<std::uintptr_t>(&__ImageBase);
    // The offset of the function in the loaded image, added to the preferred base: an offset of
    // 0x1500 gives 0x00401500 wherever the image was loaded.
    EXPECT_EQ(platform::code_place(reinterpret_cast<const void*>(code)),
              0x00400000u + (code - base));
}

} // namespace
