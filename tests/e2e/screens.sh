# The texts of a run, as rows of the screen, for the end-to-end tests.

banner() {
    printf '%s\n' \
        '' \
        '     ---------------------------------' \
        '     |                                |' \
        '     |  QUORBISTELMAVENTURO v. 1.0.1  |' \
        '     |           x86 - 32bit          |' \
        '     |                                |' \
        '     ---------------------------------' \
        '' \
        '   Realizzato dal team Quorbistelmaventuro nel 2026' \
        '' \
        "Premere 4+INVIO per proseguire, 5+INVIO per l'info."
}

# The date entry of a run, each value typed in full: day month year.
date_entry() {
    printf '%s\n' '' "Giorno (gg): $1" "Mese (in numeri - mm): $2" "Anno (aaaa): $3"
}

# The result line and the closing prompt, for a weekday name.
closing() {
    printf '%s\n' "Giorno della settimana: $1" '' 'Premi INVIO per uscire.'
}

info_page() {
    cat "$(dirname "${BASH_SOURCE[0]}")/info_page.txt"
}

# What a window of the given size shows of a transcript (one row a line,
# the cursor's row last) once long rows have wrapped and the top has
# scrolled away; trailing blanks dropped as tmux drops them.
window_of() {
    local columns=$1 rows=$2
    # A row exactly as wide as the window wraps before its line end and
    # leaves an empty row; the transcripts here have none.
    fold -w "$columns" | sed 's/ *$//' | tail -n "$rows" |
        awk -v rows="$rows" '{ print } END { for (i = NR; i < rows; i++) print "" }'
}
