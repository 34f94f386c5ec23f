// The page around the program: one xterm.js terminal, and one run of the
// program on it at a time, each a new instance of the WebAssembly module.
//
// The window is as large as the page has room for, 80 by 25 at most, and
// is measured again at every start; the address may ask for a size of its
// own (?cols=40&rows=20). For scripts, window.quorbistelmaventuro tells
// whether a run is going on, the exit status of the last run (null while
// it runs, or when it failed), the failure that stopped the page or the
// run, when the first prompt came, and counts the runs.
(function () {
    "use strict";

    const FONT = "Quorbistelmaventuro Mono";
    const LOCAL_FONTS = '"DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono", monospace';
    const LARGEST_WINDOW = { cols: 80, rows: 25 };
    const FEWEST_ROWS = 10;
    const NOTHING = new Uint8Array(0);
    const FONT_WAIT_MS = 3000;
    // Font sizes in CSS pixels: the largest at which the columns fit, never
    // under the smallest that stays legible.
    const LARGEST_FONT = 16;
    const SMALLEST_FONT = 12;

    const status = document.getElementById("stato");
    const newRunButton = document.getElementById("nuova-esecuzione");
    const terminalBox = document.getElementById("terminale");
    const transcript = document.getElementById("trascrizione");
    const state = (window.quorbistelmaventuro = {
        running: false,
        exitStatus: null,
        failure: null,
        runs: 0,
        terminal: null,
        fontFallback: false,
        firstPromptMs: null, // when the first prompt was in the terminal, since navigation
    });

    function say(text, isError) {
        status.textContent = text;
        status.classList.toggle("errore", Boolean(isError));
    }

    // The page cannot run the program: it says why and what to do, and the
    // button stays disabled.
    function cannotRun(text) {
        state.running = false;
        state.failure = text;
        newRunButton.disabled = true;
        say(text, true);
    }

    // A file of the site that did not come.
    class MissingFile extends Error {
        constructor(name, detail) {
            super(
                "Impossibile caricare " + name + (detail ? " (" + detail + ")" : "") +
                    ": ricarica la pagina; se l'errore resta, il sito è incompleto o il server non lo serve tutto.",
            );
        }
    }

    function loadScript(name) {
        return new Promise(function (resolve, reject) {
            const script = document.createElement("script");
            script.src = name;
            script.onload = resolve;
            script.onerror = function () {
                reject(new MissingFile(name));
            };
            document.body.appendChild(script);
        });
    }

    async function loadProgram() {
        const name = "quorbistelmaventuro.wasm";
        let response;
        try {
            response = await fetch(name);
        } catch (error) {
            throw new MissingFile(name, "connessione non riuscita");
        }
        if (!response.ok) {
            throw new MissingFile(name, "errore " + response.status + " " + response.statusText);
        }
        const bytes = await response.arrayBuffer();
        try {
            return { bytes, module: await WebAssembly.compile(bytes) };
        } catch (error) {
            throw new Error(
                "Il file " + name + " non è un programma WebAssembly valido (" + error.message +
                    "): ricarica la pagina; se l'errore resta, il sito va ricostruito.",
            );
        }
    }

    // True when the terminal's own font came; without it, or when it is
    // slow to come, a local one serves.
    async function loadFont() {
        let timer = null;
        const late = new Promise(function (resolve) {
            timer = setTimeout(() => resolve([]), FONT_WAIT_MS);
        });
        try {
            const faces = await Promise.race([document.fonts.load("16px \"" + FONT + "\""), late]);
            return faces.length > 0 && faces.every((face) => face.status === "loaded");
        } catch (error) {
            return false;
        } finally {
            clearTimeout(timer);
        }
    }

    function sizeFromAddress(name) {
        const value = Number(new URLSearchParams(window.location.search).get(name));
        return Number.isInteger(value) && value > 0 ? value : null;
    }

    // The width and height of one cell, in CSS pixels, at a font size.
    function cellSize(fontFamily, fontSize) {
        const probe = document.createElement("span");
        probe.style.cssText =
            "position:absolute;visibility:hidden;white-space:pre;line-height:normal;font-family:" +
            fontFamily + ";font-size:" + fontSize + "px";
        probe.textContent = "W".repeat(40);
        document.body.appendChild(probe);
        const box = probe.getBoundingClientRect();
        probe.remove();
        return { width: box.width / 40, height: Math.ceil(box.height) };
    }

    // The room the page leaves the terminal's cells: the window less the
    // page's margins, and less the height of everything but the terminal.
    function roomForCells() {
        const main = document.querySelector("main");
        const mainStyle = getComputedStyle(main);
        const boxStyle = getComputedStyle(terminalBox);
        const across = (style) => parseFloat(style.paddingLeft) + parseFloat(style.paddingRight);
        const down = (style) => parseFloat(style.paddingTop) + parseFloat(style.paddingBottom);
        const pageWidth = document.documentElement.clientWidth;
        const around = main.getBoundingClientRect().height - terminalBox.getBoundingClientRect().height;
        return {
            width: pageWidth - across(mainStyle) - across(boxStyle),
            height: window.innerHeight - around - down(boxStyle) - 2,
        };
    }

    // Sizes the terminal to the window, at each start: the largest font
    // at which the columns fit, then as many columns and rows as fit.
    function fitTerminal(terminal) {
        const room = roomForCells();
        const family = terminal.options.fontFamily;
        const askedCols = sizeFromAddress("cols");
        const askedRows = sizeFromAddress("rows");
        const wantedCols = askedCols ?? LARGEST_WINDOW.cols;
        let fontSize = LARGEST_FONT;
        while (fontSize > SMALLEST_FONT && cellSize(family, fontSize).width * wantedCols > room.width) {
            fontSize -= 1;
        }
        const cell = cellSize(family, fontSize);
        const cols = askedCols ?? Math.max(1, Math.min(LARGEST_WINDOW.cols, Math.floor(room.width / cell.width)));
        const rows =
            askedRows ?? Math.max(FEWEST_ROWS, Math.min(LARGEST_WINDOW.rows, Math.floor(room.height / cell.height)));
        terminal.options.fontSize = fontSize;
        terminal.resize(cols, rows);
    }

    // What the program writes, for screen readers: each finished line, and
    // the line the program waits on (its prompt) once, when it starts to
    // wait there; the echo of typed keys is left to the screen reader. A
    // row as wide as the window goes on in the next one, as the console
    // wraps a long line.
    function transcriptReader(terminal) {
        const reader = { next: 0, spoken: 0 };
        const rowText = (buffer, row) => buffer.getLine(row)?.translateToString(true) ?? "";
        function speak(text) {
            const line = text.trim();
            if (line !== "") {
                const paragraph = document.createElement("p");
                paragraph.textContent = line;
                transcript.appendChild(paragraph);
            }
        }
        // showPending: also the rows the cursor stands on, not finished yet.
        return function read(showPending) {
            const buffer = terminal.buffer.active;
            const cursorRow = buffer.baseY + buffer.cursorY;
            let text = "";
            for (let row = reader.next; row <= cursorRow; ++row) {
                const shown = rowText(buffer, row);
                text += shown;
                if (row < cursorRow && shown.length < terminal.cols) {
                    speak(text.slice(reader.spoken));
                    text = "";
                    reader.spoken = 0;
                    reader.next = row + 1;
                }
            }
            if (showPending && (reader.spoken === 0 || !state.running)) {
                speak(text.slice(reader.spoken));
                reader.spoken = text.length;
            }
        };
    }

    function endText(code) {
        if (code === 0) {
            return "Programma terminato (codice 0)";
        }
        return "Programma terminato per errore di esecuzione (codice " + code + ")";
    }

    let current = null; // the running program's run, once started

    function startRun(terminal, program) {
        const run = { typed: null, read: null };
        current = run;
        state.exitStatus = null;
        state.failure = null;
        state.running = true;
        state.runs += 1;
        say("Programma in esecuzione" + (state.fontFallback ? fontNotice() : ""));
        terminal.reset();
        transcript.replaceChildren();
        fitTerminal(terminal);
        terminal.focus();
        run.read = transcriptReader(terminal);
        // The terminal parses what it is given in its own time: what the
        // program wrote is read for screen readers as it is parsed, and
        // the line it waits on once the terminal has parsed everything
        // written before the wait (a write of nothing marks the place).
        run.onParsed = () => run.read(!state.running);
        run.waited = function () {
            terminal.write(NOTHING, function () {
                if (current === run) {
                    state.firstPromptMs ??= performance.now();
                    run.read(true);
                }
            });
        };
        const end = function (text, isError) {
            if (current === run && state.running) {
                state.running = false;
                run.onParsed();
                say(text, isError);
            }
        };
        const fail = function (thrown) {
            if (current === run && state.running) {
                console.error(thrown);
                state.failure = String(thrown);
                end(
                    "Il programma si è fermato per un errore imprevisto della pagina (" + thrown +
                        "). Premi «Nuova esecuzione» per ripartire.",
                    true,
                );
            }
        };
        run.fail = fail;
        const options = {
            terminal: terminal,
            wasmBinary: program.bytes,
            instantiateWasm: function (imports, done) {
                WebAssembly.instantiate(program.module, imports).then(
                    (instance) => done(instance, program.module),
                    fail,
                );
                return {};
            },
            onExit: function (code) {
                if (current === run && state.running) {
                    state.exitStatus = code;
                }
                end(endText(code), code !== 0);
            },
            onWait: function () {
                run.waited();
            },
            onFailure: fail,
            onAbort: fail,
        };
        try {
            createQuorbistelmaventuro(options).catch(fail);
        } catch (thrown) {
            fail(thrown);
        }
        // The loader puts typed() on its options object as it starts.
        run.typed = options.typed ?? null;
    }

    function fontNotice() {
        return " (il carattere del terminale non si è caricato: si usa un carattere monospazio del sistema)";
    }

    // The keys the page keeps from the terminal; every other key goes to
    // the program. Shift+Tab leaves the terminal for the button, Tab too
    // once the program has ended; Ctrl+V and Shift+Insert paste, Ctrl+C
    // copies what is selected (without a selection it is the program's).
    // The letter a key gives, or on a layout without Latin letters the
    // letter of its place on a US keyboard, as the consoles do.
    function isLetter(event, letter) {
        if (/^[a-z]$/i.test(event.key)) {
            return event.key.toLowerCase() === letter;
        }
        return event.code === "Key" + letter.toUpperCase();
    }

    function pageKey(terminal, event) {
        const ctrlOnly = event.ctrlKey && !event.shiftKey && !event.altKey && !event.metaKey;
        if (event.key === "Tab" && !event.ctrlKey && !event.altKey && !event.metaKey) {
            if (event.shiftKey) {
                if (event.type === "keydown") {
                    event.preventDefault();
                    newRunButton.focus();
                }
                return true;
            }
            return !state.running;
        }
        if (ctrlOnly && isLetter(event, "v")) {
            return true;
        }
        if (event.key === "Insert" && event.shiftKey && !event.ctrlKey && !event.altKey && !event.metaKey) {
            return true;
        }
        return ctrlOnly && isLetter(event, "c") && terminal.hasSelection();
    }

    function openTerminal(fontLoaded) {
        state.fontFallback = !fontLoaded;
        Terminal.strings.promptLabel = "Terminale del programma";
        const terminal = new Terminal({
            cols: LARGEST_WINDOW.cols,
            rows: LARGEST_WINDOW.rows,
            fontFamily: (fontLoaded ? "\"" + FONT + "\", " : "") + LOCAL_FONTS,
            fontSize: LARGEST_FONT,
            // Kept so that what scrolled out of the window can be read
            // back and announced; the program's window is the rows shown.
            scrollback: 1000,
        });
        state.terminal = terminal;
        terminal.open(terminalBox);
        terminal.textarea.setAttribute("aria-label", "Terminale del programma: scrivi qui");
        terminal.textarea.setAttribute("aria-describedby", "aiuto");
        terminal.attachCustomKeyEventHandler((event) => !pageKey(terminal, event));
        terminal.onWriteParsed(function () {
            current?.onParsed();
        });
        terminal.onData(function (text) {
            if (current !== null && current.typed !== null && state.running) {
                try {
                    current.typed(text);
                } catch (thrown) {
                    current.fail(thrown);
                }
            }
        });
        return terminal;
    }

    function offerOffline() {
        if ("serviceWorker" in navigator) {
            navigator.serviceWorker.register("sw.js").catch(function () {
                // The page runs without: it is only not kept for offline use.
            });
        }
    }

    async function openPage() {
        say("Caricamento del programma…");
        if (window.location.protocol === "file:") {
            cannotRun(
                "La pagina è aperta come file: da qui il browser non le lascia caricare il programma. " +
                    "Servi la cartella con un server web, per esempio con «python3 -m http.server» " +
                    "nella cartella, e apri http://localhost:8000/",
            );
            return;
        }
        if (typeof WebAssembly !== "object") {
            cannotRun(
                "Questo browser non esegue WebAssembly, che serve al programma: " +
                    "apri la pagina con un browser aggiornato (Firefox, Chrome, Edge, Safari) " +
                    "o attiva WebAssembly.",
            );
            return;
        }
        try {
            const [program, fontLoaded] = await Promise.all([
                loadProgram(),
                loadFont(),
                loadScript("xterm.js"),
                loadScript("quorbistelmaventuro.js"),
            ]);
            const terminal = openTerminal(fontLoaded);
            newRunButton.addEventListener("click", function () {
                startRun(terminal, program);
            });
            newRunButton.disabled = false;
            startRun(terminal, program);
            // Kept for offline use only once the program runs, so that the
            // first visit loads each file once before the cache does.
            offerOffline();
        } catch (error) {
            cannotRun(error.message);
        }
    }

    openPage();
})();
