// Run-time stops in the page: the report at the cursor, right after the
// typed line, the status line and the exit status; and the report's place,
// resolved with the DWARF of the debug build, names the failed check.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, it } from "node:test";

import {
    dateEntry,
    exitStatus,
    expectScreen,
    fixture,
    openProgram,
    readScreen,
    SITE,
    typeLine,
    withBrowser,
} from "./browser.mjs";

const BANNER = fixture("banner.txt");
const DEBUG_WASM = process.env.QV_DEBUG_WASM ?? path.join(SITE, "../quorbistelmaventuro.debug.wasm");
const SYMBOLIZER = process.env.QV_SYMBOLIZER ?? "llvm-symbolizer";

const shared = withBrowser({ before, after });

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
    const report = (await readScreen(page)).rows[rows.length];
    const place = report.match(/^Runtime error \d+ at \$([0-9A-F]{8})$/)?.[1];
    assert.ok(place, `no stop report in "${report}"`);
    await expectScreen(page, [...rows, `Runtime error ${number} at $${place}`, `  $${place}`, ""], {
        column: 1,
        row: rows.length + 4,
    });
    assert.deepEqual(errors, []);
    return place;
}

// The source line that llvm-symbolizer gives for a place in the code: that
// of the outermost frame, the function that ran the check, which the range
// check is compiled into.
function sourceLineOf(place) {
    const answer = execFileSync(SYMBOLIZER, ["--obj=" + DEBUG_WASM, "0x" + place], { encoding: "utf8" });
    const [, file, line] = [...answer.matchAll(/^(\/.*):(\d+):\d+$/gm)].at(-1);
    return { file: path.basename(file), text: fs.readFileSync(file, "utf8").split("\n")[Number(line) - 1] };
}

describe("run-time stops", () => {
    it("stops with 106 on a choice that is not a number; the place is the check_io after the read", async () => {
        const place = await stopAfter(["abc"], 106, [...BANNER, "abc"]);
        const { file, text } = sourceLineOf(place);
        assert.equal(file, "dialogue.cpp");
        assert.match(text, /check_io\(\)/);
    });

    it("stops with 201 on a year out of range; the place is the check_range16 of that read", async () => {
        const place = await stopAfter(["4", "1", "3", "40000"], 201, [...BANNER, "4", ...dateEntry(1, 3, 40000)]);
        const { file, text } = sourceLineOf(place);
        assert.equal(file, "dialogue.cpp");
        assert.match(text, /check_range16\(/);
    });

    it("names the calendar's own check for a year of -32768", async () => {
        const place = await stopAfter(["4", "1", "3", "-32768"], 201, [...BANNER, "4", ...dateEntry(1, 3, -32768)]);
        const { file, text } = sourceLineOf(place);
        assert.equal(file, "weekday.cpp");
        assert.match(text, /check_range16\(.*year/);
    });
});
