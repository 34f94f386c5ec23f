// Any bytes from a terminal, with any time between them, must give only
// keys the console layer knows: characters and the extended codes of the
// PC keyboard the decoder sends. No byte may be held back for good: once
// the escape timeout has passed nothing is pending, and the next plain
// character comes through as itself. A stream gives one key per byte, but
// for the LF of a CR LF.
//
// Input layout: a mode byte (bit 0: the terminal speaks UTF-8; bit 1: the
// input is a stream), then pairs of a timing byte and a data byte. The
// timing byte's low 6 bits are the milliseconds since the byte before; its
// bit 7 asks for a pause (the caller's wake-up with no byte) at that moment,
// before the data byte arrives.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/key_codes.h"
#include "terminal/key_decoder.h"

namespace {

using key_decoder::Keys;
using Kind = platform::Key::Kind;

[[noreturn]] void finding(const char* what) {
    std::fprintf(stderr, "finding: %s\n", what);
    std::abort();
}

// The PC extended codes a terminal key can give: Ctrl+@, keypad /, F1 to
// F10, Home, Up, Page Up, Left, Right, End, Down, Page Down, Insert,
// Delete, F11 and F12 (not the keypad's centre, which no terminal sends).
bool known_extended(std::uint8_t code) {
    using namespace extended_key_code;
    switch (code) {
    case CTRL_AT:
    case KEYPAD_SLASH:
    case HOME:
    case UP:
    case PAGE_UP:
    case LEFT:
    case RIGHT:
    case END:
    case DOWN:
    case PAGE_DOWN:
    case INSERT:
    case DEL:
    case F11:
    case F12:
        return true;
    default:
        return code >= F1 && code <= F1 + 9; // F1 to F10
    }
}

// A terminal's characters: NUL comes as Ctrl+@ and DEL as Backspace, and
// without UTF-8 only ASCII is taken.
void check_terminal_keys(const Keys& keys, bool utf8) {
    if (keys.count < 0 || keys.count > 2) {
        finding("a step gave more keys than it can hold");
    }
    for (int i = 0; i < keys.count; ++i) {
        const platform::Key key = keys.key[i];
        if (key.kind == Kind::extended) {
            if (!known_extended(key.code)) {
                finding("an extended code outside the known set");
            }
        } else if (key.kind == Kind::character) {
            if (key.code == 0 || key.code == 0x7F || (!utf8 && key.code >= 0x80)) {
                finding("a character the terminal cannot give");
            }
        } else {
            finding("a terminal key of another kind");
        }
    }
}

// After the timeout the decoder holds nothing, and a plain letter is itself.
void check_flushed(key_decoder::TerminalDecoder& decoder, bool utf8) {
    check_terminal_keys(key_decoder::terminal_pause(decoder, key_decoder::ESCAPE_TIMEOUT), utf8);
    if (key_decoder::sequence_pending(decoder)) {
        finding("a sequence is still pending after the timeout");
    }
    const Keys letter = key_decoder::terminal_byte(decoder, 'Q', key_decoder::ESCAPE_TIMEOUT);
    if (letter.count != 1 || letter.key[0].kind != Kind::character || letter.key[0].code != 'Q') {
        finding("a plain letter after the timeout did not come through as itself");
    }
}

void run_terminal(const std::uint8_t* data, std::size_t size, bool utf8) {
    key_decoder::TerminalDecoder decoder = key_decoder::terminal_decoder(utf8);
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const std::chrono::milliseconds gap{data[i] & 0x3F};
        if ((data[i] & 0x80) != 0) {
            check_terminal_keys(key_decoder::terminal_pause(decoder, gap), utf8);
            if (gap >= key_decoder::ESCAPE_TIMEOUT && key_decoder::sequence_pending(decoder)) {
                finding("a pause past the timeout left a sequence pending");
            }
        }
        check_terminal_keys(key_decoder::terminal_byte(decoder, data[i + 1], gap), utf8);
    }
    check_flushed(decoder, utf8);
}

void run_stream(const std::uint8_t* data, std::size_t size) {
    key_decoder::StreamDecoder decoder = key_decoder::stream_decoder();
    bool after_cr = false;
    for (std::size_t i = 1; i < size; i += 2) {
        const std::uint8_t byte = data[i];
        const Keys keys = key_decoder::stream_byte(decoder, byte);
        const bool line_feed_of_cr_lf = after_cr && byte == '\n';
        after_cr = byte == '\r';
        if (keys.count != (line_feed_of_cr_lf ? 0 : 1)) {
            finding("a stream byte did not give exactly one key");
        }
        if (keys.count == 0) {
            continue;
        }
        const platform::Key key = keys.key[0];
        const bool right = byte == '\r' || byte == '\n'
                               ? key.kind == Kind::character && key.code == 13
                           : byte == 0 ? key.kind == Kind::extended && key.code == 3
                                       : key.kind == Kind::character && key.code == byte;
        if (!right) {
            finding("a stream byte gave another key");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool utf8 = (data[0] & 1) != 0;
    const bool stream = (data[0] & 2) != 0;
    if (stream) {
        run_stream(data + 1, size - 1);
    } else {
        run_terminal(data + 1, size - 1, utf8);
    }
    return 0;
}
