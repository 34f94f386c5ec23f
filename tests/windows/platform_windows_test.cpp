// The Windows platform without a console: the meaning of key event
// records, the character each byte is drawn as, and the byte-stream
// behaviour on pipes.
#include <gtest/gtest.h>

#include <string>

#include "platform/key_codes.h"
#include "platform/platform.h"
#include "platform/windows/platform_windows.h"

namespace {

using platform::Key;
using windows_console::key_of_event;

// Checks how key events become keys, how bytes become visible characters, and how the platform
// reads and writes pipes. The key tests are tables: each row is built into an event record,
// translated under a stated code page and compared as text with the expected key. The stream tests
// put pipes in place of the standard handles before opening the platform, then feed one pipe or
// drain the other from the same thread. Nothing runs in parallel, so input is written in full and
// closed before it is read, and output is collected only after it was sent.
constexpr UINT WESTERN = 1252;
constexpr UINT CYRILLIC = 1251;

// One row of a key table: the fields of an event and the key it should give. An empty expected
// value means that the event is passed over, and name identifies the row in a failure message.
struct KeyCase {
    const char* name;
    BOOL down;
    WORD virtual_key;
    WORD scan_code;
    WCHAR character;
    DWORD control_state;
    std::optional<Key> expected;
};

// Returns an optional so that it can stand in a table beside NO_KEY.
std::optional<Key> character(std::uint8_t code) {
    return Key{Key::Kind::character, code};
}
std::optional<Key> extended(std::uint8_t code) {
    return Key{Key::Kind::extended, code};
}
constexpr std::optional<Key> NO_KEY = std::nullopt;

// Starts from zeros and always sets a repeat count of 1, so repeated presses are not covered by
// these tables.
KEY_EVENT_RECORD event_of(const KeyCase& c) {
    KEY_EVENT_RECORD event{};
    event.bKeyDown = c.down;
    event.wRepeatCount = 1;
    event.wVirtualKeyCode = c.virtual_key;
    event.wVirtualScanCode = c.scan_code;
    event.uChar.UnicodeChar = c.character;
    event.dwControlKeyState = c.control_state;
    return event;
}

// Knows two kinds only: whatever is not extended is called a character. A caller that may meet the
// end of input has to test for it first.
std::string describe(const std::optional<Key>& key) {
    if (!key) {
        return "no key";
    }
    return (key->kind == Key::Kind::extended ? "extended " : "character ") +
           std::to_string(key->code);
}

// Uses EXPECT, so one wrong row does not hide those after it. The code page is passed in, which
// makes the results independent of the machine's own setting.
void expect_keys(const KeyCase* cases, std::size_t count, UINT code_page) {
    for (std::size_t i = 0; i < count; ++i) {
        const KeyCase& c = cases[i];
        EXPECT_EQ(describe(key_of_event(event_of(c), code_page)), describe(c.expected)) << c.name;
    }
}

constexpr DWORD LCTRL = LEFT_CTRL_PRESSED;
constexpr DWORD LALT = LEFT_ALT_PRESSED;
// Windows reports AltGr as right Alt together with left Ctrl, so the Ctrl bit alone does not prove
// that a control character was meant.
constexpr DWORD ALTGR = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED;
// Set for the separate cursor keys and for keypad Enter and slash. It is clear for the keypad's
// digit keys, whose Home and End must still give the same codes.
constexpr DWORD ENH = ENHANCED_KEY;

TEST(WindowsKeys, KeysTheLineEditorKnows) {
    // The virtual key decides where the character varies: Enter may carry CR or LF, Backspace 8 or
    // 0x7F, and Esc none at all. Ctrl+S counts even without a character, but with AltGr held the
    // character wins, so the same key gives 0xDF.
    const KeyCase cases[] = {
        {"letter", TRUE, 'A', 0x1E, L'a', 0, character('a')},
        {"digit", TRUE, '4', 0x05, L'4', 0, character('4')},
        {"Enter", TRUE, VK_RETURN, 0x1C, L'\r', 0, character(key_code::ENTER)},
        {"Ctrl+Enter gives LF, still Enter", TRUE, VK_RETURN, 0x1C, L'\n', LCTRL,
         character(key_code::ENTER)},
        {"keypad Enter", TRUE, VK_RETURN, 0x1C, L'\r', ENH, character(key_code::ENTER)},
        {"Backspace", TRUE, VK_BACK, 0x0E, L'\b', 0, character(key_code::BACKSPACE)},
        {"Ctrl+Backspace gives DEL, still Backspace", TRUE, VK_BACK, 0x0E, 0x7F, LCTRL,
         character(key_code::BACKSPACE)},
        {"Esc with no character", TRUE, VK_ESCAPE, 0x01, 0, 0, character(key_code::ESC)},
        {"Esc with its character", TRUE, VK_ESCAPE, 0x01, 0x1B, 0, character(key_code::ESC)},
        {"Tab", TRUE, VK_TAB, 0x0F, L'\t', 0, character(9)},
        {"Ctrl+S", TRUE, 'S', 0x1F, 0x13, LCTRL, character(key_code::CTRL_S)},
        {"Ctrl+S with no character", TRUE, 'S', 0x1F, 0, LCTRL, character(key_code::CTRL_S)},
        {"Ctrl+Y", TRUE, 'Y', 0x15, 0x19, RIGHT_CTRL_PRESSED, character(key_code::CTRL_Y)},
        {"Ctrl+Z", TRUE, 'Z', 0x2C, 0x1A, LCTRL, character(key_code::CTRL_Z)},
        {"AltGr+S is its character, not Ctrl+S", TRUE, 'S', 0x1F, L'\u00DF', ALTGR,
         character(0xDF)},
        {"AltGr on the Italian e grave gives [", TRUE, VK_OEM_1, 0x1A, L'[', ALTGR, character('[')},
        {"Home", TRUE, VK_HOME, 0x47, 0, ENH, extended(extended_key_code::HOME)},
        {"Left", TRUE, VK_LEFT, 0x4B, 0, ENH, extended(extended_key_code::LEFT)},
        {"Right", TRUE, VK_RIGHT, 0x4D, 0, ENH, extended(extended_key_code::RIGHT)},
        {"End", TRUE, VK_END, 0x4F, 0, ENH, extended(extended_key_code::END)},
        {"keypad 7 with Num Lock off", TRUE, VK_HOME, 0x47, 0, 0,
         extended(extended_key_code::HOME)},
        {"keypad 1 with Num Lock off", TRUE, VK_END, 0x4F, 0, 0, extended(extended_key_code::END)},
        {"keypad /", TRUE, VK_DIVIDE, 0x35, L'/', ENH, extended(extended_key_code::KEYPAD_SLASH)},
        {"keypad 4 with Num Lock on", TRUE, VK_NUMPAD4, 0x4B, L'4', NUMLOCK_ON, character('4')},
    };
    expect_keys(cases, std::size(cases), WESTERN);
}

TEST(WindowsKeys, OtherKeysWithoutCharacterAreExtended) {
    // Function keys have consecutive codes, so F5 is F1 + 4 and F10 is F1 + 9. Alt held with Down
    // on the cursor block changes nothing, unlike Alt with a keypad digit, which gives no key.
    const KeyCase cases[] = {
        {"Up", TRUE, VK_UP, 0x48, 0, ENH, extended(extended_key_code::UP)},
        {"Down", TRUE, VK_DOWN, 0x50, 0, ENH, extended(extended_key_code::DOWN)},
        {"Page Up", TRUE, VK_PRIOR, 0x49, 0, ENH, extended(extended_key_code::PAGE_UP)},
        {"Page Down", TRUE, VK_NEXT, 0x51, 0, ENH, extended(extended_key_code::PAGE_DOWN)},
        {"Insert", TRUE, VK_INSERT, 0x52, 0, ENH, extended(extended_key_code::INSERT)},
        {"Delete", TRUE, VK_DELETE, 0x53, 0, ENH, extended(extended_key_code::DEL)},
        {"F1", TRUE, VK_F1, 0x3B, 0, 0, extended(extended_key_code::F1)},
        {"F5", TRUE, VK_F5, 0x3F, 0, 0, extended(extended_key_code::F1 + 4)},
        {"F10", TRUE, VK_F10, 0x44, 0, 0, extended(extended_key_code::F1 + 9)},
        {"Ctrl+2 by its scan code", TRUE, '2', 0x03, 0, LCTRL,
         extended(extended_key_code::CTRL_AT)},
        {"Alt+Down on the cursor block", TRUE, VK_DOWN, 0x50, 0, LALT | ENH,
         extended(extended_key_code::DOWN)},
    };
    expect_keys(cases, std::size(cases), WESTERN);
}

TEST(WindowsKeys, ModifiersReleasesAndEmptyEventsArePassedOver) {
    // A release gives no key even when its record carries a character, as for the letter and Enter
    // here. The release of Alt is the exception, and only when it brings a character.
    const KeyCase cases[] = {
        {"Shift", TRUE, VK_SHIFT, 0x2A, 0, SHIFT_PRESSED, NO_KEY},
        {"Ctrl", TRUE, VK_CONTROL, 0x1D, 0, LCTRL, NO_KEY},
        {"Alt", TRUE, VK_MENU, 0x38, 0, LALT, NO_KEY},
        {"Caps Lock", TRUE, VK_CAPITAL, 0x3A, 0, CAPSLOCK_ON, NO_KEY},
        {"Num Lock", TRUE, VK_NUMLOCK, 0x45, 0, NUMLOCK_ON | ENH, NO_KEY},
        {"Scroll Lock", TRUE, VK_SCROLL, 0x46, 0, SCROLLLOCK_ON, NO_KEY},
        {"release of a letter", FALSE, 'A', 0x1E, L'a', 0, NO_KEY},
        {"release of Enter", FALSE, VK_RETURN, 0x1C, L'\r', 0, NO_KEY},
        {"release of Home", FALSE, VK_HOME, 0x47, 0, ENH, NO_KEY},
        {"release of Alt with nothing typed", FALSE, VK_MENU, 0x38, 0, 0, NO_KEY},
        {"nothing at all", TRUE, 0, 0, 0, 0, NO_KEY},
    };
    expect_keys(cases, std::size(cases), WESTERN);
}

TEST(WindowsKeys, CharactersAreTheirByteInTheCodePage) {
    // The conversion must be exact: a with macron gives no key rather than a plain a. Keypad
    // digits typed with Alt held are passed over because they only build up a code, whose
    // character arrives with the release of Alt.
    const KeyCase western[] = {
        {"e grave", TRUE, 0, 0, L'\u00E8', 0, character(0xE8)},
        {"euro sign", TRUE, 0, 0, L'\u20AC', 0, character(0x80)},
        {"a with macron has no byte (no best fit to a)", TRUE, 0, 0, L'\u0101', 0, NO_KEY},
        {"l with stroke has no byte", TRUE, 0, 0, L'\u0142', 0, NO_KEY},
        {"a Chinese character has no byte", TRUE, 0, 0, L'\u4F60', 0, NO_KEY},
        {"half of a surrogate pair", TRUE, 0, 0, 0xD83D, 0, NO_KEY},
        {"Alt code, given with the release of Alt", FALSE, VK_MENU, 0x38, L'\u00E8', 0,
         character(0xE8)},
        {"keypad digit with Alt held (Num Lock on)", TRUE, VK_NUMPAD2, 0x50, 0, LALT | NUMLOCK_ON,
         NO_KEY},
        {"keypad digit with Alt held (Num Lock off)", TRUE, VK_LEFT, 0x4B, 0, LALT, NO_KEY},
    };
    expect_keys(western, std::size(western), WESTERN);

    // Byte 0xE8 is e grave in one code page and Cyrillic i in the other, so these rows fail if the
    // code page argument is ignored.
    const KeyCase cyrillic[] = {
        {"e grave is not in Windows-1251", TRUE, 0, 0, L'\u00E8', 0, NO_KEY},
        {"Cyrillic i is 0xE8 there", TRUE, 0, 0, L'\u0438', 0, character(0xE8)},
    };
    expect_keys(cyrillic, std::size(cyrillic), CYRILLIC);
}

TEST(WindowsCells, EachByteIsOneVisibleCharacter) {
    struct Case {
        UINT code_page;
        std::uint8_t byte;
        WCHAR expected;
    };
    // Rows are grouped by code page, so the loop below builds a table only twice.
    const Case cases[] = {
        {WESTERN, 'A', L'A'},        {WESTERN, ' ', L' '},
        {WESTERN, 0xE8, L'\u00E8'},  {WESTERN, 0x80, L'\u20AC'},
        {WESTERN, 0x81, L'\uFFFD'}, // undefined in Windows-1252
        {WESTERN, 0x9D, L'\uFFFD'},  {WESTERN, 0xA0, L'\u00A0'},
        {WESTERN, 0x00, L' '},       {WESTERN, 0x07, L'\u2022'},
        {WESTERN, 0x08, L'\u25D8'},  {WESTERN, 0x09, L'\u25CB'},
        {WESTERN, 0x0A, L'\u25D9'},  {WESTERN, 0x0D, L'\u266A'},
        {WESTERN, 0x1B, L'\u2190'},  {WESTERN, 0x7F, L'\u2302'},
        {CYRILLIC, 0xE8, L'\u0438'}, {CYRILLIC, 0x98, L'\uFFFD'}, // undefined in Windows-1251
        {CYRILLIC, 0x1B, L'\u2190'}, // control pictures whatever the code page
    };
    // No row uses code page 0, so the first row always builds a table before it is looked at.
    UINT table_code_page = 0;
    windows_console::CellCharacters table{};
    for (const Case& c : cases) {
        if (c.code_page != table_code_page) {
            table = windows_console::cell_characters(c.code_page);
            table_code_page = c.code_page;
        }
        EXPECT_EQ(static_cast<unsigned>(table.of_byte[c.byte]), static_cast<unsigned>(c.expected))
            << "byte " << int{c.byte} << " in code page " << c.code_page;
    }
    for (int byte = 0; byte < 256; ++byte) {
        const WCHAR shown = windows_console::cell_characters(WESTERN).of_byte[byte];
        // Covers all 256 bytes, not just the chosen ones: none may map to a control character,
        // whether below 0x20 or in 0x7F..0x9F.
        EXPECT_FALSE(shown < 0x20 || (shown >= 0x7F && shown <= 0x9F)) << "byte " << byte;
    }
}

// Standard input and output on pipes, as when the program's input comes
// from a file and its output goes to another program.
class WindowsStreams : public ::testing::Test {
  protected:
    // Both pipes are created before either standard handle is changed, so a failed CreatePipe
    // leaves the process's own handles in place.
    void SetUp() override {
        saved_input = GetStdHandle(STD_INPUT_HANDLE);
        saved_output = GetStdHandle(STD_OUTPUT_HANDLE);
        ASSERT_TRUE(CreatePipe(&input_read, &input_write, nullptr, 0));
        // Asks for 64 KiB because the test reads only after the platform has written, and a full
        // pipe would block that write for ever. The largest output here is 256 bytes.
        ASSERT_TRUE(CreatePipe(&output_read, &output_write, nullptr, 1 << 16));
        SetStdHandle(STD_INPUT_HANDLE, input_read);
        SetStdHandle(STD_OUTPUT_HANDLE, output_write);
    }

    void TearDown() override {
        SetStdHandle(STD_INPUT_HANDLE, saved_input);
        SetStdHandle(STD_OUTPUT_HANDLE, saved_output);
        // A test that closes an end early sets it to null, which keeps it from being closed twice
        // here.
        for (HANDLE handle : {input_read, input_write, output_read, output_write}) {
            if (handle != nullptr) {
                CloseHandle(handle);
            }
        }
    }

    // Call it once per test, and with text short enough for the pipe's buffer, as nothing reads
    // while WriteFile runs.
    void feed_and_close(const std::string& bytes) {
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(input_write, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                              nullptr));
        // Closing the only write end is what lets the reader reach the end of input after the last
        // byte; otherwise it would wait for more.
        CloseHandle(input_write);
        input_write = nullptr;
    }

    // Takes the bytes out of the pipe, so a second call returns only what was written since the
    // first.
    std::string output_so_far() {
        std::string bytes;
        DWORD available = 0;
        // Looks before reading, because ReadFile on an empty pipe whose write end is still open
        // would wait.
        while (PeekNamedPipe(output_read, nullptr, 0, nullptr, &available, nullptr) &&
               available > 0) {
            char chunk[512];
            DWORD got = 0;
            ReadFile(output_read, chunk, sizeof chunk, &got, nullptr);
            // Appends by count, so zero bytes in the output are kept.
            bytes.append(chunk, got);
        }
        return bytes;
    }

    HANDLE saved_input{};
    HANDLE saved_output{};
    // The platform gets input_read and output_write; the test keeps the opposite ends to feed and
    // to observe it.
    HANDLE input_read{};
    HANDLE input_write{};
    HANDLE output_read{};
    HANDLE output_write{};
};

TEST_F(WindowsStreams, PipesAreByteStreamsNotCells) {
    EXPECT_FALSE(platform::open().cells);
}

TEST_F(WindowsStreams, EachInputByteIsOneKeyAndLineEndsAreEnter) {
    // Ten bytes give nine keys, since CR LF together count as one Enter while a lone LF or lone CR
    // is an Enter of its own.
    feed_and_close("4 \r\n\n5\rx\x1b\xe8");
    platform::open();
    const auto character_text = [](int code) { return "character " + std::to_string(code); };
    const std::string expected[] = {
        character_text('4'),
        character_text(' '),
        character_text(key_code::ENTER), // 4, blank, CR LF
        character_text(key_code::ENTER), // LF
        character_text('5'),
        character_text(key_code::ENTER), // 5, lone CR
        character_text('x'),
        character_text(key_code::ESC),
        character_text(232), // x, Esc, è
        "end of input",
        "end of input", // and it stays at the end
    };
    for (const std::string& want : expected) {
        const Key key = platform::next_key();
        // The end is tested here because describe() would call it a character.
        const std::string got = key.kind == Key::Kind::end_of_input
                                    ? "end of input"
                                    : describe(std::optional<Key>(key));
        EXPECT_EQ(got, want);
    }
}

TEST_F(WindowsStreams, OutputBytesPassUnchangedAndInOrder) {
    platform::open();
    std::string all_bytes;
    // Every byte value is sent, including LF, CR and 0x1A, so a newline translation or a stop at
    // an end-of-file character would show.
    for (int byte = 0; byte < 256; ++byte) {
        all_bytes.push_back(static_cast<char>(byte));
        platform::pass_byte(static_cast<std::uint8_t>(byte));
    }
    EXPECT_TRUE(platform::flush());
    EXPECT_EQ(output_so_far(), all_bytes);

    // Bytes still held go out before a plain write to standard output.
    platform::pass_byte('a');
    platform::pass_byte('\r');
    // No flush comes before this call, so it must send the two held bytes itself, or "report"
    // would overtake them.
    ASSERT_TRUE(platform::write_stdout("report\r\n", 8));
    // The 256 earlier bytes were already drained above, so only the new ones are expected.
    EXPECT_EQ(output_so_far(), "a\rreport\r\n");
}

// A WriteFile that fails (here: the pipe's reader has gone) is the failure
// of the operation whose bytes it carried, and of that one alone.
TEST_F(WindowsStreams, AFailedWriteIsAnsweredByTheFlushOfItsOperation) {
    platform::open();
    EXPECT_TRUE(platform::flush()) << "nothing to write, nothing failed";
    // With its only reader gone, each later write to the pipe fails at once instead of filling the
    // buffer.
    CloseHandle(output_read);
    output_read = nullptr;
    platform::pass_byte('a');
    // pass_byte itself reports nothing to the test; the failure surfaces here, and the next flush
    // succeeds because this one has used it up.
    EXPECT_FALSE(platform::flush());
    EXPECT_TRUE(platform::flush()) << "the next operation wrote nothing";
    // A direct write gives its failure as its own result, with no flush needed.
    EXPECT_FALSE(platform::write_stdout("report\r\n", 8));
}

} // namespace
