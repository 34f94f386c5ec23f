// with_input FILE COMMAND [ARGUMENT...]: runs COMMAND with FILE as its
// standard input, replacing this process. Timers that start commands
// without a shell time every command through it alike, so that each one
// reads its answers from a file and the wrapper's own cost is the same for
// all. Linked static, so that it loads no library of its own.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: with_input FILE COMMAND [ARGUMENT...]\n", stderr);
        return 2;
    }
    const int input = open(argv[1], O_RDONLY);
    if (input < 0 || dup2(input, STDIN_FILENO) < 0) {
        std::perror(argv[1]);
        return 2;
    }
    close(input);
    execvp(argv[2], argv + 2);
    std::perror(argv[2]);
    return 127;
}
