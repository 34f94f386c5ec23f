// The Windows console behind the platform seam.
//
// Cells are written with the console's wide-character calls: each byte is
// turned into its character of the system's single-byte code page here,
// so the console's own code page is never touched and no byte can act on
// the console as a control. Keys come from the console's key-down records;
// the console's input mode is left as it was found.
//
// Standard input or output that is not a console (a file, a pipe) is a
// byte stream, as on the POSIX terminal: output bytes pass unchanged, and
// each input byte is one key.
#include "platform/windows/platform_windows.h"

#include <chrono>

#include "platform/key_codes.h"
#include "terminal/glyphs.h"
#include "terminal/key_input.h"
#include "terminal/write_all.h"

// Where the linker placed this program's image, and where it meant to:
// the difference is what the loader moved it by.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

using platform::Key;

constexpr UINT FALLBACK_CODE_PAGE = 1252;
constexpr platform::Window STREAM_WINDOW{1, 1, 80, 24};
constexpr std::uint8_t STREAM_ATTRIBUTE = 0x07;
constexpr WCHAR BLANK = L' ';

// A key that gives no character, by virtual key: its code in the PC
// keyboard's extended set.
struct ExtendedKey {
    WORD virtual_key;
    std::uint8_t code;
};

constexpr ExtendedKey EXTENDED_KEYS[] = {
    {VK_HOME, extended_key_code::HOME},
    {VK_UP, extended_key_code::UP},
    {VK_PRIOR, extended_key_code::PAGE_UP},
    {VK_LEFT, extended_key_code::LEFT},
    {VK_CLEAR, extended_key_code::KEYPAD_CENTRE},
    {VK_RIGHT, extended_key_code::RIGHT},
    {VK_END, extended_key_code::END},
    {VK_DOWN, extended_key_code::DOWN},
    {VK_NEXT, extended_key_code::PAGE_DOWN},
    {VK_INSERT, extended_key_code::INSERT},
    {VK_DELETE, extended_key_code::DEL},
    {VK_F1, extended_key_code::F1},
    {VK_F2, extended_key_code::F1 + 1},
    {VK_F3, extended_key_code::F1 + 2},
    {VK_F4, extended_key_code::F1 + 3},
    {VK_F5, extended_key_code::F1 + 4},
    {VK_F6, extended_key_code::F6},
    {VK_F7, extended_key_code::F6 + 1},
    {VK_F8, extended_key_code::F6 + 2},
    {VK_F9, extended_key_code::F6 + 3},
    {VK_F10, extended_key_code::F6 + 4},
    {VK_F11, extended_key_code::F11},
    {VK_F12, extended_key_code::F12},
};

// Keys that only modify others: pressed alone they are no key.
constexpr WORD MODIFIER_KEYS[] = {
    VK_SHIFT,  VK_CONTROL, VK_MENU,     VK_CAPITAL,  VK_NUMLOCK, VK_SCROLL,
    VK_LSHIFT, VK_RSHIFT,  VK_LCONTROL, VK_RCONTROL, VK_LMENU,   VK_RMENU,
};

constexpr DWORD CTRL_PRESSED = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;
constexpr DWORD ALT_PRESSED = LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED;

Key character_key(std::uint8_t code) {
    return {Key::Kind::character, code};
}
Key extended_key(std::uint8_t code) {
    return {Key::Kind::extended, code};
}

bool is_modifier(WORD virtual_key) {
    for (const WORD modifier : MODIFIER_KEYS) {
        if (modifier == virtual_key) {
            return true;
        }
    }
    return false;
}

std::optional<std::uint8_t> extended_code(WORD virtual_key) {
    for (const ExtendedKey& key : EXTENDED_KEYS) {
        if (key.virtual_key == virtual_key) {
            return key.code;
        }
    }
    return std::nullopt;
}

bool any_alt(DWORD control_state) {
    return (control_state & ALT_PRESSED) != 0;
}

// The digits of the keypad, with Num Lock on or off; with Alt held they
// spell a character code, which arrives with the release of Alt.
bool is_keypad_digit(const KEY_EVENT_RECORD& event) {
    const WORD key = event.wVirtualKeyCode;
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) {
        return true;
    }
    if ((event.dwControlKeyState & ENHANCED_KEY) != 0) {
        return false; // the cursor block, not the keypad
    }
    switch (key) {
    case VK_INSERT:
    case VK_END:
    case VK_DOWN:
    case VK_NEXT:
    case VK_LEFT:
    case VK_CLEAR:
    case VK_RIGHT:
    case VK_HOME:
    case VK_UP:
    case VK_PRIOR:
        return true;
    default:
        return false;
    }
}

bool is_single_byte(UINT code_page) {
    CPINFO info;
    return GetCPInfo(code_page, &info) && info.MaxCharSize == 1;
}

// The byte of a typed character in the code page; none when the code page
// has no such character (no best-fit stand-in is taken).
std::optional<std::uint8_t> code_page_byte(WCHAR character, UINT code_page) {
    char bytes[4];
    BOOL used_default = FALSE;
    const int count = WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, &character, 1, bytes,
                                          sizeof bytes, nullptr, &used_default);
    if (count != 1 || used_default) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(bytes[0]);
}

// Ctrl with a letter, not AltGr (which the console reports as Ctrl+Alt).
bool ctrl_alone(DWORD control_state) {
    return (control_state & CTRL_PRESSED) != 0 && !any_alt(control_state);
}

std::optional<std::uint8_t> ctrl_letter(WORD virtual_key) {
    switch (virtual_key) {
    case 'S':
        return key_code::CTRL_S;
    case 'Y':
        return key_code::CTRL_Y;
    case 'Z':
        return key_code::CTRL_Z;
    default:
        return std::nullopt;
    }
}

bool is_control_character(WCHAR character) {
    return character < 0x20 || (character >= 0x7F && character <= 0x9F);
}

bool is_control_byte(std::uint8_t byte) {
    return byte < 0x20 || byte == 0x7F;
}

// A glyph that fits one UTF-16 unit, as one console cell holds.
WCHAR cell_unit(char32_t glyph) {
    return glyph <= 0xFFFF ? static_cast<WCHAR>(glyph) : static_cast<WCHAR>(glyphs::SUBSTITUTE);
}

WCHAR cell_character(std::uint8_t byte, UINT code_page) {
    if (is_control_byte(byte)) {
        return cell_unit(glyphs::byte_glyph(byte));
    }
    const char narrow = static_cast<char>(byte);
    WCHAR wide[2];
    const int count = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, &narrow, 1, wide, 2);
    if (count != 1 || is_control_character(wide[0])) {
        return cell_unit(glyphs::SUBSTITUTE);
    }
    return wide[0];
}

// The whole state of the platform.
struct WindowsConsole {
    // What the process was given at start-up.
    HANDLE input_handle;
    HANDLE output_handle;
    bool input_is_console;
    bool output_is_console;
    UINT code_page;
    windows_console::CellCharacters shown_as;

    // The console's window in its own 0-based coordinates.
    SMALL_RECT window_rect;
    COORD put_position; // the cell the next put goes to

    // A key held down arrives as one record with a repeat count.
    Key repeated_key;
    WORD repeats_left;

    // Byte-stream output, collected and written once per operation.
    char stream_output[256];
    DWORD stream_count;

    // A write of the current operation failed: the console's cell calls
    // or WriteFile (a full disk, a closed pipe or handle).
    bool output_failed;

    // Byte-stream input.
    key_input::KeyInput stream_keys;
};

WindowsConsole host{};

COORD console_coord(platform::Position position) {
    return {static_cast<SHORT>(position.column - 1), static_cast<SHORT>(position.row - 1)};
}

std::uint32_t clamp(std::uint32_t value, std::uint32_t low, std::uint32_t high) {
    return value < low ? low : (value > high ? high : value);
}

platform::Console console_of(const CONSOLE_SCREEN_BUFFER_INFO& info) {
    host.window_rect = info.srWindow;
    const platform::Window window{
        static_cast<std::uint32_t>(info.srWindow.Left) + 1,
        static_cast<std::uint32_t>(info.srWindow.Top) + 1,
        static_cast<std::uint32_t>(info.srWindow.Right) + 1,
        static_cast<std::uint32_t>(info.srWindow.Bottom) + 1,
    };
    // The cursor may stand outside the visible area (the user scrolled
    // back): the layer works inside its window only.
    const platform::Position cursor{
        clamp(static_cast<std::uint32_t>(info.dwCursorPosition.X) + 1, window.left, window.right),
        clamp(static_cast<std::uint32_t>(info.dwCursorPosition.Y) + 1, window.top, window.bottom),
    };
    host.put_position = console_coord(cursor);
    // The layer's attribute is the colour byte; the higher bits are grid
    // lines and the like, which are not carried over.
    const auto attribute = static_cast<std::uint8_t>(info.wAttributes & 0xFF);
    return {window, cursor, attribute, true};
}

// A part of the bytes to the handle; a write that takes nothing has failed.
bool write_everything(HANDLE handle, const char* bytes, std::size_t count) {
    return write_all(bytes, count, [handle](const char* part, std::size_t left) -> long {
        DWORD written = 0;
        if (!WriteFile(handle, part, static_cast<DWORD>(left), &written, nullptr) || written == 0) {
            return -1;
        }
        return static_cast<long>(written);
    });
}

// Keeps a failed write for flush to answer.
void note_written(bool written) {
    if (!written) {
        host.output_failed = true;
    }
}

void send_stream_output() {
    note_written(write_everything(host.output_handle, host.stream_output, host.stream_count));
    host.stream_count = 0;
}

void fill_row(SHORT row, std::uint8_t attribute) {
    const COORD start{host.window_rect.Left, row};
    const auto width = static_cast<DWORD>(host.window_rect.Right - host.window_rect.Left + 1);
    DWORD done;
    note_written(FillConsoleOutputCharacterW(host.output_handle, BLANK, width, start, &done) &&
                 FillConsoleOutputAttribute(host.output_handle, attribute, width, start, &done));
}

// One record from the console; the wait sleeps until the console has one.
INPUT_RECORD next_record() {
    for (;;) {
        WaitForSingleObject(host.input_handle, INFINITE);
        INPUT_RECORD record;
        DWORD count = 0;
        if (ReadConsoleInputW(host.input_handle, &record, 1, &count) && count == 1) {
            return record;
        }
        // A console that fails to read has gone; do not spin on it.
        Sleep(1);
    }
}

Key next_console_key() {
    if (host.repeats_left > 0) {
        --host.repeats_left;
        return host.repeated_key;
    }
    for (;;) {
        const INPUT_RECORD record = next_record();
        if (record.EventType != KEY_EVENT) {
            continue; // mouse, focus, window size, menu
        }
        const KEY_EVENT_RECORD& event = record.Event.KeyEvent;
        if (const auto key = windows_console::key_of_event(event, host.code_page)) {
            if (event.bKeyDown && event.wRepeatCount > 1) {
                host.repeated_key = *key;
                host.repeats_left = event.wRepeatCount - 1;
            }
            return *key;
        }
    }
}

key_input::Moment now() {
    return std::chrono::milliseconds{GetTickCount64()};
}

// A stream has no escape sequences, so the read never has a timeout to keep.
key_input::Arrival read_stream_input(std::uint8_t* buffer, std::size_t capacity,
                                     std::chrono::milliseconds) {
    DWORD count = 0;
    if (!ReadFile(host.input_handle, buffer, static_cast<DWORD>(capacity), &count, nullptr) ||
        count == 0) {
        return {0, true, {}}; // end of file, a closed pipe, or no input at all
    }
    return {count, false, now()};
}

constexpr key_input::Source STREAM_SOURCE{read_stream_input, now};

void reset_input_state() {
    host.repeats_left = 0;
    host.stream_keys = key_input::from_stream();
}

} // namespace

namespace windows_console {

UINT single_byte_code_page() {
    const UINT system = GetACP();
    return is_single_byte(system) ? system : FALLBACK_CODE_PAGE;
}

CellCharacters cell_characters(UINT code_page) {
    CellCharacters table;
    for (int byte = 0; byte < 256; ++byte) {
        table.of_byte[byte] = cell_character(static_cast<std::uint8_t>(byte), code_page);
    }
    return table;
}

std::optional<Key> key_of_event(const KEY_EVENT_RECORD& event, UINT code_page) {
    const WORD virtual_key = event.wVirtualKeyCode;
    const WCHAR character = event.uChar.UnicodeChar;
    if (!event.bKeyDown) {
        // A character typed as its code on the keypad with Alt held comes
        // with the release of Alt.
        if (virtual_key == VK_MENU && character != 0) {
            if (const auto byte = code_page_byte(character, code_page)) {
                return character_key(*byte);
            }
        }
        return std::nullopt;
    }
    if (is_modifier(virtual_key) || (any_alt(event.dwControlKeyState) && is_keypad_digit(event))) {
        return std::nullopt;
    }
    // These by their virtual key: some consoles give Esc no character, and
    // Ctrl changes the characters of Enter and Backspace.
    switch (virtual_key) {
    case VK_RETURN:
        return character_key(key_code::ENTER);
    case VK_BACK:
        return character_key(key_code::BACKSPACE);
    case VK_ESCAPE:
        return character_key(key_code::ESC);
    case VK_DIVIDE:
        if ((event.dwControlKeyState & ENHANCED_KEY) != 0) {
            return extended_key(extended_key_code::KEYPAD_SLASH);
        }
        break;
    default:
        break;
    }
    if (ctrl_alone(event.dwControlKeyState)) {
        if (const auto code = ctrl_letter(virtual_key)) {
            return character_key(*code);
        }
    }
    if (character != 0) {
        if (const auto byte = code_page_byte(character, code_page)) {
            return character_key(*byte);
        }
        return std::nullopt;
    }
    if (const auto code = extended_code(virtual_key)) {
        return extended_key(*code);
    }
    // Any other key without a character (Ctrl+2, the Windows keys...):
    // extended, by its scan code, which the line editor passes over.
    if (event.wVirtualScanCode != 0 && event.wVirtualScanCode < 256) {
        return extended_key(static_cast<std::uint8_t>(event.wVirtualScanCode));
    }
    return std::nullopt;
}

} // namespace windows_console

namespace platform {

Console open() {
    host.input_handle = GetStdHandle(STD_INPUT_HANDLE);
    host.output_handle = GetStdHandle(STD_OUTPUT_HANDLE);
    host.code_page = windows_console::single_byte_code_page();
    host.shown_as = windows_console::cell_characters(host.code_page);
    host.stream_count = 0;
    host.output_failed = false;
    reset_input_state();

    DWORD mode;
    host.input_is_console = GetConsoleMode(host.input_handle, &mode) != 0;
    if (host.input_is_console) {
        // Some consoles deliver no input until it has been looked at once.
        INPUT_RECORD record;
        DWORD count;
        PeekConsoleInputW(host.input_handle, &record, 1, &count);
    }

    CONSOLE_SCREEN_BUFFER_INFO info;
    host.output_is_console = GetConsoleScreenBufferInfo(host.output_handle, &info) != 0;
    if (!host.output_is_console) {
        return {STREAM_WINDOW, {STREAM_WINDOW.left, STREAM_WINDOW.top}, STREAM_ATTRIBUTE, false};
    }
    return console_of(info);
}

void clear(std::uint8_t attribute) {
    for (SHORT row = host.window_rect.Top; row <= host.window_rect.Bottom; ++row) {
        fill_row(row, attribute);
    }
}

void set_cursor(Position cursor) {
    host.put_position = console_coord(cursor);
}

void put(std::uint8_t byte, std::uint8_t attribute) {
    const WORD cell_attribute = attribute;
    DWORD done;
    note_written(WriteConsoleOutputCharacterW(host.output_handle, &host.shown_as.of_byte[byte], 1,
                                              host.put_position, &done) &&
                 WriteConsoleOutputAttribute(host.output_handle, &cell_attribute, 1,
                                             host.put_position, &done));
}

void scroll_up(std::uint8_t attribute) {
    if (host.window_rect.Bottom > host.window_rect.Top) {
        // The rows below the top one move up one row; the clip keeps
        // everything outside the window still, and the row they leave
        // behind at the bottom is filled with blanks.
        const SMALL_RECT moved{host.window_rect.Left, static_cast<SHORT>(host.window_rect.Top + 1),
                               host.window_rect.Right, host.window_rect.Bottom};
        const COORD destination{host.window_rect.Left, host.window_rect.Top};
        CHAR_INFO fill;
        fill.Char.UnicodeChar = BLANK;
        fill.Attributes = attribute;
        note_written(ScrollConsoleScreenBufferW(host.output_handle, &moved, &host.window_rect,
                                                destination, &fill));
    } else {
        fill_row(host.window_rect.Top, attribute);
    }
}

void pass_byte(std::uint8_t byte) {
    if (host.stream_count == sizeof host.stream_output) {
        send_stream_output();
    }
    host.stream_output[host.stream_count++] = static_cast<char>(byte);
}

bool flush() {
    if (host.output_is_console) {
        note_written(SetConsoleCursorPosition(host.output_handle, host.put_position));
    } else if (host.stream_count > 0) {
        send_stream_output();
    }
    const bool written = !host.output_failed;
    host.output_failed = false;
    return written;
}

Key next_key() {
    return host.input_is_console ? next_console_key()
                                 : key_input::next_key(host.stream_keys, STREAM_SOURCE);
}

bool write_stdout(const char* bytes, std::size_t count) {
    if (host.stream_count > 0) {
        send_stream_output();
    }
    return write_everything(host.output_handle, bytes, count);
}

std::uint32_t code_place(const void* address) {
    // The address as the linker laid it out, whatever base the loader chose.
    const auto offset =
        reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(&__ImageBase);
    return static_cast<std::uint32_t>(QV_IMAGE_BASE + offset);
}

void exit_process(int status) {
    if (host.stream_count > 0) {
        send_stream_output();
    }
    ExitProcess(static_cast<UINT>(status));
}

} // namespace platform
