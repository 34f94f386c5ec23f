// The window is the terminal's size when the run starts: a terminal
// narrower than the opening prompt wraps it, one shorter than the page
// scrolls, each by the console-write rules.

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
    windowOf,
} from "./browser.mjs";

suite("window", (shared) => {
    it("wraps the 51-column prompt in a 40-column terminal", async () => {
        const { page } = await openProgram(shared.browser, shared.server, { cols: 40, rows: 25 });
        await expectScreen(page, windowOf([...BANNER, ""], 40, 25), { column: 1, row: 14 });
        for (const line of ["4", "31", "12", "32767"]) {
            await typeLine(page, line);
        }
        const transcript = [...BANNER, "4", ...dateEntry(31, 12, 32767), ...closing("sunday"), ""];
        await expectScreen(page, windowOf(transcript, 40, 25), { column: 1, row: 22 });
        await type(page, [" "]);
        assert.equal((await exitStatus(page)).code, 0);
    });

    it("scrolls the information page through a 10-row terminal", async () => {
        const { page } = await openProgram(shared.browser, shared.server, { cols: 80, rows: 10 });
        await expectScreen(page, [...BANNER.slice(2), ""]);
        await typeLine(page, "5");
        const before = [...BANNER, "5", ...INFO_PAGE, "", TEXT.day_prompt];
        await expectScreen(page, windowOf(before, 80, 10), { column: 14, row: 10 });
        for (const line of ["1", "3", "2000"]) {
            await typeLine(page, line);
        }
        const transcript = [...BANNER, "5", ...INFO_PAGE, ...dateEntry(1, 3, 2000), ...closing("wednesday"), ""];
        await expectScreen(page, windowOf(transcript, 80, 10), { column: 1, row: 10 });
        await type(page, ["x"]);
        assert.equal((await exitStatus(page)).code, 0);
    });
});
