// Run-time stops in the page: the report at the cursor, right after the
// typed line, the status line and the exit status; and the report's place,
// resolved with the DWARF of the debug build, names the function that ran
// the failed check, and the check's own line where the engine's stack names
// the call (Chromium, Firefox). WebKit's stack names the function alone.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";

import {
    assert,
    BANNER,
    ENGINE,
    dateEntry,
    exitStatus,
    expectScreen,
    it,
    openProgram,
    readScreen,
    SITE,
    suite,
    TEXT,
    typeLine,
} from "./browser.mjs";

const DEBUG_WASM = process.env.QV_DEBUG_WASM ?? path.join(SITE, "../quorbistelmaventuro.debug.wasm");
const SYMBOLIZER = process.env.QV_SYMBOLIZER ?? "llvm-symbolizer";
const NAMES_THE_CALL = ENGINE !== "webkit";

// Types the lines, then expects the screen to end in the stop report of
// the number right below them, and answers the report's 8 digits.
async function stopAfter(lines, number, rows) {
    const { page, errors } = await openProgram(shared.browser, shared.server);
    await expectScreen(page, BANNER);
    for (const line of lines) {
        await typeLine(page, line);
    }
    assert.deepEqual(await exitStatus(page), {
        code: number,
        status: `Programma terminato per errore di esecuzione (codice ${number})`,
    });
    // The terminal shows what it is given in its own time; a report that
    // never comes fails below, with the row that stands there.
    const reportShown = (row, start) =>
        window.quorbistelmaventuro.terminal.buffer.active.getLine(row).translateToString().startsWith(start);
    await page.waitForFunction(reportShown, { timeout: 10000 }, rows.length, TEXT.report_start).catch(() => {});
    const report = (await readScreen(page)).rows[rows.length];
    const place = report.match(new RegExp(`^${TEXT.report_start}\\d+ at \\$([0-9A-F]{8})$`))?.[1];
    assert.ok(place, `no stop report in "${report}"`);
    const reportRows = [TEXT.report_start + number + TEXT.report_place + place, TEXT.report_second_line + place];
    await expectScreen(page, [...rows, ...reportRows, ""], {
        column: 1,
        row: rows.length + 4,
    });
    assert.deepEqual(errors, []);
    return place;
}

// The outermost frame that llvm-symbolizer gives for a place in the code
// (the function that ran the check, with what was inlined into it above):
// that function's name, its file and the text of the line.
function outermostFrame(place) {
    const answer = execFileSync(SYMBOLIZER, ["--obj=" + DEBUG_WASM, "0x" + place], { encoding: "utf8" });
    const lines = answer.trim().split("\n");
    const [, file, line] = lines.at(-1).match(/^(.*):(\d+):\d+$/);
    const name = lines
        .at(-2)
        .replace(/\(anonymous namespace\)::/g, "")
        .replace(/\(.*/, "");
    return { name, file: path.basename(file), text: fs.readFileSync(file, "utf8").split("\n")[Number(line) - 1] };
}

// The typed lines of a stop, and the rows they leave above the report.
function typedRows(lines) {
    const [choice, ...date] = lines;
    return date.length === 0 ? [...BANNER, choice] : [...BANNER, choice, ...dateEntry(...date)];
}

// Each stop: its keys, its number, and the function and check its place names.
const STOPS = [
    { lines: ["abc"], number: 106, name: "dialogue::read_number", file: "dialogue.cpp", check: /check_io\(\)/ },
    { lines: ["32768"], number: 201, name: "dialogue::read_number", file: "dialogue.cpp", check: /check_range16\(/ },
    {
        lines: ["4", "1", "3", "40000"],
        number: 201,
        name: "dialogue::read_number",
        file: "dialogue.cpp",
        check: /check_range16\(/,
    },
    {
        lines: ["4", "1", "3", "-32768"],
        number: 201,
        name: "calendar::compute_weekday",
        file: "weekday.cpp",
        check: /check_range16\(/,
    },
    {
        lines: ["4", "32767", "12", "2000"],
        number: 201,
        name: "calendar::day_number",
        file: "weekday.cpp",
        check: /check_range16\(/,
    },
];

const shared = suite("run-time stops", () => {
    const places = new Map(); // place -> the check it names

    for (const stop of STOPS) {
        it(`stops with ${stop.number} after ${stop.lines.join(", ")}, naming the check in ${stop.name}`, async () => {
            const place = await stopAfter(stop.lines, stop.number, typedRows(stop.lines));
            const { name, file, text } = outermostFrame(place);
            assert.deepEqual({ name, file }, { name: stop.name, file: stop.file });
            // Without the call, the function's first line: its name.
            const functionName = stop.name.split("::").at(-1);
            assert.match(text, NAMES_THE_CALL ? stop.check : new RegExp(`\\b${functionName}\\(`));
            places.set(place, `${file}: ${text.trim()}`);
        });
    }

    it("names one place for each check (each function, in WebKit), and different places for different ones", () => {
        const key = (stop) => `${stop.file} ${stop.name}` + (NAMES_THE_CALL ? ` ${stop.check}` : "");
        assert.equal(places.size, new Set(STOPS.map(key)).size, [...places.values()].join("; "));
    });
});
