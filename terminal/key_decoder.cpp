#include "terminal/key_decoder.h"

#include "platform/key_codes.h"
#include "terminal/glyphs.h"

namespace key_decoder {

namespace {

using Kind = platform::Key::Kind;
using State = TerminalDecoder::State;

constexpr std::uint8_t NUL = 0x00;
constexpr std::uint8_t BS = 0x08;
constexpr std::uint8_t LF = 0x0A;
constexpr std::uint8_t CR = 0x0D;
constexpr std::uint8_t ESC = 0x1B;
constexpr std::uint8_t DEL = 0x7F;

constexpr std::uint32_t PARAMETER_CAP = 9999999; // above every code point

// xterm's modifyOtherKeys: ESC [ 27 ; modifiers ; code ~.
constexpr std::uint32_t MODIFIED_KEY = 27;
// The modifiers parameter is 1 plus the bits of the keys held.
constexpr std::uint32_t SHIFT_BIT = 1;
constexpr std::uint32_t CTRL_BIT = 4;
constexpr std::uint32_t KEY_RELEASE = 3;
// The characters the CSI u form sends for the keypad's keys (kitty's),
// from its 0 to its =.
constexpr std::uint32_t KEYPAD_FIRST = 57399;
constexpr std::uint32_t KEYPAD_LAST = 57415;

constexpr platform::Key character(std::uint8_t code) {
    return {Kind::character, code};
}
constexpr platform::Key extended(std::uint8_t code) {
    return {Kind::extended, code};
}

// A key, or none for a sequence the console has no key for.
using MaybeKey = std::optional<platform::Key>;
constexpr MaybeKey none = std::nullopt;

void add(Keys& keys, platform::Key key) {
    keys.key[keys.count++] = key;
}

void add(Keys& keys, MaybeKey maybe) {
    if (maybe) {
        add(keys, *maybe);
    }
}

bool is_parameter_byte(std::uint8_t byte) {
    return byte >= 0x30 && byte <= 0x3F;
}
bool is_intermediate_byte(std::uint8_t byte) {
    return byte >= 0x20 && byte <= 0x2F;
}
bool is_final_byte(std::uint8_t byte) {
    return byte >= 0x40 && byte <= 0x7E;
}

// The cursor and editing keys that both CSI and SS3 end with a letter,
// with or without modifier parameters (ESC [ 1 ; 5 H is Ctrl+Home).
MaybeKey letter_key(std::uint8_t final) {
    switch (final) {
    case 'A':
        return extended(extended_key_code::UP);
    case 'B':
        return extended(extended_key_code::DOWN);
    case 'C':
        return extended(extended_key_code::RIGHT);
    case 'D':
        return extended(extended_key_code::LEFT);
    case 'H':
        return extended(extended_key_code::HOME);
    case 'F':
        return extended(extended_key_code::END);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
        return extended(static_cast<std::uint8_t>(extended_key_code::F1 + (final - 'P')));
    default:
        return none;
    }
}

// ESC [ n ~, the VT220 editing and function keys.
MaybeKey tilde_key(std::uint32_t number) {
    switch (number) {
    case 1:
    case 7:
        return extended(extended_key_code::HOME);
    case 2:
        return extended(extended_key_code::INSERT);
    case 3:
        return extended(extended_key_code::DEL);
    case 4:
    case 8:
        return extended(extended_key_code::END);
    case 5:
        return extended(extended_key_code::PAGE_UP);
    case 6:
        return extended(extended_key_code::PAGE_DOWN);
    case 23:
        return extended(extended_key_code::F11);
    case 24:
        return extended(extended_key_code::F12);
    default:
        break;
    }
    if (number >= 11 && number <= 15) {
        return extended(static_cast<std::uint8_t>(extended_key_code::F1 + (number - 11)));
    }
    if (number >= 17 && number <= 21) {
        return extended(static_cast<std::uint8_t>(extended_key_code::F6 + (number - 17)));
    }
    return none;
}

// What a Ctrl key gives where it gives a control code: @, the letters and
// [ \ ] ^ _ (and the same keys of the lower half, ` to ~) their code, and
// the VT220's Ctrl+Space, Ctrl+2 to Ctrl+8 and Ctrl+? theirs. Every other
// key gives its character.
MaybeKey control_key(char32_t code) {
    if (code >= '@' && code <= '~') {
        const auto control = static_cast<std::uint8_t>(code & 0x1Fu);
        return control == 0 ? extended(extended_key_code::CTRL_AT) : character(control);
    }
    switch (code) {
    case ' ':
    case '2':
        return extended(extended_key_code::CTRL_AT);
    case '3':
        return character(key_code::ESC);
    case '4':
    case '5':
    case '6':
    case '7':
        return character(static_cast<std::uint8_t>(28 + (code - '4')));
    case '8':
    case '?':
        return character(key_code::BACKSPACE);
    default:
        return none;
    }
}

MaybeKey keypad_key(char32_t code) {
    constexpr char KEYS[] = "0123456789.";
    const std::uint32_t index = code - KEYPAD_FIRST;
    if (index < 11) {
        return character(static_cast<std::uint8_t>(KEYS[index]));
    }
    switch (code - KEYPAD_FIRST) {
    case 11:
        return extended(extended_key_code::KEYPAD_SLASH);
    case 12:
        return character('*');
    case 13:
        return character('-');
    case 14:
        return character('+');
    case 15:
        return character(key_code::ENTER);
    default:
        return character('=');
    }
}

// A key sent by its character code with the modifiers held.
MaybeKey encoded_key(const TerminalDecoder& decoder, std::uint32_t code, std::uint32_t modifiers) {
    if (decoder.event == KEY_RELEASE) {
        return none;
    }
    const std::uint32_t held = modifiers > 0 ? modifiers - 1 : 0;
    if (code >= KEYPAD_FIRST && code <= KEYPAD_LAST) {
        return keypad_key(code);
    }
    if ((held & CTRL_BIT) != 0) {
        if (const MaybeKey control = control_key(code)) {
            return control;
        }
    }
    if ((held & SHIFT_BIT) != 0 && decoder.shifted != 0) {
        code = decoder.shifted; // the character Shift makes, where the terminal tells it
    } else if ((held & SHIFT_BIT) != 0 && code >= 'a' && code <= 'z') {
        code -= 'a' - 'A';
    }
    switch (code) {
    case 0:
        return extended(extended_key_code::CTRL_AT);
    case 8:
    case 0x7F:
        return character(key_code::BACKSPACE);
    default:
        break;
    }
    if (code < 0x80) {
        return character(static_cast<std::uint8_t>(code));
    }
    // Only a terminal that sends characters beyond ASCII has such keys.
    if (decoder.set->kind == character_set::Kind::ascii || (code >= 0xD800 && code <= 0xDFFF)) {
        return none;
    }
    const std::optional<std::uint8_t> byte = glyphs::windows1252_byte(code);
    return byte && *byte >= 0x80 ? MaybeKey{character(*byte)} : none;
}

MaybeKey csi_key(const TerminalDecoder& decoder, std::uint8_t final) {
    if (decoder.foreign) {
        return none;
    }
    const std::uint32_t* parameter = decoder.parameter;
    if (final == 'u') {
        return encoded_key(decoder, parameter[0], parameter[1]);
    }
    if (decoder.event == KEY_RELEASE) {
        return none;
    }
    if (final == '~' && parameter[0] == MODIFIED_KEY && decoder.parameter_index >= 2) {
        return encoded_key(decoder, parameter[2], parameter[1]);
    }
    if (final == '~') {
        return tilde_key(parameter[0]);
    }
    return letter_key(final);
}

// SS3 also carries the application keypad: its Enter, its / (an extended
// key on a PC keyboard) and the characters of its other keys.
MaybeKey ss3_key(const TerminalDecoder& decoder, std::uint8_t final) {
    if (decoder.foreign) {
        return none;
    }
    switch (final) {
    case 'M':
        return character(key_code::ENTER);
    case 'o':
        return extended(extended_key_code::KEYPAD_SLASH);
    case 'j':
        return character('*');
    case 'k':
        return character('+');
    case 'l':
        return character(',');
    case 'm':
        return character('-');
    case 'n':
        return character('.');
    case 'X':
        return character('=');
    default:
        break;
    }
    if (final >= 'p' && final <= 'y') {
        return character(static_cast<std::uint8_t>('0' + (final - 'p')));
    }
    return letter_key(final);
}

MaybeKey linux_f_key(std::uint8_t final) {
    if (final >= 'A' && final <= 'E') {
        return extended(static_cast<std::uint8_t>(extended_key_code::F1 + (final - 'A')));
    }
    return none;
}

void start_sequence(TerminalDecoder& decoder, State state) {
    decoder.state = state;
    for (std::uint32_t& parameter : decoder.parameter) {
        parameter = 0;
    }
    decoder.parameter_index = 0;
    decoder.part = 0;
    decoder.collected = false;
    decoder.foreign = false;
    decoder.shifted = 0;
    decoder.event = 0;
}

// A character decoded from UTF-8 counts only if it was encoded in its
// shortest form, is no surrogate, and Windows-1252 has it.
void finish_character(const TerminalDecoder& decoder, Keys& keys) {
    constexpr char32_t SHORTEST_START[5] = {0, 0, 0x80, 0x800, 0x10000};
    const char32_t code_point = decoder.code_point;
    const bool well_formed = code_point >= SHORTEST_START[decoder.sequence_length] &&
                             code_point <= 0x10FFFF &&
                             !(code_point >= 0xD800 && code_point <= 0xDFFF);
    if (!well_formed) {
        return;
    }
    const std::optional<std::uint8_t> byte = glyphs::windows1252_byte(code_point);
    if (byte) {
        add(keys, character(*byte));
    }
}

void start_character(TerminalDecoder& decoder, std::uint8_t length, char32_t payload) {
    decoder.sequence_length = length;
    decoder.continuations_due = static_cast<std::uint8_t>(length - 1);
    decoder.code_point = payload;
}

// A byte of 0x80 or above in UTF-8: a lead byte starts a character (and
// drops one left unfinished), a continuation byte goes on with it; bytes
// that can stand nowhere are dropped.
void utf8_byte(TerminalDecoder& decoder, std::uint8_t byte, Keys& keys) {
    if (byte < 0xC0) {
        if (decoder.continuations_due == 0) {
            return;
        }
        decoder.code_point = (decoder.code_point << 6) | (byte & 0x3Fu);
        if (--decoder.continuations_due == 0) {
            finish_character(decoder, keys);
        }
        return;
    }
    decoder.continuations_due = 0;
    if (byte >= 0xC2 && byte <= 0xDF) {
        start_character(decoder, 2, byte & 0x1Fu);
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        start_character(decoder, 3, byte & 0x0Fu);
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        start_character(decoder, 4, byte & 0x07u);
    }
}

void ground_byte(TerminalDecoder& decoder, std::uint8_t byte, Keys& keys) {
    if (byte >= 0x80) {
        if (decoder.set->kind == character_set::Kind::utf8) {
            utf8_byte(decoder, byte, keys);
        } else if (decoder.set->kind == character_set::Kind::single_byte) {
            const std::uint8_t stored = decoder.set->typed[byte - character_set::HIGH_START];
            if (stored != character_set::NO_BYTE) {
                add(keys, character(stored));
            }
        }
        return;
    }
    decoder.continuations_due = 0; // a character left unfinished is dropped
    switch (byte) {
    case ESC:
        decoder.state = State::escape;
        break;
    case NUL:
        add(keys, extended(extended_key_code::CTRL_AT));
        break;
    case BS:
    case DEL:
        add(keys, character(key_code::BACKSPACE));
        break;
    case LF:
        // Enter typed ahead, before the terminal was taken, arrives as LF
        // (the driver turned its CR into one); so does Ctrl+J.
        add(keys, character(key_code::ENTER));
        break;
    default:
        add(keys, character(byte));
        break;
    }
}

void escape_byte(TerminalDecoder& decoder, std::uint8_t byte, Keys& keys) {
    switch (byte) {
    case '[':
        start_sequence(decoder, State::csi);
        break;
    case 'O':
        start_sequence(decoder, State::ss3);
        break;
    case ESC:
        break; // Alt+Esc, or the Alt prefix of a sequence (ESC ESC [ A)
    default:
        // Alt with a key: the key as typed.
        decoder.state = State::ground;
        ground_byte(decoder, byte, keys);
        break;
    }
}

// Where a digit of the current parameter's part goes, if it is kept.
std::uint32_t* kept_number(TerminalDecoder& decoder) {
    if (decoder.parameter_index >= CSI_PARAMETERS) {
        return nullptr;
    }
    if (decoder.part == 0) {
        return &decoder.parameter[decoder.parameter_index];
    }
    if (decoder.part == 1 && decoder.parameter_index == 0) {
        return &decoder.shifted;
    }
    if (decoder.part == 1 && decoder.parameter_index == 1) {
        return &decoder.event;
    }
    return nullptr;
}

void parameter_byte(TerminalDecoder& decoder, std::uint8_t byte) {
    decoder.collected = true;
    if (byte >= '0' && byte <= '9') {
        if (std::uint32_t* number = kept_number(decoder)) {
            const std::uint32_t grown = *number * 10 + (byte - '0');
            *number = grown > PARAMETER_CAP ? PARAMETER_CAP : grown;
        }
    } else if (byte == ';') {
        if (decoder.parameter_index < CSI_PARAMETERS) {
            ++decoder.parameter_index;
        }
        decoder.part = 0;
    } else if (byte == ':') {
        if (decoder.part < 2) {
            ++decoder.part;
        }
    } else {
        decoder.foreign = true; // a private marker: < = > ?
    }
}

// A byte inside CSI or SS3. A byte that cannot belong to a sequence (a
// control, DEL or a byte of 0x80 or above) breaks it off and counts anew.
void sequence_byte(TerminalDecoder& decoder, std::uint8_t byte, Keys& keys) {
    const State state = decoder.state;
    if (is_parameter_byte(byte) && state != State::linux_f_key) {
        parameter_byte(decoder, byte);
        return;
    }
    if (is_intermediate_byte(byte) || is_parameter_byte(byte)) {
        decoder.foreign = true;
        return;
    }
    decoder.state = State::ground;
    if (!is_final_byte(byte)) {
        ground_byte(decoder, byte, keys);
        return;
    }
    const bool nothing_collected = !decoder.collected && !decoder.foreign;
    if (state == State::csi && byte == '[' && nothing_collected) {
        start_sequence(decoder, State::linux_f_key);
    } else if (state == State::csi) {
        add(keys, csi_key(decoder, byte));
    } else if (state == State::ss3) {
        add(keys, ss3_key(decoder, byte));
    } else if (!decoder.foreign) {
        add(keys, linux_f_key(byte));
    }
}

void end_by_timeout(TerminalDecoder& decoder, Keys& keys) {
    if (decoder.state == State::escape) {
        add(keys, character(key_code::ESC));
    }
    decoder.state = State::ground; // an unfinished sequence is dropped
}

} // namespace

TerminalDecoder terminal_decoder(const character_set::CharacterSet& set) {
    TerminalDecoder decoder{};
    decoder.set = &set;
    decoder.state = State::ground;
    return decoder;
}

TerminalDecoder terminal_decoder(bool utf8) {
    return terminal_decoder(utf8 ? character_set::UTF8 : character_set::ASCII);
}

Keys terminal_byte(TerminalDecoder& decoder, std::uint8_t byte, Duration since_previous) {
    Keys keys{};
    if (decoder.state != State::ground && since_previous >= ESCAPE_TIMEOUT) {
        end_by_timeout(decoder, keys);
    }
    switch (decoder.state) {
    case State::ground:
        ground_byte(decoder, byte, keys);
        break;
    case State::escape:
        escape_byte(decoder, byte, keys);
        break;
    case State::csi:
    case State::linux_f_key:
    case State::ss3:
        sequence_byte(decoder, byte, keys);
        break;
    }
    return keys;
}

Keys terminal_pause(TerminalDecoder& decoder, Duration since_previous) {
    Keys keys{};
    if (decoder.state != State::ground && since_previous >= ESCAPE_TIMEOUT) {
        end_by_timeout(decoder, keys);
    }
    return keys;
}

bool sequence_pending(const TerminalDecoder& decoder) {
    return decoder.state != State::ground;
}

StreamDecoder stream_decoder() {
    return StreamDecoder{false};
}

void hold(KeyQueue& queue, const Keys& keys) {
    queue.keys = keys;
    queue.next = 0;
}

std::optional<platform::Key> take(KeyQueue& queue) {
    if (queue.next >= queue.keys.count) {
        return std::nullopt;
    }
    return queue.keys.key[queue.next++];
}

Keys stream_byte(StreamDecoder& decoder, std::uint8_t byte) {
    Keys keys{};
    const bool after_cr = decoder.after_cr;
    decoder.after_cr = byte == CR;
    if (byte == LF && after_cr) {
        return keys; // the LF of a CR LF: the CR was the Enter
    }
    if (byte == LF || byte == CR) {
        add(keys, character(key_code::ENTER));
    } else if (byte == NUL) {
        add(keys, extended(extended_key_code::CTRL_AT));
    } else {
        add(keys, character(byte));
    }
    return keys;
}

} // namespace key_decoder
