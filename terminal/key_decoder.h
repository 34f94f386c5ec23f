// Turns the bytes a terminal sends for key presses into the keys of the
// console layer. Pure: bytes and the time between them go in, keys come
// out; reading the terminal is the caller's business.
//
// Terminal input: typed characters arrive as UTF-8, as single bytes of the
// locale's set, or as ASCII alone; Enter as CR (or LF), Backspace as DEL
// (or BS), editing and function keys as escape sequences: CSI (ESC [
// parameters final) and SS3 (ESC O final). Whole sequences are consumed;
// one the console has no key for is dropped with all its bytes. A lone ESC
// is the Esc key once ESCAPE_TIMEOUT passes with no further byte; the
// timeout restarts with every byte.
//
// A terminal may also send any key as a CSI sequence of its own: xterm's
// modifyOtherKeys as ESC [ 27 ; modifiers ; code ~, and the "CSI u" form
// (xterm's formatOtherKeys, kitty, foot, WezTerm...) as ESC [ code ;
// modifiers u. Both give the key the code stands for with the modifiers
// held, as its own bytes would: Ctrl with a letter its control code,
// Enter, Tab, Backspace and Esc their codes, a character itself. Alt adds
// nothing (as an ESC before a key adds nothing), and a key's release gives
// no key.
//
// Stream input (a file or a pipe): one byte is one key, with no escape
// decoding; LF, CR LF and a lone CR are each one Enter.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/types.h"
#include "terminal/character_set.h"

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

// CSI parameters kept: the first three, each by its first part (the
// parts of one parameter are apart by ':').
inline constexpr int CSI_PARAMETERS = 3;

struct TerminalDecoder {
    enum class State : std::uint8_t {
        ground,
        escape,      // after ESC
        csi,         // after ESC [
        linux_f_key, // after ESC [ [, the Linux console's F1..F5
        ss3,         // after ESC O
    };
    // How typed characters arrive: UTF-8, single bytes of the set's table,
    // or ASCII only.
    const character_set::CharacterSet* set;
    State state;
    // CSI and SS3: the parameters so far, which one and which part of it a
    // digit goes to, and whether the sequence has anything no key of ours
    // sends (a private marker, an intermediate byte).
    std::uint32_t parameter[CSI_PARAMETERS];
    std::uint8_t parameter_index;
    std::uint8_t part;
    bool collected; // a parameter byte came
    bool foreign;
    // The key's own parts: the shifted character (the second part of the
    // first parameter) and the event (the second part of the second: 1 a
    // press, 2 a repeat, 3 a release), 0 when not sent.
    std::uint32_t shifted;
    std::uint32_t event;
    // UTF-8: the character so far and the continuation bytes still due.
    char32_t code_point;
    std::uint8_t continuations_due;
    std::uint8_t sequence_length;
};

// Input from a terminal speaking the set given, which must outlive the decoder.
TerminalDecoder terminal_decoder(const character_set::CharacterSet& set);
// The same for UTF-8, or for ASCII only.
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
