// The write-everything loop: an output that takes one byte a call, or
// none for a while, still gets every byte once, in order; one that fails
// ends the loop.
#include <gtest/gtest.h>

#include <string>

#include "terminal/write_all.h"

namespace {

TEST(WriteAll, AWriterTakingOneByteACallGetsEveryByteOnce) {
    std::string written;
    int calls = 0;
    const std::string text = "Giorno (gg): 15\r\n";
    const bool all = write_all(text.data(), text.size(), [&](const char* bytes, std::size_t count) {
        EXPECT_EQ(count, text.size() - written.size()) << "what is left, from where it stopped";
        if (++calls % 3 == 0) {
            return 0L; // could take none yet
        }
        written += bytes[0];
        return 1L;
    });
    EXPECT_TRUE(all);
    EXPECT_EQ(written, text);
}

TEST(WriteAll, AFailureEndsTheLoopAndIsAnswered) {
    std::string written;
    const bool all = write_all("abc", 3, [&](const char* bytes, std::size_t) {
        if (!written.empty()) {
            return -1L;
        }
        written += bytes[0];
        return 1L;
    });
    EXPECT_FALSE(all);
    EXPECT_EQ(written, "a");
    EXPECT_TRUE(write_all("", 0, [](const char*, std::size_t) {
        ADD_FAILURE() << "nothing to write, no call";
        return -1L;
    }));
}

} // namespace
