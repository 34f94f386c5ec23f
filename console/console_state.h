// The console layer's state, for the tests and the fuzz targets to look at;
// the program itself sees the layer through console.h alone.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "platform/types.h"

namespace console {

// The layer's whole state, one per process.
struct State {
    // The console, fixed at set-up but for the cursor.
    platform::Window window;
    platform::Position cursor;
    std::uint8_t attribute;
    bool cells; // false: output is a byte stream, shown bytes pass unchanged

    // Output channel.
    std::uint8_t output_buffer[OUTPUT_BUFFER_SIZE];
    int output_count;

    // Input channel: the last line typed, then CR LF.
    std::uint8_t input_buffer[INPUT_BUFFER_SIZE];
    int read_position;
    int input_end;

    // Key state: the second code of an extended key, not yet returned.
    bool key_pending;
    std::uint8_t pending_code;
};

// The state as it stands.
const State& state();

} // namespace console
