// What the browser tests share: a static server for the site on
// 127.0.0.1, headless Chromium driven by puppeteer-core, and the program's
// screen read back from the xterm.js terminal's buffer.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

import puppeteer from "puppeteer-core";

const HERE = path.dirname(fileURLToPath(import.meta.url));
const SOURCE = path.resolve(HERE, "../..");

export const SITE = process.env.QV_SITE ?? path.join(SOURCE, "build-web/site");
const SCREENS = process.env.QV_SCREENS ?? path.join(SOURCE, "tests/screens");

// Long enough for a loaded machine; every wait ends as soon as its
// condition holds.
const DEADLINE_MS = 10000;

const CONTENT_TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".wasm": "application/wasm",
    ".ttf": "font/ttf",
    ".txt": "text/plain; charset=utf-8",
};

// The expected rows of a fixture: one row a line, each ended by \n.
export function fixture(name) {
    return fs.readFileSync(path.join(SCREENS, name), "utf8").split("\n").slice(0, -1);
}

export function serveSite() {
    const server = http.createServer((request, response) => {
        const name = decodeURIComponent(new URL(request.url, "http://127.0.0.1").pathname);
        const file = path.join(SITE, name === "/" ? "index.html" : name);
        if (!file.startsWith(SITE + path.sep) || !fs.existsSync(file)) {
            response.writeHead(404).end();
            return;
        }
        const type = CONTENT_TYPES[path.extname(file)] ?? "application/octet-stream";
        response.writeHead(200, { "Content-Type": type });
        response.end(fs.readFileSync(file));
    });
    return new Promise((resolve) => {
        server.listen(0, "127.0.0.1", () => {
            resolve({
                url: `http://127.0.0.1:${server.address().port}/`,
                close: () => new Promise((done) => server.close(done)),
            });
        });
    });
}

function chromiumPath() {
    if (process.env.QV_CHROMIUM) {
        return process.env.QV_CHROMIUM;
    }
    return execFileSync("sh", ["-c", "command -v chromium || command -v chromium-browser"], {
        encoding: "utf8",
    }).trim();
}

export async function openBrowser() {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), "qv-chromium-"));
    const args = [
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
    ];
    // Chromium's sandbox refuses to start as root; users are not root.
    if (process.getuid?.() === 0) {
        args.push("--no-sandbox");
    }
    const browser = await puppeteer.launch({
        executablePath: chromiumPath(),
        headless: true,
        userDataDir: profile,
        args,
    });
    return {
        browser,
        close: async () => {
            await browser.close();
            fs.rmSync(profile, { recursive: true, force: true });
        },
    };
}

// A tab with the program running, its window the given size (the page's
// 80 by 25 by default). requests lists every address the tab asked for.
export async function openProgram(browser, server, size = {}) {
    const page = await browser.newPage();
    await page.setViewport({ width: 1000, height: 760 });
    const requests = [];
    page.on("request", (request) => requests.push(request.url()));
    const errors = [];
    page.on("pageerror", (error) => errors.push(error));
    const query = size.cols ? `?cols=${size.cols}&rows=${size.rows}` : "";
    await page.goto(server.url + query);
    await page.waitForFunction(() => window.quorbistelmaventuro?.runs >= 1);
    return { page, requests, errors };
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
            rows.push(buffer.getLine(buffer.baseY + y).translateToString(true).replace(/ +$/, ""));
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
    return ["", `Giorno (gg): ${day}`, `Mese (in numeri - mm): ${month}`, `Anno (aaaa): ${year}`];
}

// The result line and the closing prompt, for a weekday name.
export function closing(name) {
    return [`Giorno della settimana: ${name}`, "", "Premi INVIO per uscire."];
}

// What a window shows of a transcript (one row a line, the cursor's row
// last) once long lines have wrapped and the top has scrolled away.
// A line exactly as wide as the window would leave an empty row after
// it; the transcripts here have none.
export function windowOf(lines, columns, rows) {
    const wrapped = [];
    for (const line of lines) {
        for (let start = 0; start === 0 || start < line.length; start += columns) {
            wrapped.push(line.slice(start, start + columns).trimEnd());
        }
    }
    return wrapped.slice(-rows);
}

// One browser for the tests of a file, and a server for the site.
export function withBrowser(hooks) {
    const shared = {};
    hooks.before(async () => {
        shared.server = await serveSite();
        Object.assign(shared, await openBrowser());
    });
    hooks.after(async () => {
        await shared.close?.();
        await shared.server?.close();
    });
    return shared;
}
