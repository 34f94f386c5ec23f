// What the browser tests share: a static server for the site on
// 127.0.0.1, the browser engine of the run (engines.mjs), the program's
// screen read back from the xterm.js terminal's buffer, and the program's
// texts and dialogue runs (fixtures.mjs). Every test file opens with one
// import from here and one suite() for its tests.
import assert from "node:assert/strict";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { after, before, describe, it } from "node:test";

import { openEngine } from "./engines.mjs";

import { TEXT } from "./fixtures.mjs";

const HERE = path.dirname(fileURLToPath(import.meta.url));
const SOURCE = path.resolve(HERE, "../..");

export const SITE = process.env.QV_SITE ?? path.join(SOURCE, "build-web/site");

// Long enough for a loaded machine; every wait ends as soon as its
// condition holds.
export const DEADLINE_MS = 10000;

export const CONTENT_TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".wasm": "application/wasm",
    ".woff2": "font/woff2",
    ".svg": "image/svg+xml",
    ".png": "image/png",
    ".webmanifest": "application/manifest+json",
    ".txt": "text/plain; charset=utf-8",
};

// The program's texts and dialogue runs, from their reader.
export { BANNER, INFO_PAGE, RUNS, TEXT } from "./fixtures.mjs";

// How the server answers for a file of a case: not at all, 404, a cut
// connection, or other bytes.
export const ANSWERS = {
    never: () => {},
    notFound: (request, response) => response.writeHead(404, { "Content-Type": "text/plain" }).end(),
    cut: (request) => request.socket.destroy(),
    bytes: (type, body) => (request, response) => response.writeHead(200, { "Content-Type": type }).end(body),
};

// A static server for a site folder, as a plain web server serves one: the
// .br or .gz beside a file when the browser takes it. Every request's path
// is kept in served, and with the bytes of the body sent for it in sent. A case (server.at({ answers, first })) is the site
// under a folder of its own, /case-N/, where some files may be answered
// otherwise (answers: { name: one of ANSWERS }) and the page may run a
// script of the test's before its own (first): the same in every engine,
// and no cache can hold one case's files for another.
export function serveSite(site = SITE, port = 0) {
    const served = [];
    const sent = [];
    const sockets = new Set();
    const cases = [];
    const server = http.createServer((request, response) => {
        const address = decodeURIComponent(new URL(request.url, "http://127.0.0.1").pathname);
        served.push(address);
        const inCase = address.match(/^\/case-(\d+)(\/.*)$/);
        const { answers = {}, first } = (inCase && cases[Number(inCase[1])]) || {};
        const name = inCase ? inCase[2] : address;
        const answer = answers[name.slice(1)];
        if (answer) {
            answer(request, response);
            return;
        }
        const file = path.join(site, name === "/" ? "index.html" : name);
        if (!file.startsWith(site + path.sep) || !fs.existsSync(file)) {
            response.writeHead(404).end();
            return;
        }
        const type = CONTENT_TYPES[path.extname(file)] ?? "application/octet-stream";
        const accepted = request.headers["accept-encoding"] ?? "";
        const headers = { "Content-Type": type, "Cache-Control": "no-cache" };
        if (first && file.endsWith(".html")) {
            const page = fs.readFileSync(file, "utf8").replace("<head>", `<head><script>${first}</script>`);
            response.writeHead(200, headers).end(page);
            return;
        }
        let body = file;
        for (const [encoding, suffix] of [
            ["br", ".br"],
            ["gzip", ".gz"],
        ]) {
            if (accepted.includes(encoding) && fs.existsSync(file + suffix)) {
                headers["Content-Encoding"] = encoding;
                body = file + suffix;
                break;
            }
        }
        const data = fs.readFileSync(body);
        sent.push({ name, bytes: data.length });
        response.writeHead(200, headers);
        response.end(data);
    });
    server.on("connection", (socket) => {
        sockets.add(socket);
        socket.on("close", () => sockets.delete(socket));
    });
    return new Promise((resolve) => {
        server.listen(port, "127.0.0.1", () => {
            const url = `http://127.0.0.1:${server.address().port}/`;
            resolve({
                url,
                served,
                sent,
                at: (answers) => {
                    cases.push(answers);
                    return `${url}case-${cases.length - 1}/`;
                },
                // Ends every connection too: the site is gone at once.
                close: () =>
                    new Promise((done) => {
                        server.close(done);
                        for (const socket of sockets) {
                            socket.destroy();
                        }
                    }),
            });
        });
    });
}

// The engine of this run of the tests (QV_ENGINE: chromium, firefox or
// webkit), named on every suite.
export const ENGINE = process.env.QV_ENGINE ?? "chromium";

export function openBrowser() {
    return openEngine(ENGINE);
}

// A test's options where some engines cannot do it: skipped there, with
// the reason, and run everywhere else.
export function skipIn(engines, reason) {
    return engines.includes(ENGINE) ? { skip: `${ENGINE}: ${reason}` } : {};
}

// Where only Chromium's DevTools protocol can measure or emulate a case.
export function chromiumOnly(reason) {
    return skipIn(["firefox", "webkit"], reason);
}

export const DESKTOP = { width: 1000, height: 760 };

// A tab on the page, not waiting for the program: the window size of the
// browser (DESKTOP by default), the terminal's size asked in the address
// (size.cols, size.rows), the server's answers for the case and a script
// run before the page's own (see serveSite). requests lists every address
// the tab asked for, errors the page's uncaught exceptions (both empty in
// WebKit, whose WebDriver reports neither).
export async function openTab(browser, server, { size = {}, viewport = DESKTOP, answers, first } = {}) {
    const page = await browser.newPage();
    await page.setViewport(viewport);
    const requests = [];
    page.on("request", (request) => requests.push(request.url()));
    const errors = [];
    page.on("pageerror", (error) => errors.push(error));
    const query = size.cols ? `?cols=${size.cols}&rows=${size.rows}` : "";
    const base = answers || first ? server.at({ answers, first }) : server.url;
    // Not waiting for the load event: a file that never comes holds it.
    await page.goto(base + query, { waitUntil: "domcontentloaded" });
    return { page, requests, errors };
}

// A tab with the program running, its window the given size (as large as
// the page has room for, 80 by 25 at most, by default).
export async function openProgram(browser, server, size = {}, options = {}) {
    const tab = await openTab(browser, server, { size, ...options });
    await tab.page.waitForFunction(() => window.quorbistelmaventuro?.runs >= 1, { timeout: DEADLINE_MS });
    return tab;
}

// The rows of the terminal, trailing blanks dropped (written or not, as
// tmux shows them to the native program's tests), and its cursor (column
// and row counted from 1, as the program counts them).
export function readScreen(page) {
    return page.evaluate(() => {
        const terminal = window.quorbistelmaventuro.terminal;
        const buffer = terminal.buffer.active;
        const rows = [];
        for (let y = 0; y < terminal.rows; ++y) {
            rows.push(
                buffer
                    .getLine(buffer.baseY + y)
                    .translateToString(true)
                    .replace(/ +$/, ""),
            );
        }
        return { rows, cursor: { column: buffer.cursorX + 1, row: buffer.cursorY + 1 } };
    });
}

// Waits until the terminal shows the rows (the top of the screen; the
// rows below them empty) and, when given, the cursor; then asserts it,
// so that a screen that never comes fails with the difference.
export async function expectScreen(page, rows, cursor) {
    const height = await page.evaluate(() => window.quorbistelmaventuro.terminal.rows);
    const expected = { rows: [...rows, ...Array(Math.max(0, height - rows.length)).fill("")] };
    const deadline = Date.now() + DEADLINE_MS;
    let shown;
    for (;;) {
        shown = await readScreen(page);
        const same =
            JSON.stringify(shown.rows) === JSON.stringify(expected.rows) &&
            (cursor === undefined || JSON.stringify(shown.cursor) === JSON.stringify(cursor));
        if (same || Date.now() > deadline) {
            break;
        }
        await new Promise((next) => setTimeout(next, 20));
    }
    assert.deepEqual(shown.rows, expected.rows);
    if (cursor !== undefined) {
        assert.deepEqual(shown.cursor, cursor);
    }
    return shown;
}

// Types keys one by one: a string's characters, or names of keys
// ("Enter", "ArrowLeft", "Home", ...) given in an array.
export async function type(page, keys) {
    for (const key of Array.isArray(keys) ? keys : [...keys]) {
        await page.keyboard.press(key);
    }
}

export async function exitStatus(page) {
    await page.waitForFunction(() => window.quorbistelmaventuro.exitStatus !== null, {
        timeout: DEADLINE_MS,
    });
    return page.evaluate(() => ({
        code: window.quorbistelmaventuro.exitStatus,
        status: document.getElementById("stato").textContent,
    }));
}

export async function typeLine(page, text) {
    await type(page, [...text, "Enter"]);
}

// The rows of the date entry, each value typed in full.
export function dateEntry(day, month, year) {
    return ["", TEXT.day_prompt + day, TEXT.month_prompt + month, TEXT.year_prompt + year];
}

// The result line and the closing prompt, for a weekday's name in TEXT.
export function closing(weekday) {
    return [TEXT.result_label + TEXT[weekday], "", TEXT.closing_prompt];
}

// What a window shows of a transcript (one row a line, the cursor's row
// last) once long lines have wrapped and the top has scrolled away. A
// line exactly as wide as the window (or a multiple of it) wraps after its
// last column, so an empty row follows it; the cursor's row, last, is
// still being written.
export function windowOf(lines, columns, rows) {
    const wrapped = [];
    lines.forEach((line, index) => {
        for (let start = 0; start === 0 || start < line.length; start += columns) {
            wrapped.push(line.slice(start, start + columns).trimEnd());
        }
        if (line.length > 0 && line.length % columns === 0 && index < lines.length - 1) {
            wrapped.push("");
        }
    });
    return wrapped.slice(-rows);
}

// The tests of a file: one browser for them all, and a server for the
// site, handed to define as { browser, server } once they are open.
export function suite(name, define) {
    const shared = {};
    describe(`${name} [${ENGINE}]`, () => {
        before(async () => {
            shared.server = await serveSite();
            Object.assign(shared, await openBrowser());
        });
        after(async () => {
            await shared.close?.();
            await shared.server?.close();
        });
        define(shared);
    });
    return shared;
}

export { assert, it };
