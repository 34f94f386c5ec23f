// The write-everything loop of the platforms: an output may take a part of
// what it is given at a time.
#pragma once

#include <cstddef>

// write_some(bytes, count) writes a part of the bytes and answers how many
// it wrote, 0 when it could write none yet but may later (the loop then
// tries again), or a negative number when the output has failed for good.
// Answers whether every byte was written.
template <typename WriteSome>
bool write_all(const char* bytes, std::size_t count, WriteSome write_some) {
    while (count > 0) {
        const long written = write_some(bytes, count);
        if (written < 0) {
            return false;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}
