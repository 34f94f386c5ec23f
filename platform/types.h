// The types of the platform seam: positions and windows in the console's
// own coordinates, what a platform tells of its console at start-up, and a
// key press. Code that works with them without calling the platform
// (terminal/, shared by the terminal platforms) includes this header alone.
#pragma once

#include <cstdint>

namespace platform {

// A cell position in the console's own coordinates, counted from 1.
struct Position {
    std::uint32_t column;
    std::uint32_t row;
};

struct Window {
    std::uint32_t left;
    std::uint32_t top;
    std::uint32_t right;
    std::uint32_t bottom;
};

struct Console {
    Window window;
    Position cursor;
    std::uint8_t attribute;
    // False when output is a byte stream (a file or a pipe) rather than a
    // grid of cells: the layer then hands every byte it shows to pass_byte
    // unchanged, controls included, and none of the cell operations is used.
    bool cells;
};

struct Key {
    enum class Kind : std::uint8_t {
        character,    // code is the byte the key gives
        extended,     // code is the key's PC extended code (Left 75, Home 71...)
        end_of_input, // no key will ever come: the input was closed
    };
    Kind kind;
    std::uint8_t code;
};

} // namespace platform
