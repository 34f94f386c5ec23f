// with_input FILE [NAME=VALUE...] COMMAND [ARGUMENT...]: runs COMMAND with
// FILE as its standard input and each NAME=VALUE added to its environment,
// replacing this process. Timers that start commands without a shell time
// every command through it alike, so that each one reads its answers from
// a file, in the locale it is given, and the wrapper's own cost is the
// same for all.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: with_input FILE [NAME=VALUE...] COMMAND [ARGUMENT...]\n", stderr);
        return 2;
    }
    const int input = open(argv[1], O_RDONLY);
    if (input < 0 || dup2(input, STDIN_FILENO) < 0) {
        std::perror(argv[1]);
        return 2;
    }
    close(input);
    int command = 2;
    while (command < argc - 1 && std::strchr(argv[command], '=') != nullptr) {
        putenv(argv[command]);
        ++command;
    }
    execvp(argv[command], argv + command);
    std::perror(argv[command]);
    return 127;
}
