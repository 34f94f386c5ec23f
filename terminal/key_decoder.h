// Turns the bytes a terminal sends for key presses into the keys of the
// console layer. Pure: bytes and the time between them go in, keys come
// out; reading the terminal is the caller's business.
//
// Terminal input: typed characters arrive as UTF-8 (or single bytes on a
// terminal limited to ASCII), Enter as CR (or LF), Backspace as DEL (or
// BS), editing and function keys as escape sequences: CSI (ESC [ parameters final) and SS3 (ESC O
// final). Whole sequences are consumed; one the console has no key for is dropped with all its
// bytes. A lone ESC is the Esc key once ESCAPE_TIMEOUT passes with no further byte; the timeout
// restarts with every byte.
//
// Stream input (a file or a pipe): one byte is one key, with no escape
// decoding; LF, CR LF and a lone CR are each one Enter.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/types.h"

namespace key_decoder {

using Duration = std::chrono::steady_clock::duration;

inline constexpr std::chrono::milliseconds ESCAPE_TIMEOUT{50};

// What one step of a decoder gives: none, one or two keys, in order.
struct Keys {
    platform::Key key[2];
    int count;
};

// The keys a step gave and the platform has not handed over yet.
struct KeyQueue {
    Keys keys;
    int next;
};

// Holds the keys of one step; the queue must have been emptied by take.
void hold(KeyQueue& queue, const Keys& keys);

// The next key held, in order, or none when the queue is empty.
std::optional<platform::Key> take(KeyQueue& queue);

struct TerminalDecoder {
    enum class State : std::uint8_t {
        ground,
        escape,      // after ESC
        csi,         // after ESC [
        linux_f_key, // after ESC [ [, the Linux console's F1..F5
        ss3,         // after ESC O
    };
    bool utf8; // typed characters arrive as UTF-8; otherwise only ASCII is taken
    State state;
    // CSI and SS3: the first parameter, and whether the sequence has
    // anything no key of ours sends (a private marker, an intermediate byte).
    std::uint16_t first_parameter;
    bool past_first_parameter;
    bool foreign;
    // UTF-8: the character so far and the continuation bytes still due.
    char32_t code_point;
    std::uint8_t continuations_due;
    std::uint8_t sequence_length;
};

TerminalDecoder terminal_decoder(bool utf8);

// One byte from the terminal, arriving `since_previous` after the byte before it.
Keys terminal_byte(TerminalDecoder& decoder, std::uint8_t byte, Duration since_previous);

// No byte has come for `since_previous` since the last one: once that is
// ESCAPE_TIMEOUT or more, an ESC on its own is the Esc key and an
// unfinished sequence is dropped.
Keys terminal_pause(TerminalDecoder& decoder, Duration since_previous);

// Whether an escape sequence is unfinished, so that the caller has to
// come back with terminal_pause if no byte follows in time.
bool sequence_pending(const TerminalDecoder& decoder);

struct StreamDecoder {
    bool after_cr;
};

StreamDecoder stream_decoder();

Keys stream_byte(StreamDecoder& decoder, std::uint8_t byte);

} // namespace key_decoder
