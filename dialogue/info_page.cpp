#include "dialogue/info_page.h"

#include "console/run_time.h"

namespace dialogue {

// Six sentences, each starting on a line of its own. Accented vowels are
// written as the vowel and an apostrophe, so the page is plain ASCII.
const Text INFO_PAGE_LINES[INFO_PAGE_LINE_COUNT] = {
    "Il calendario oggi utilizzato in quasi tutto il mondo, eccetto nei paesi a",
    "cultura musulmana e buddista, e' quello gregoriano, introdotto dal papa",
    "Gregorio XIII nell'anno 1582.",
    "Esso e' stato costruito in modo che, nel corso dei secoli, i mesi restino",
    "il piu' possibile in accordo con le stagioni dell'anno solare, il quale",
    "ha una durata di 365 giorni, 5 ore, 48 minuti e 46 secondi.",
    "Poiche' quattro volte 5 ore, 48 minuti e 46 secondi danno quasi 24 ore,",
    "ma non esattamente, ogni 4 anni si aggiunge un giorno (l'anno bisestile).",
    "Giulio Cesare, nell'anno 708 di Roma, stabili' di aggiungere quel giorno",
    "ogni 4 anni, dopo il sesto giorno prima delle calende di marzo (cioe'",
    "il 24 febbraio), da cui il giorno e l'anno presero il nome di bisestile.",
    "Con il passare degli anni la correzione si dimostro' pero'",
    "insufficiente: nel XVI secolo il calendario civile era in anticipo di",
    "circa 10 giorni rispetto all'anno solare.",
    "Il calendario gregoriano considera bisestile, ossia lungo 366 giorni,",
    "ogni anno divisibile per 4, con l'eccezione degli anni divisibili per",
    "100 ma non per 400.",
    "",
};

void show_info_page() {
    // Each entry goes out as its bytes, then the line end, each write checked.
    for (const Text line : INFO_PAGE_LINES) {
        console::write_text(line);
        run_time::check_io();
        console::write_checked_line();
    }
}

} // namespace dialogue
