#include "terminal/key_input.h"

#include <optional>

namespace key_input {

namespace {

using key_decoder::Duration;

void decode_next_byte(KeyInput& input) {
    const std::uint8_t byte = input.bytes[input.next++];
    if (!input.escapes) {
        key_decoder::hold(input.decoded, key_decoder::stream_byte(input.stream_keys, byte));
        return;
    }
    // Bytes of one read came together: the timer runs per byte.
    const Duration since_previous = input.arrival - input.last_byte_arrival;
    input.last_byte_arrival = input.arrival;
    key_decoder::hold(input.decoded,
                      key_decoder::terminal_byte(input.terminal_keys, byte, since_previous));
}

void end_input(KeyInput& input) {
    // An Esc still waiting for its timeout was a key all the same.
    key_decoder::hold(input.decoded,
                      key_decoder::terminal_pause(input.terminal_keys, Duration::max()));
    input.ended = true;
}

void read_input(KeyInput& input, const Source& source, std::chrono::milliseconds timeout) {
    const Arrival arrival = source.read(input.bytes, CAPACITY, timeout);
    if (arrival.ended) {
        end_input(input);
    } else if (arrival.count > 0) {
        input.count = arrival.count;
        input.next = 0;
        input.arrival = arrival.when;
    }
}

// While an escape sequence is unfinished the wait is bounded by what is
// left of its timeout; otherwise the read blocks for as long as it takes.
void await_input(KeyInput& input, const Source& source) {
    if (!input.escapes || !key_decoder::sequence_pending(input.terminal_keys)) {
        read_input(input, source, WAIT_FOREVER);
        return;
    }
    const Duration quiet = source.now() - input.last_byte_arrival;
    if (quiet >= key_decoder::ESCAPE_TIMEOUT) {
        key_decoder::hold(input.decoded, key_decoder::terminal_pause(input.terminal_keys, quiet));
        return;
    }
    read_input(input, source,
               std::chrono::ceil<std::chrono::milliseconds>(key_decoder::ESCAPE_TIMEOUT - quiet));
}

} // namespace

KeyInput from_terminal(const character_set::CharacterSet& set) {
    KeyInput input{};
    input.escapes = true;
    input.terminal_keys = key_decoder::terminal_decoder(set);
    input.stream_keys = key_decoder::stream_decoder();
    return input;
}

KeyInput from_terminal(bool utf8) {
    return from_terminal(utf8 ? character_set::UTF8 : character_set::ASCII);
}

KeyInput from_stream() {
    KeyInput input = from_terminal(false);
    input.escapes = false;
    return input;
}

platform::Key next_key(KeyInput& input, const Source& source) {
    for (;;) {
        if (const std::optional<platform::Key> key = key_decoder::take(input.decoded)) {
            return *key;
        }
        if (input.ended) {
            return {platform::Key::Kind::end_of_input, 0};
        }
        if (input.next < input.count) {
            decode_next_byte(input);
        } else {
            await_input(input, source);
        }
    }
}

} // namespace key_input
