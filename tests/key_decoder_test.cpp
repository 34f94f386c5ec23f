#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "terminal/key_decoder.h"

namespace {

using namespace std::chrono_literals;
using namespace extended_key_code;
using key_decoder::Duration;
using key_decoder::ESCAPE_TIMEOUT;
using Kind = platform::Key::Kind;

struct Expected {
    Kind kind;
    int code;
    bool operator==(const Expected&) const = default;
};

Expected ch(int code) {
    return {Kind::character, code};
}
Expected ext(int code) {
    return {Kind::extended, code};
}

std::ostream& operator<<(std::ostream& out, const Expected& key) {
    return out << (key.kind == Kind::character ? "char " : "ext ") << key.code;
}

void collect(std::vector<Expected>& keys, const key_decoder::Keys& decoded) {
    for (int i = 0; i < decoded.count; ++i) {
        keys.push_back({decoded.key[i].kind, decoded.key[i].code});
    }
}

// Feeds the bytes with `gap` before the byte at index `split` and none
// between the others, then lets the Esc timeout run out.
std::vector<Expected> decode(const std::string& bytes, std::size_t split = 0,
                             Duration gap = Duration{0}, bool utf8 = true) {
    key_decoder::TerminalDecoder decoder = key_decoder::terminal_decoder(utf8);
    std::vector<Expected> keys;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const Duration since_previous = i == split ? gap : Duration{0ms};
        collect(keys, key_decoder::terminal_byte(decoder, static_cast<std::uint8_t>(bytes[i]),
                                                 since_previous));
    }
    collect(keys, key_decoder::terminal_pause(decoder, ESCAPE_TIMEOUT));
    return keys;
}

struct Case {
    std::string bytes;
    std::vector<Expected> keys;
};

const std::vector<Case>& terminal_cases() {
    static const std::vector<Case> cases = {
        // Cursor keys, normal and application mode, plain and modified.
        {"\x1b[A", {ext(UP)}},
        {"\x1b[B", {ext(DOWN)}},
        {"\x1b[C", {ext(RIGHT)}},
        {"\x1b[D", {ext(LEFT)}},
        {"\x1bOA", {ext(UP)}},
        {"\x1bOB", {ext(DOWN)}},
        {"\x1bOC", {ext(RIGHT)}},
        {"\x1bOD", {ext(LEFT)}},
        {"\x1b[1;5D", {ext(LEFT)}},
        {"\x1b[1;2A", {ext(UP)}},
        {"\x1b\x1b[C", {ext(RIGHT)}}, // Alt as a prefix ESC
        // Home and End in all their forms.
        {"\x1b[H", {ext(HOME)}},
        {"\x1b[1~", {ext(HOME)}},
        {"\x1b[7~", {ext(HOME)}},
        {"\x1bOH", {ext(HOME)}},
        {"\x1b[1;5H", {ext(HOME)}},
        {"\x1b[F", {ext(END)}},
        {"\x1b[4~", {ext(END)}},
        {"\x1b[8~", {ext(END)}},
        {"\x1bOF", {ext(END)}},
        {"\x1b[1;5F", {ext(END)}},
        // Editing keys.
        {"\x1b[2~", {ext(INSERT)}},
        {"\x1b[3~", {ext(DEL)}},
        {"\x1b[3;5~", {ext(DEL)}},
        {"\x1b[5~", {ext(PAGE_UP)}},
        {"\x1b[6~", {ext(PAGE_DOWN)}},
        // Function keys: SS3, VT220 and the Linux console.
        {"\x1bOP", {ext(F1)}},
        {"\x1bOQ", {ext(F1 + 1)}},
        {"\x1bOR", {ext(F1 + 2)}},
        {"\x1bOS", {ext(F1 + 3)}},
        {"\x1b[1;2P", {ext(F1)}},
        {"\x1bO5S", {ext(F1 + 3)}},
        {"\x1b[11~", {ext(F1)}},
        {"\x1b[12~", {ext(F1 + 1)}},
        {"\x1b[13~", {ext(F1 + 2)}},
        {"\x1b[14~", {ext(F1 + 3)}},
        {"\x1b[15~", {ext(F1 + 4)}},
        {"\x1b[17~", {ext(F6)}},
        {"\x1b[18~", {ext(F1 + 6)}},
        {"\x1b[19~", {ext(F1 + 7)}},
        {"\x1b[20~", {ext(F1 + 8)}},
        {"\x1b[21~", {ext(F1 + 9)}},
        {"\x1b[21;2~", {ext(F1 + 9)}},
        {"\x1b[23~", {ext(F11)}},
        {"\x1b[24~", {ext(F12)}},
        {"\x1b[[A", {ext(F1)}},
        {"\x1b[[B", {ext(F1 + 1)}},
        {"\x1b[[C", {ext(F1 + 2)}},
        {"\x1b[[D", {ext(F1 + 3)}},
        {"\x1b[[E", {ext(F1 + 4)}},
        // The application keypad.
        {"\x1bOM", {ch(key_code::ENTER)}},
        {"\x1bOo", {ext(KEYPAD_SLASH)}},
        {"\x1bOp", {ch('0')}},
        {"\x1bOy", {ch('9')}},
        {"\x1bOj", {ch('*')}},
        {"\x1bOk", {ch('+')}},
        {"\x1bOm", {ch('-')}},
        {"\x1bOn", {ch('.')}},
        // Plain bytes.
        {"a7", {ch('a'), ch('7')}},
        {"\r", {ch(key_code::ENTER)}},
        {"\n", {ch(key_code::ENTER)}}, // an Enter typed before the terminal was raw, or Ctrl+J
        {"\x7f", {ch(key_code::BACKSPACE)}},
        {"\b", {ch(key_code::BACKSPACE)}},
        {"\t", {ch(9)}},
        {std::string("\x13\x19\x1a", 3),
         {ch(key_code::CTRL_S), ch(key_code::CTRL_Y), ch(key_code::CTRL_Z)}},
        {std::string("\0", 1), {ext(CTRL_AT)}}, // Ctrl+@: never a character 0
        {"\x1b", {ch(key_code::ESC)}},
        {"\x1bx", {ch('x')}}, // Alt+x
        {"\x1b\x7f", {ch(key_code::BACKSPACE)}},
        // UTF-8 in, Windows-1252 out; characters outside the set vanish.
        {"\xc3\xa9", {ch(0xE9)}},
        {"\xc2\xa0", {ch(0xA0)}},
        {"\xc3\xbf", {ch(0xFF)}},
        {"\xe2\x82\xac", {ch(0x80)}},
        {"\xc5\xb8", {ch(0x9F)}},
        {"\xe2\x80\x94", {ch(0x97)}},
        {"\xe2\x98\xba", {}},
        {"\xf0\x9f\x98\x80", {}},
        {"\xc2\x81", {}}, // U+0081: no character of the set
        {"\xef\xbf\xbd", {}},
        {"\x1b\xc3\xa9", {ch(0xE9)}},
        // Invalid UTF-8 is dropped; the byte that breaks a character counts.
        {"\x80z", {ch('z')}},
        {"\xc3z", {ch('z')}},
        {"\xc3\xc3\xa9", {ch(0xE9)}},
        {"\xc0\xafz", {ch('z')}},
        {"\xe0\x80\xaf", {}},
        {"\xed\xa0\x80", {}},
        {"\xf4\x90\x80\x80", {}},
        {"\xff\xfe", {}},
        {"\xe2\x82\x1b[D", {ext(LEFT)}},
        // C0 and C1 are never UTF-8: each breaks off a character and is dropped.
        {"\xc3\xc0z", {ch('z')}},
        {"\xc3\xc1z", {ch('z')}},
        {"\xc0\xa9z", {ch('z')}},
        // A lead byte with too few bytes after it: the character is gone,
        // and the bytes that follow it count alone.
        {"\xf0\x9f\x98z", {ch('z')}},
        {"\xf0\x9fz\xa9", {ch('z')}},
        {"\xe2\x82z\xac", {ch('z')}},
        // A whole four-byte character ends where it should; five bytes are none.
        {"\xf0\x9f\x98\x80\xc3\xa9", {ch(0xE9)}},
        {"\xf0\x9f\x98\x80\x80z", {ch('z')}},
        {"\xf8\x88\x80\x80\x80z", {ch('z')}},
        // Keys sent whole by xterm's modifyOtherKeys: ESC [ 27 ; modifiers ; code ~.
        {"\x1b[27;5;115~", {ch(key_code::CTRL_S)}},   // Ctrl+S
        {"\x1b[27;5;121~", {ch(key_code::CTRL_Y)}},   // Ctrl+Y
        {"\x1b[27;5;122~", {ch(key_code::CTRL_Z)}},   // Ctrl+Z
        {"\x1b[27;5;97~", {ch(1)}},                   // Ctrl+A: stored as its control code
        {"\x1b[27;5;93~", {ch(29)}},                  // Ctrl+]
        {"\x1b[27;5;99~", {ch(3)}},                   // Ctrl+C
        {"\x1b[27;5;92~", {ch(28)}},                  // Ctrl+\ .
        {"\x1b[27;6;83~", {ch(key_code::CTRL_S)}},    // Ctrl+Shift+S
        {"\x1b[27;5;32~", {ext(CTRL_AT)}},            // Ctrl+Space, as Ctrl+@
        {"\x1b[27;5;50~", {ext(CTRL_AT)}},            // Ctrl+2
        {"\x1b[27;5;54~", {ch(30)}},                  // Ctrl+6
        {"\x1b[27;5;63~", {ch(key_code::BACKSPACE)}}, // Ctrl+?, DEL
        {"\x1b[27;5;49~", {ch('1')}},                 // Ctrl+1 has no control code
        {"\x1b[27;5;13~", {ch(key_code::ENTER)}},
        {"\x1b[27;5;9~", {ch(9)}},
        {"\x1b[27;5;127~", {ch(key_code::BACKSPACE)}},
        {"\x1b[27;5;27~", {ch(key_code::ESC)}},
        {"\x1b[27;3;120~", {ch('x')}}, // Alt+x
        {"\x1b[27;2;65~", {ch('A')}},
        {"\x1b[27;2;33~", {ch('!')}},
        {"\x1b[27;5;233~", {ch(0xE9)}},
        {"\x1b[27;1;8364~", {ch(0x80)}},
        {"\x1b[27;5;9786~x", {ch('x')}},  // a character the set lacks
        {"\x1b[27;5;55296~x", {ch('x')}}, // a surrogate is no character
        {"\x1b[27~x", {ch('x')}},
        {"\x1b[27;5~x", {ch('x')}},
        // The CSI u form: ESC [ code ; modifiers u, with kitty's parts.
        {"\x1b[115;5u", {ch(key_code::CTRL_S)}},
        {"\x1b[121;5u", {ch(key_code::CTRL_Y)}},
        {"\x1b[99;5u", {ch(3)}},
        {"\x1b[97;5u", {ch(1)}},
        {"\x1b[97u", {ch('a')}},
        {"\x1b[97;2u", {ch('A')}},
        {"\x1b[49:33;2u", {ch('!')}}, // the shifted character, where it is told
        {"\x1b[27u", {ch(key_code::ESC)}},
        {"\x1b[13u", {ch(key_code::ENTER)}},
        {"\x1b[13;2u", {ch(key_code::ENTER)}},
        {"\x1b[9u", {ch(9)}},
        {"\x1b[127u", {ch(key_code::BACKSPACE)}},
        {"\x1b[8;5u", {ch(key_code::BACKSPACE)}},
        {"\x1b[115;5:1u", {ch(key_code::CTRL_S)}}, // a press
        {"\x1b[115;5:2u", {ch(key_code::CTRL_S)}}, // a repeat
        {"\x1b[115;5:3ux", {ch('x')}},             // a release gives no key
        {"\x1b[3;1:3~x", {ch('x')}},
        {"\x1b[1;1:3Dx", {ch('x')}},
        {"\x1b[233u", {ch(0xE9)}},
        {"\x1b[57399u", {ch('0')}}, // the keypad's keys
        {"\x1b[57409u", {ch('.')}},
        {"\x1b[57410u", {ext(KEYPAD_SLASH)}},
        {"\x1b[57413u", {ch('+')}},
        {"\x1b[57414u", {ch(key_code::ENTER)}},
        {"\x1b[57441;2ux", {ch('x')}}, // Shift alone
        {"\x1b[?1ux", {ch('x')}},      // the terminal's report of its flags
        {"\x1b[99999999999u", {}},
        // Sequences with no key are dropped whole, tails included.
        {"\x1b[99~x", {ch('x')}},
        {"\x1b[?1;2cq", {ch('q')}},
        {"\x1b[<0;10;5Mz", {ch('z')}},
        {"\x1b[200~5\x1b[201~", {ch('5')}},
        {"\x1b[1 qk", {ch('k')}},
        {"\x1b[Zk", {ch('k')}},
        {"\x1bOzk", {ch('k')}},
        {"\x1b[[Zk", {ch('k')}},
        {"\x1b[99999999999999~k", {ch('k')}},
        {"\x1b[/Ax", {ch('x')}},    // an intermediate byte before the final one
        {"\x1b[10~x", {ch('x')}},   // a number between the keys' numbers
        {"\x1b[?1;2Rx", {ch('x')}}, // a private marker: a cursor report, not F3
        {"\x1b[>1Ax", {ch('x')}},   // a private marker before a letter key's final
        // A [ is a final byte too: after parameters, or after ESC O, it ends
        // a sequence with no key, and what follows is typed bytes.
        {"\x1b[1[A", {ch('A')}},
        {"\x1bO[A", {ch('A')}},
        // A byte that cannot stand in a sequence breaks it off and counts.
        {"\x1b[1\r", {ch(key_code::ENTER)}},
        {"\x1b[\x1b[A", {ext(UP)}},
        {"\x1bO\xc3\xa9", {ch(0xE9)}},
    };
    return cases;
}

std::string shown(const std::string& bytes) {
    std::string text;
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        if (value < 0x20 || value >= 0x7F) {
            constexpr char HEX[] = "0123456789abcdef";
            text += "\\x";
            text += HEX[value >> 4];
            text += HEX[value & 15];
        } else {
            text += byte;
        }
    }
    return text;
}

TEST(TerminalKeyDecoder, EverySequenceWhole) {
    for (const Case& c : terminal_cases()) {
        SCOPED_TRACE(shown(c.bytes));
        EXPECT_EQ(decode(c.bytes), c.keys);
    }
}

TEST(TerminalKeyDecoder, EverySequenceSplitAtEveryByteWithinTheTimeout) {
    for (const Case& c : terminal_cases()) {
        for (std::size_t split = 1; split < c.bytes.size(); ++split) {
            SCOPED_TRACE(shown(c.bytes) + " split at " + std::to_string(split));
            EXPECT_EQ(decode(c.bytes, split, ESCAPE_TIMEOUT - 1ms), c.keys);
        }
    }
}

TEST(TerminalKeyDecoder, EscapeTimeoutOnBothSidesOfItsThreshold) {
    struct TimedCase {
        std::string bytes;
        std::size_t split;
        Duration gap;
        std::vector<Expected> keys;
    };
    const std::vector<TimedCase> cases = {
        {"\x1b[A", 1, ESCAPE_TIMEOUT - 1ms, {ext(UP)}},
        {"\x1b[A", 1, ESCAPE_TIMEOUT, {ch(key_code::ESC), ch('['), ch('A')}},
        {"\x1bOP", 2, ESCAPE_TIMEOUT - 1ms, {ext(F1)}},
        {"\x1bOP", 2, ESCAPE_TIMEOUT, {ch('P')}}, // the unfinished SS3 is dropped
        {"\x1b[15~", 3, ESCAPE_TIMEOUT, {ch('5'), ch('~')}},
        {"\x1bx", 1, ESCAPE_TIMEOUT - 1ms, {ch('x')}},
        {"\x1bx", 1, ESCAPE_TIMEOUT, {ch(key_code::ESC), ch('x')}},
        {"\x1b\x1b", 1, ESCAPE_TIMEOUT, {ch(key_code::ESC), ch(key_code::ESC)}},
        {"\x1b\x1b", 1, ESCAPE_TIMEOUT - 1ms, {ch(key_code::ESC)}},
        {"a\x1b", 1, 1h, {ch('a'), ch(key_code::ESC)}}, // no timer outside a sequence
    };
    for (const TimedCase& c : cases) {
        SCOPED_TRACE(shown(c.bytes) + " split at " + std::to_string(c.split));
        EXPECT_EQ(decode(c.bytes, c.split, c.gap), c.keys);
    }
}

TEST(TerminalKeyDecoder, LoneEscapeWaitsForTheTimeoutThatEveryByteRestarts) {
    key_decoder::TerminalDecoder decoder = key_decoder::terminal_decoder(true);
    EXPECT_EQ(key_decoder::terminal_byte(decoder, 0x1B, 0ms).count, 0);
    EXPECT_TRUE(key_decoder::sequence_pending(decoder));
    EXPECT_EQ(key_decoder::terminal_pause(decoder, ESCAPE_TIMEOUT - 1ms).count, 0);

    // 40 ms after each byte, 80 ms in all: still one sequence.
    EXPECT_EQ(key_decoder::terminal_byte(decoder, '[', 40ms).count, 0);
    const key_decoder::Keys up = key_decoder::terminal_byte(decoder, 'A', 40ms);
    ASSERT_EQ(up.count, 1);
    EXPECT_EQ(up.key[0].kind, Kind::extended);
    EXPECT_EQ(up.key[0].code, UP);
    EXPECT_FALSE(key_decoder::sequence_pending(decoder));

    key_decoder::terminal_byte(decoder, 0x1B, 0ms);
    const key_decoder::Keys esc = key_decoder::terminal_pause(decoder, ESCAPE_TIMEOUT);
    ASSERT_EQ(esc.count, 1);
    EXPECT_EQ(esc.key[0].kind, Kind::character);
    EXPECT_EQ(esc.key[0].code, 27);
    EXPECT_FALSE(key_decoder::sequence_pending(decoder));
    EXPECT_EQ(key_decoder::terminal_pause(decoder, 1h).count, 0);
}

TEST(TerminalKeyDecoder, WithoutUtf8OnlyAsciiIsTaken) {
    EXPECT_EQ(decode("\xc3\xa9z", 0, 0ms, false), std::vector<Expected>{ch('z')});
    EXPECT_EQ(decode("\xe9\x80\xff", 0, 0ms, false), std::vector<Expected>{});
    EXPECT_EQ(decode("\x1b[D\x7f", 0, 0ms, false),
              (std::vector<Expected>{ext(LEFT), ch(key_code::BACKSPACE)}));
    EXPECT_EQ(decode("\x1b[233u\x1b[27;1;8364~\x1b[115;5u", 0, 0ms, false),
              std::vector<Expected>{ch(key_code::CTRL_S)});
}

// A single-byte set's own table: ISO-8859-15 has é where Windows-1252 has
// it (and Ã, ©), the euro sign at 0xA4 (Windows-1252's 0x80), and no
// character at 0x80.
character_set::CharacterSet latin9() {
    character_set::CharacterSet set{};
    set.kind = character_set::Kind::single_byte;
    set.typed[0xE9 - 0x80] = 0xE9;
    set.typed[0xA4 - 0x80] = 0x80;
    set.typed[0xC3 - 0x80] = 0xC3;
    set.typed[0xA9 - 0x80] = 0xA9;
    return set;
}

TEST(TerminalKeyDecoder, ASingleByteSetsBytesAreItsCharacters) {
    const character_set::CharacterSet set = latin9();
    struct SetCase {
        std::string bytes;
        std::vector<Expected> keys;
    };
    const std::vector<SetCase> cases = {
        {"\xe9", {ch(0xE9)}},
        {"\xa4", {ch(0x80)}},
        {"\x80z", {ch('z')}},               // none in the set: nothing stored
        {"\xc3\xa9", {ch(0xC3), ch(0xA9)}}, // two characters, not UTF-8
        {"\x1b\xe9", {ch(0xE9)}},           // Alt+é
        {"\x1b[27;5;115~\xe9", {ch(key_code::CTRL_S), ch(0xE9)}},
        {"\x1b[1\xe9", {ch(0xE9)}}, // breaks off a sequence and counts
    };
    for (const SetCase& c : cases) {
        for (std::size_t split = 0; split < c.bytes.size(); ++split) {
            SCOPED_TRACE(shown(c.bytes) + " split at " + std::to_string(split));
            key_decoder::TerminalDecoder decoder = key_decoder::terminal_decoder(set);
            std::vector<Expected> keys;
            for (std::size_t i = 0; i < c.bytes.size(); ++i) {
                const Duration gap = i == split ? ESCAPE_TIMEOUT - 1ms : Duration{0ms};
                collect(keys, key_decoder::terminal_byte(
                                  decoder, static_cast<std::uint8_t>(c.bytes[i]), gap));
            }
            collect(keys, key_decoder::terminal_pause(decoder, ESCAPE_TIMEOUT));
            EXPECT_EQ(keys, c.keys);
        }
    }
}

TEST(StreamKeyDecoder, OneByteOneKeyWithEveryLineEndOneEnter) {
    const std::vector<Case> cases = {
        {"12\n", {ch('1'), ch('2'), ch(key_code::ENTER)}},
        {"a\r\nb", {ch('a'), ch(key_code::ENTER), ch('b')}},
        {"a\rb", {ch('a'), ch(key_code::ENTER), ch('b')}},
        {"\r\r", {ch(key_code::ENTER), ch(key_code::ENTER)}},
        {"\n\n", {ch(key_code::ENTER), ch(key_code::ENTER)}},
        {"\r\n\n", {ch(key_code::ENTER), ch(key_code::ENTER)}},
        {"\n\r", {ch(key_code::ENTER), ch(key_code::ENTER)}},
        {"\x1b[A", {ch(key_code::ESC), ch('['), ch('A')}},
        {"\x7f\b\t", {ch(127), ch(key_code::BACKSPACE), ch(9)}},
        {"\xc3\xa9", {ch(0xC3), ch(0xA9)}},
        {std::string("\0", 1), {ext(CTRL_AT)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(shown(c.bytes));
        key_decoder::StreamDecoder decoder = key_decoder::stream_decoder();
        std::vector<Expected> keys;
        for (const char byte : c.bytes) {
            collect(keys, key_decoder::stream_byte(decoder, static_cast<std::uint8_t>(byte)));
        }
        EXPECT_EQ(keys, c.keys);
    }
}

} // namespace
