/*
 * Runs the dialogue between console setup and end, which a run-time stop skips.
 */
#include "console/console.h"
#include "dialogue/dialogue.h"

int main() {
    console::setup();
    dialogue::run_dialogue();
    console::end();
}
