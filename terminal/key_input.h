// The key input of the platforms that read keys as bytes: a terminal (POSIX,
// the browser page) or a byte stream (a file or a pipe, on POSIX and on
// Windows). Each read's bytes are noted with the time they came, decoded
// one by one and their keys handed over one at a time; the next read is
// made only once they are all taken.
//
// Pure but for what the platform brings: its read, which blocks until
// bytes come (or, while an escape sequence is unfinished, at most for what
// is left of its timeout, so that a lone Esc becomes the Esc key), and its
// monotonic clock. Nothing here polls.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "platform/types.h"
#include "terminal/key_decoder.h"

namespace key_input {

// A moment on the platform's monotonic clock: the time since its origin.
using Moment = key_decoder::Duration;

// The timeout of a read that may wait for as long as it takes.
inline constexpr std::chrono::milliseconds WAIT_FOREVER{-1};

inline constexpr std::size_t CAPACITY = 256;

// What one read gave.
struct Arrival {
    std::size_t count; // bytes put into the buffer; 0: none came in the time allowed
    bool ended;        // the input is closed: no byte will ever come
    Moment when;       // when the bytes came
};

// The platform's side: its read and its clock.
struct Source {
    // Blocks until bytes come; at most `timeout` unless that is WAIT_FOREVER.
    // An interrupted read gives no bytes and no end.
    Arrival (*read)(std::uint8_t* buffer, std::size_t capacity, std::chrono::milliseconds timeout);
    Moment (*now)();
};

struct KeyInput {
    bool escapes; // a terminal: escape sequences are decoded; otherwise a byte stream
    key_decoder::TerminalDecoder terminal_keys;
    key_decoder::StreamDecoder stream_keys;
    key_decoder::KeyQueue decoded;
    std::uint8_t bytes[CAPACITY]; // the bytes of the last read
    std::size_t count;
    std::size_t next; // the first byte not decoded yet
    Moment arrival;   // when the bytes of the last read came
    Moment last_byte_arrival;
    bool ended;
};

// Input from a terminal that sends typed characters in the set given
// (which must outlive the input), or as UTF-8, or ASCII only.
KeyInput from_terminal(const character_set::CharacterSet& set);
KeyInput from_terminal(bool utf8);

// Input from a byte stream: one byte, one key.
KeyInput from_stream();

// The next key; once the input has ended and every key before it is
// taken, end_of_input at every call.
platform::Key next_key(KeyInput& input, const Source& source);

} // namespace key_input
