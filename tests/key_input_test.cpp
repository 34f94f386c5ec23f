// The input loop between a platform's reads and the key decoders: what it
// asks the read to wait, and the keys it makes of bytes that come in parts
// and at different times. The reads and the clock are a script.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "terminal/key_input.h"

namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using Kind = platform::Key::Kind;

// One read of the script: the bytes it gives (none: its time ran out),
// whether it ends the input, and the clock's time when it returns.
struct Read {
    std::string bytes;
    int at_ms;
    bool ended = false;
};

struct Script {
    std::vector<Read> reads;
    std::size_t next;
    milliseconds clock;
    std::vector<milliseconds> timeouts; // what each read was allowed to wait
};

Script script;

key_input::Moment now() {
    return script.clock;
}

key_input::Arrival read(std::uint8_t* buffer, std::size_t capacity, milliseconds timeout) {
    script.timeouts.push_back(timeout);
    if (script.next == script.reads.size()) {
        ADD_FAILURE() << "a read more than the script has";
        return {0, true, now()};
    }
    const Read& read = script.reads[script.next++];
    EXPECT_LE(read.bytes.size(), capacity);
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result): bytes of input, not a string
    std::memcpy(buffer, read.bytes.data(), read.bytes.size());
    script.clock = milliseconds{read.at_ms};
    return {read.bytes.size(), read.ended, now()};
}

constexpr key_input::Source SOURCE{read, now};

struct Expected {
    Kind kind;
    int code;
    bool operator==(const Expected&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Expected& key) {
    return out << static_cast<int>(key.kind) << ":" << key.code;
}

constexpr Expected ch(int code) {
    return {Kind::character, code};
}
constexpr Expected ext(int code) {
    return {Kind::extended, code};
}
constexpr Expected END{Kind::end_of_input, 0};
// A wait with no timeout, by value: the -1 that poll takes for none (and
// that the page's idle wait takes for "set no timer"), whatever the
// constant's name says.
constexpr milliseconds FOREVER{-1};

struct Case {
    const char* name;
    bool terminal;
    std::vector<Read> reads;
    std::vector<Expected> keys;
    std::vector<milliseconds> timeouts;
};

const Case CASES[] = {
    {"the keys of one read are handed over one at a time, with no read between",
     true,
     {{"ab\r", 0}},
     {ch('a'), ch('b'), ch(key_code::ENTER)},
     {FOREVER}},
    {"a read that gives nothing is made again, for as long as it takes",
     true,
     {{"", 0}, {"a", 5}},
     {ch('a')},
     {FOREVER, FOREVER}},
    {"a sequence split across reads is one key",
     true,
     {{"\x1b[", 0}, {"D", 10}},
     {ext(extended_key_code::LEFT)},
     {FOREVER, 50ms}},
    {"a lone Esc is the Esc key once its timeout has run out over several waits",
     true,
     {{"\x1b", 0}, {"", 30}, {"", 50}},
     {ch(key_code::ESC)},
     {FOREVER, 50ms, 20ms}},
    {"a byte within the timeout of an Esc is Alt with its key",
     true,
     {{"\x1b", 100}, {"x", 149}},
     {ch('x')},
     {FOREVER, 50ms}},
    {"a byte that comes after the timeout of an Esc follows the Esc key",
     true,
     {{"\x1b", 100}, {"x", 150}},
     {ch(key_code::ESC), ch('x')},
     {FOREVER, 50ms}},
    {"the end of the input gives the Esc still waiting, then the end at every request",
     true,
     {{"\x1b", 0}, {"", 10, true}},
     {ch(key_code::ESC), END, END},
     {FOREVER, 50ms}},
    {"a stream decodes no sequence and never bounds its wait; its CR LF may be split",
     false,
     {{"\x1b[", 0}, {"D\r", 0}, {"\nz", 0}, {"", 0, true}},
     {ch(key_code::ESC), ch('['), ch('D'), ch(key_code::ENTER), ch('z'), END, END},
     {FOREVER, FOREVER, FOREVER, FOREVER}},
};

TEST(KeyInput, ReadsWaitsAndKeys) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        script = {c.reads, 0, 0ms, {}};
        key_input::KeyInput input =
            c.terminal ? key_input::from_terminal(true) : key_input::from_stream();
        std::vector<Expected> keys;
        while (keys.size() < c.keys.size()) {
            const platform::Key key = key_input::next_key(input, SOURCE);
            keys.push_back({key.kind, key.code});
        }
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(script.timeouts, c.timeouts);
        EXPECT_EQ(script.next, c.reads.size()) << "reads made";
    }
}

} // namespace
