// The dialogue in the page, screen by screen, as the tmux tests check the
// native program: the same expected screens, cell by cell with the cursor.

import {
    assert,
    BANNER,
    closing,
    dateEntry,
    exitStatus,
    expectScreen,
    INFO_PAGE,
    it,
    openProgram,
    suite,
    TEXT,
    type,
    typeLine,
} from "./browser.mjs";

async function start(size) {
    const { page, errors } = await openProgram(shared.browser, shared.server, size);
    await expectScreen(page, BANNER, { column: 1, row: 12 });
    return { page, errors };
}

const shared = suite("dialogue", () => {
    it("runs choice 4 with 15, 10, 1582 to Friday and ends on Space with status 0", async () => {
        const { page, errors } = await start();
        for (const line of ["4", "15", "10", "1582"]) {
            await typeLine(page, line);
        }
        const screen = [...BANNER, "4", ...dateEntry(15, 10, 1582), ...closing("friday")];
        await expectScreen(page, screen, { column: 1, row: 20 });
        await type(page, [" "]);
        assert.deepEqual(await exitStatus(page), { code: 0, status: "Programma terminato (codice 0)" });
        await expectScreen(page, screen, { column: 1, row: 20 });
        assert.deepEqual(errors, []);
    });

    it("shows the information page for choice 5, then two empty lines before the day prompt", async () => {
        const { page } = await start({ cols: 80, rows: 40 });
        await typeLine(page, "5");
        await expectScreen(page, [...BANNER, "5", ...INFO_PAGE, "", TEXT.day_prompt.trimEnd()], {
            column: 14,
            row: 32,
        });
        for (const line of ["1", "3", "2000"]) {
            await typeLine(page, line);
        }
        await expectScreen(page, [...BANNER, "5", ...INFO_PAGE, ...dateEntry(1, 3, 2000), ...closing("wednesday")], {
            column: 1,
            row: 38,
        });
    });

    it('takes 12 from the rest of the choice line "5 12" and waits for the month on the same row', async () => {
        const { page } = await start({ cols: 80, rows: 40 });
        await typeLine(page, "5 12");
        await expectScreen(page, [...BANNER, "5 12", ...INFO_PAGE, "", TEXT.day_prompt + TEXT.month_prompt.trimEnd()], {
            column: 37,
            row: 32,
        });
    });

    it("edits a line with Left, Home, End, Backspace and Esc", async () => {
        const { page } = await start();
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

    // The calendar's own lines stand between the year line and the result.
    const messageCases = [
        {
            name: "writes the month line for month 13 and goes on to a result",
            date: [1, 13, 2000],
            lines: [TEXT.invalid_month_line],
            weekday: "sunday",
        },
        {
            name: "writes the two warning lines for the year 1500 before the result",
            date: [1, 3, 1500],
            lines: [TEXT.pre_reform_line, TEXT.wrong_answer_line],
            weekday: "monday",
        },
    ];
    for (const { name, date, lines, weekday } of messageCases) {
        it(name, async () => {
            const { page } = await start();
            for (const line of ["4", ...date.map(String)]) {
                await typeLine(page, line);
            }
            await expectScreen(page, [...BANNER, "4", ...dateEntry(...date), ...lines, ...closing(weekday)]);
        });
    }
});
