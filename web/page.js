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
    // The two lines of a run-time stop's report.
    const REPORT_LINE = /^(Runtime error \d+ at |)\$[0-9A-F]{8}$/;
    const FONT_WAIT_MS = 3000;
    // Font sizes in CSS pixels: the largest at which the columns fit, never
    // under the smallest that stays legible.
    const LARGEST_FONT = 16;
    const SMALLEST_FONT = 12;
    // The terminal's own font, DejaVu Sans Mono, in its units of 1/2048 em:
    // every glyph's advance, and the ascent and descent of its lines. They
    // give the terminal's size before the font has come, so that the page
    // keeps the room for it from its first paint.
    const FONT_UNITS = 2048;
    const FONT_ADVANCE = 1233;
    const FONT_ASCENT = 1901;
    const FONT_DESCENT = 483;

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

    // The page cannot run the program: it says why and what to do, the
    // button stays disabled, and it shows no terminal, nor help about one.
    function cannotRun(text) {
        state.running = false;
        state.failure = text;
        newRunButton.disabled = true;
        document.documentElement.classList.add("senza-terminale");
        releaseTerminalBox();
        say(text, true);
    }

    // A file of the site that did not come.
    class MissingFile extends Error {
        constructor(name, detail) {
            super(
                "Impossibile caricare " +
                    name +
                    (detail ? " (" + detail + ")" : "") +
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
        } catch {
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
                "Il file " +
                    name +
                    " non è un programma WebAssembly valido (" +
                    error.message +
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
            const faces = await Promise.race([document.fonts.load('16px "' + FONT + '"'), late]);
            return faces.length > 0 && faces.every((face) => face.status === "loaded");
        } catch {
            return false;
        } finally {
            clearTimeout(timer);
        }
    }

    function sizeFromAddress(name) {
        const value = Number(new URLSearchParams(window.location.search).get(name));
        return Number.isInteger(value) && value > 0 ? value : null;
    }

    // The width and height of one cell, in CSS pixels, at a font size, as
    // the terminal measures them in the font it uses.
    function cellSize(fontFamily, fontSize) {
        const probe = document.createElement("span");
        probe.style.cssText =
            "position:absolute;visibility:hidden;white-space:pre;line-height:normal;font-family:" +
            fontFamily +
            ";font-size:" +
            fontSize +
            "px";
        probe.textContent = "W".repeat(40);
        document.body.appendChild(probe);
        const box = probe.getBoundingClientRect();
        probe.remove();
        return { width: box.width / 40, height: Math.ceil(box.height) };
    }

    // The same for the terminal's own font, from its metrics: a line as
    // high as its ascent and descent, each rounded to whole pixels.
    function fontCellSize(fontSize) {
        const em = fontSize / FONT_UNITS;
        return {
            width: FONT_ADVANCE * em,
            height: Math.round(FONT_ASCENT * em) + Math.round(FONT_DESCENT * em),
        };
    }

    // The room the page leaves the terminal's cells: the page's width and
    // height less its margins, and less the height of everything but the
    // terminal. The page's size is that of the layout viewport, which on a
    // phone stays the screen's own width and height: innerWidth and
    // innerHeight would follow the zoom of a page wider than the screen.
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
            height: document.documentElement.clientHeight - around - down(boxStyle) - 2,
        };
    }

    // The terminal's size for the window: the largest font at which the
    // columns and the fewest rows fit, then as many columns and rows as
    // fit. cell(fontSize) measures a cell.
    function sizeForRoom(room, cell) {
        const askedCols = sizeFromAddress("cols");
        const askedRows = sizeFromAddress("rows");
        const wantedCols = askedCols ?? LARGEST_WINDOW.cols;
        const wantedRows = askedRows ?? FEWEST_ROWS;
        const fits = (size) =>
            cell(size).width * wantedCols <= room.width && cell(size).height * wantedRows <= room.height;
        let fontSize = LARGEST_FONT;
        while (fontSize > SMALLEST_FONT && !fits(fontSize)) {
            fontSize -= 1;
        }
        const { width, height } = cell(fontSize);
        return {
            fontSize,
            cols: askedCols ?? Math.max(1, Math.min(LARGEST_WINDOW.cols, Math.floor(room.width / width))),
            rows: askedRows ?? Math.max(FEWEST_ROWS, Math.min(LARGEST_WINDOW.rows, Math.floor(room.height / height))),
        };
    }

    // Sizes the terminal to the window, at each start.
    function fitTerminal(terminal) {
        const family = terminal.options.fontFamily;
        const size = sizeForRoom(roomForCells(), (fontSize) => cellSize(family, fontSize));
        terminal.options.fontSize = size.fontSize;
        terminal.resize(size.cols, size.rows);
    }

    // Before anything has loaded, the terminal's box takes the size the
    // terminal will have in its own font, so that nothing around it moves
    // when it comes; the terminal sits in it from then on. Answers that
    // size.
    function reserveTerminal() {
        const size = sizeForRoom(roomForCells(), fontCellSize);
        const cell = fontCellSize(size.fontSize);
        const style = getComputedStyle(terminalBox);
        const across = parseFloat(style.paddingLeft) + parseFloat(style.paddingRight);
        const down = parseFloat(style.paddingTop) + parseFloat(style.paddingBottom);
        terminalBox.style.width = Math.round(cell.width * size.cols) + across + "px";
        terminalBox.style.height = cell.height * size.rows + down + "px";
        return size;
    }

    function releaseTerminalBox() {
        terminalBox.style.width = "";
        terminalBox.style.height = "";
    }

    // What the program writes, for screen readers: each finished line, and
    // the line the program waits on (its prompt) once, when it starts to
    // wait there; the echo of typed keys is left to the screen reader. A
    // row as wide as the window goes on in the next one, as the console
    // wraps a long line.
    function transcriptReader(terminal) {
        // next: the first row not read yet; spoken: how much of the text
        // from there has been; waitedAt: the row of the last wait read.
        const reader = { next: 0, spoken: 0, waitedAt: -1 };
        const rowText = (buffer, row) => buffer.getLine(row)?.translateToString(true) ?? "";
        // A line with no letter and no digit (a border of the banner, a
        // blank) says nothing. The stop report is the one text in English.
        function speak(text) {
            const line = text.trim();
            if (/[\p{L}\p{N}]/u.test(line)) {
                const paragraph = document.createElement("p");
                paragraph.textContent = line;
                if (REPORT_LINE.test(line)) {
                    paragraph.lang = "en";
                }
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
            // The line waited on is read at the first wait there (a later
            // wait on it follows a typed key's echo), and at the end.
            if (showPending && (reader.waitedAt !== reader.next || !state.running)) {
                speak(text.slice(reader.spoken));
                reader.spoken = text.length;
                reader.waitedAt = reader.next;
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
        const run = { typed: null, read: null, ended: false };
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
        // The run's last output is read for screen readers before the
        // status line says how it ended: once the terminal has parsed it,
        // the run is over for the page and its scripts at once.
        const end = function (text, isError, exitStatus) {
            if (current === run && !run.ended) {
                run.ended = true;
                terminal.write(NOTHING, function () {
                    if (current === run) {
                        state.running = false;
                        run.onParsed();
                        say(text, isError);
                        state.exitStatus = exitStatus;
                    }
                });
            }
        };
        const fail = function (thrown) {
            if (current === run && !run.ended) {
                console.error(thrown);
                state.failure = String(thrown);
                end(
                    "Il programma si è fermato per un errore imprevisto della pagina (" +
                        thrown +
                        "). Premi «Nuova esecuzione» per ripartire.",
                    true,
                    null,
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
                end(endText(code), code !== 0, code);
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
        // WebKitGTK names Shift+Tab by its place alone (the key it gives
        // is "Unidentified").
        const tab = event.key === "Tab" || (event.key === "Unidentified" && event.code === "Tab");
        if (tab && !event.ctrlKey && !event.altKey && !event.metaKey) {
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

    // Typing that comes as input events with no key event (dictation,
    // handwriting, some on-screen keyboards): the terminal takes the text
    // itself, and here a new line is Enter and a deletion Backspace, as
    // their keys would give them. A key that gives them is handled, and
    // its input cancelled, by the terminal before any input event.
    const INPUT_KEYS = { insertLineBreak: "\r", insertParagraph: "\r", deleteContentBackward: "\x7f" };

    function takeInputEvents(terminal) {
        terminal.textarea.addEventListener("beforeinput", function (event) {
            const key = INPUT_KEYS[event.inputType];
            if (key !== undefined && !event.isComposing) {
                event.preventDefault();
                typeKeys(key);
            }
        });
    }

    function typeKeys(text) {
        if (current !== null && current.typed !== null && state.running && !current.ended) {
            try {
                current.typed(text);
            } catch (thrown) {
                current.fail(thrown);
            }
        }
    }

    // A finger dragged over the terminal scrolls its rows, those kept
    // above the window too, a row for each row's height dragged.
    function scrollByTouch(terminal) {
        let lastY = null;
        terminalBox.addEventListener(
            "touchstart",
            function (event) {
                lastY = event.touches.length === 1 ? event.touches[0].clientY : null;
            },
            { passive: true },
        );
        terminalBox.addEventListener(
            "touchmove",
            function (event) {
                if (lastY === null || event.touches.length !== 1) {
                    return;
                }
                const rowHeight =
                    terminalBox.querySelector(".xterm-screen").getBoundingClientRect().height / terminal.rows;
                const rows = Math.trunc((event.touches[0].clientY - lastY) / rowHeight);
                if (rows !== 0) {
                    terminal.scrollLines(-rows);
                    lastY += rows * rowHeight;
                }
                const buffer = terminal.buffer.active;
                // The page scrolls as usual once the rows can go no further.
                if (buffer.viewportY > 0 && buffer.viewportY < buffer.baseY) {
                    event.preventDefault();
                }
            },
            { passive: false },
        );
        terminalBox.addEventListener(
            "touchend",
            function () {
                lastY = null;
            },
            { passive: true },
        );
    }

    // When the on-screen keyboard opens (the visual viewport shrinks),
    // the row being typed on is brought into view.
    function showCursorOverKeyboard(terminal) {
        const viewport = window.visualViewport;
        if (!viewport) {
            return;
        }
        let height = viewport.height;
        viewport.addEventListener("resize", function () {
            const shrank = viewport.height < height;
            height = viewport.height;
            if (!shrank || !terminalBox.contains(document.activeElement)) {
                return;
            }
            terminal.scrollToBottom();
            const row = terminalBox.querySelectorAll(".xterm-rows > div")[terminal.buffer.active.cursorY];
            const box = row?.getBoundingClientRect();
            if (box && (box.top < viewport.offsetTop || box.bottom > viewport.offsetTop + viewport.height)) {
                row.scrollIntoView({ block: "end" });
            }
        });
    }

    function openTerminal(fontLoaded, size) {
        state.fontFallback = !fontLoaded;
        Terminal.strings.promptLabel = "Terminale del programma";
        const terminal = new Terminal({
            cols: size.cols,
            rows: size.rows,
            fontFamily: (fontLoaded ? '"' + FONT + '", ' : "") + LOCAL_FONTS,
            fontSize: size.fontSize,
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
        terminal.onData(typeKeys);
        takeInputEvents(terminal);
        scrollByTouch(terminal);
        showCursorOverKeyboard(terminal);
        return terminal;
    }

    // On the first visit, what the page loaded from its own folder, put
    // in the cache the service worker takes its first copies from (sw.js),
    // so that no file comes twice. The copies come from the browser's HTTP
    // cache, where the page's loading left them.
    const STAGED = "quorbistelmaventuro:caricati";

    async function stageLoadedFiles() {
        if (navigator.serviceWorker.controller !== null || !("caches" in window)) {
            return;
        }
        const folder = new URL(".", window.location.href).href;
        const loaded = [folder, ...performance.getEntriesByType("resource").map((entry) => entry.name)];
        const cache = await caches.open(STAGED);
        await Promise.all(
            [...new Set(loaded)]
                .filter((address) => address.startsWith(folder))
                // Fetched here rather than by cache.add, which in WebKit
                // goes past the HTTP cache.
                .map((address) =>
                    fetch(address, { cache: "force-cache" })
                        .then((response) => (response.ok ? cache.put(address, response) : undefined))
                        .catch(() => {}),
                ),
        );
    }

    // Kept for offline use once the page has loaded and the program runs:
    // the service worker then keeps the files this visit already has.
    function offerOffline() {
        if (!("serviceWorker" in navigator)) {
            return;
        }
        const register = function () {
            stageLoadedFiles()
                .catch(() => {})
                .then(() => navigator.serviceWorker.register("sw.js"))
                .catch(function () {
                    // The page runs without: it is only not kept for offline use.
                });
        };
        if (document.readyState === "complete") {
            register();
        } else {
            window.addEventListener("load", register, { once: true });
        }
    }

    // Resolves once the page's style sheets have come or failed. WebKit may
    // run this deferred script before they have come; until then the
    // terminal's box has no size to measure and its font face is unknown.
    function styleSheetsSettled() {
        const links = [...document.querySelectorAll('link[rel="stylesheet"]')];
        const pending = links.filter((link) => !link.sheet);
        if (pending.length === 0 || document.readyState === "complete") {
            return Promise.resolve();
        }
        const eachSettled = pending.map(
            (link) =>
                new Promise(function (resolve) {
                    link.addEventListener("load", resolve, { once: true });
                    link.addEventListener("error", resolve, { once: true });
                }),
        );
        // A sheet that failed before this ran sends no more events: the
        // window's load comes after every sheet all the same.
        const pageLoaded = new Promise(function (resolve) {
            window.addEventListener("load", resolve, { once: true });
        });
        return Promise.race([Promise.all(eachSettled), pageLoaded]);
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
        await styleSheetsSettled();
        const size = reserveTerminal();
        try {
            const [program, fontLoaded] = await Promise.all([
                loadProgram(),
                loadFont(),
                loadScript("xterm.js"),
                loadScript("quorbistelmaventuro.js"),
            ]);
            const terminal = openTerminal(fontLoaded, size);
            newRunButton.addEventListener("click", function () {
                startRun(terminal, program);
            });
            newRunButton.disabled = false;
            startRun(terminal, program);
            releaseTerminalBox();
            offerOffline();
        } catch (error) {
            cannotRun(error.message);
        }
    }

    openPage();
})();
