// The page around the program: one xterm.js terminal, and one run of the
// program on it at a time, each a new instance of the WebAssembly module.
//
// The window is 80 by 25 unless the address asks for another size
// (?cols=40&rows=20). For scripts, window.quorbistelmaventuro tells the
// exit status of the last run (null while it runs) and counts the runs.
(function () {
    "use strict";

    const FONT = "Quorbistelmaventuro Mono";

    const status = document.getElementById("stato");
    const newRunButton = document.getElementById("nuova-esecuzione");
    const state = (window.quorbistelmaventuro = { exitStatus: null, runs: 0, terminal: null });

    function sizeFromAddress(name, fallback) {
        const value = Number(new URLSearchParams(window.location.search).get(name));
        return Number.isInteger(value) && value > 0 ? value : fallback;
    }

    function endText(code) {
        if (code === 0) {
            return "Programma terminato (codice 0)";
        }
        return "Programma terminato per errore di esecuzione (codice " + code + ")";
    }

    let current = null; // the instance of the running program, once created

    function startRun(terminal, program) {
        const run = { typed: null };
        current = run;
        state.exitStatus = null;
        state.runs += 1;
        status.textContent = "Programma in esecuzione";
        terminal.reset();
        terminal.focus();
        const options = {
            terminal: terminal,
            wasmBinary: program,
            onExit: function (code) {
                if (current === run) {
                    state.exitStatus = code;
                    status.textContent = endText(code);
                }
            },
        };
        createQuorbistelmaventuro(options);
        // The loader puts typed() on its options object as it starts.
        run.typed = options.typed;
    }

    async function openPage() {
        const [program] = await Promise.all([
            fetch("quorbistelmaventuro.wasm").then(function (response) {
                if (!response.ok) {
                    throw new Error(response.statusText);
                }
                return response.arrayBuffer();
            }),
            document.fonts.load("16px \"" + FONT + "\""),
        ]);
        const terminal = new Terminal({
            cols: sizeFromAddress("cols", 80),
            rows: sizeFromAddress("rows", 25),
            fontFamily: "\"" + FONT + "\", monospace",
            fontSize: 16,
            scrollback: 0,
        });
        state.terminal = terminal;
        terminal.open(document.getElementById("terminale"));
        terminal.onData(function (text) {
            if (current !== null && current.typed !== null) {
                current.typed(text);
            }
        });
        newRunButton.addEventListener("click", function () {
            startRun(terminal, program);
        });
        startRun(terminal, program);
    }

    openPage().catch(function () {
        // Opened from a file rather than a web server, say.
        status.textContent = "Impossibile caricare il programma";
    });
})();
