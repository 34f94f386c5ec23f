#include "console.h"
#include "dialogue.h"
#include "platform.h"

int main() {
    console::setup();
    dialogue::run_dialogue();
    platform::exit_process(0);
}
