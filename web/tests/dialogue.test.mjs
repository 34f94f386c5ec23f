// The dialogue in the page, screen by screen, as every other driver of the
// program makes it: each dialogue run of tests/screens/runs.txt, cell by
// cell with the cursor, and its end; and the line editor's keys.

import {
    assert,
    BANNER,
    closing,
    dateEntry,
    DEADLINE_MS,
    exitStatus,
    expectScreen,
    it,
    openProgram,
    readScreen,
    RUNS,
    suite,
    TEXT,
    type,
    typeLine,
    windowOf,
} from "./browser.mjs";

async function start(size) {
    const { page, errors } = await openProgram(shared.browser, shared.server, size);
    const opening = windowOf([...BANNER, ""], size.cols, size.rows);
    await expectScreen(page, opening, { column: 1, row: opening.length });
    return { page, errors };
}

// The closing keys of runs.txt by the names the browser presses them.
const KEYS = { Enter: "Enter", Space: " " };

// The place a stop report on the screen names. The terminal shows what it
// is given in its own time: the report may come after the exit status.
async function reportPlace(page, status) {
    const start = `${TEXT.report_start}${status}${TEXT.report_place}`;
    const reportShown = (start) => {
        const terminal = window.quorbistelmaventuro.terminal;
        const buffer = terminal.buffer.active;
        for (let y = 0; y < terminal.rows; ++y) {
            if (
                buffer
                    .getLine(buffer.baseY + y)
                    .translateToString(true)
                    .startsWith(start)
            ) {
                return true;
            }
        }
        return false;
    };
    await page.waitForFunction(reportShown, { timeout: DEADLINE_MS }, start).catch(() => {});
    const { rows } = await readScreen(page);
    const row = rows.find((shown) => shown.startsWith(start));
    assert.ok(row, `no report of stop ${status} on the screen: ${JSON.stringify(rows)}`);
    return row.slice(start.length);
}

// The window a run's transcript leaves, and the cursor at the end of its
// last row (blanks included, which the rows shown leave out).
function expected(run, place) {
    const transcript = run.transcript(place);
    const rows = windowOf(transcript, run.columns, run.rows);
    return { rows, cursor: { column: (transcript.at(-1).length % run.columns) + 1, row: rows.length } };
}

const shared = suite("dialogue", () => {
    for (const run of RUNS) {
        it(`makes the run ${run.name}`, async () => {
            const { page, errors } = await start({ cols: run.columns, rows: run.rows });
            for (const line of run.lines) {
                await typeLine(page, line);
            }
            if (run.status === "waits") {
                const { rows, cursor } = expected(run);
                await expectScreen(page, rows, cursor);
            } else if (run.status === 0) {
                const { rows, cursor } = expected(run);
                await expectScreen(page, rows, cursor);
                await type(page, [KEYS[run.key] ?? run.key]);
                assert.deepEqual(await exitStatus(page), { code: 0, status: "Programma terminato (codice 0)" });
                await expectScreen(page, rows, cursor);
            } else {
                assert.equal((await exitStatus(page)).code, run.status);
                const place = await reportPlace(page, run.status);
                assert.match(place, /^[0-9A-F]{8}$/);
                const { rows, cursor } = expected(run, place);
                await expectScreen(page, rows, cursor);
            }
            assert.deepEqual(errors, []);
        });
    }

    it("edits a line with Left, Home, End, Backspace and Esc", async () => {
        const { page } = await start({ cols: 80, rows: 25 });
        await typeLine(page, "4");
        // Left, then typing overwrites: 19 becomes 15.
        await type(page, ["1", "9", "ArrowLeft", "5", "Enter"]);
        // Esc erases the whole line, the part right of the cursor too.
        await type(page, ["7", "7", "ArrowLeft", "Escape"]);
        await expectScreen(page, [...BANNER, "4", "", TEXT.day_prompt + "15", TEXT.month_prompt.trimEnd()], {
            column: 24,
            row: 15,
        });
        // Backspace after Left does nothing; at the end it erases.
        await type(page, ["1", "3", "ArrowLeft", "Backspace", "End", "Backspace", "0", "Enter"]);
        // Home, then typing overwrites the first digit; End goes back.
        await type(page, ["9", "5", "8", "Home", "1", "End", "2", "Enter"]);
        await expectScreen(page, [...BANNER, "4", ...dateEntry(15, 10, 1582), ...closing("friday")], {
            column: 1,
            row: 20,
        });
    });
});
