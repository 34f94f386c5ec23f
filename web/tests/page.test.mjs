// The page around the program: its texts, the focus, what it loads, the
// glyphs of the PC pictures, the button for a new run.

import {
    assert,
    BANNER,
    closing,
    dateEntry,
    exitStatus,
    expectScreen,
    it,
    openProgram,
    suite,
    TEXT,
    type,
    typeLine,
} from "./browser.mjs";

function pageTexts(page) {
    return page.evaluate(() => ({
        language: document.documentElement.lang,
        title: document.title,
        heading: document.querySelector("h1").textContent,
        status: document.getElementById("stato").textContent,
        button: document.getElementById("nuova-esecuzione").textContent,
        focused: document.activeElement.classList.contains("xterm-helper-textarea"),
        font: window.quorbistelmaventuro.terminal.options.fontFamily,
        fontLoaded: document.fonts.check('16px "Quorbistelmaventuro Mono"'),
    }));
}

suite("page", (shared) => {
    it("shows the program in Italian, with the focus on the terminal and nothing loaded from elsewhere", async () => {
        const { page, requests, errors } = await openProgram(shared.browser, shared.server);
        await expectScreen(page, BANNER);
        assert.deepEqual(await pageTexts(page), {
            language: "it",
            title: "Quorbistelmaventuro",
            heading: "Quorbistelmaventuro",
            status: "Programma in esecuzione",
            button: "Nuova esecuzione",
            focused: true,
            font: '"Quorbistelmaventuro Mono", "DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono", monospace',
            fontLoaded: true,
        });
        const elsewhere = requests.filter((url) => !url.startsWith(shared.server.url) && !url.startsWith("data:"));
        assert.deepEqual(elsewhere, []);
        assert.deepEqual(errors, []);
    });

    it("echoes typed control characters as the PC's pictures and € as itself", async () => {
        const { page } = await openProgram(shared.browser, shared.server);
        await expectScreen(page, BANNER);
        for (const key of ["a", "b", "c", "d"]) {
            await page.keyboard.down("Control");
            await page.keyboard.press(key);
            await page.keyboard.up("Control");
        }
        await page.keyboard.sendCharacter("€");
        await expectScreen(page, [...BANNER, "☺☻♥♦€"], { column: 6, row: 12 });
    });

    it("hands the terminal one write per finished console operation", async () => {
        const { page } = await openProgram(shared.browser, shared.server);
        await expectScreen(page, BANNER);
        await page.evaluate(() => {
            const terminal = window.quorbistelmaventuro.terminal;
            const write = terminal.write.bind(terminal);
            window.writes = [];
            terminal.write = (data, done) => {
                window.writes.push(new TextDecoder().decode(data));
                return write(data, done);
            };
        });
        // The page's own writes of nothing, which mark where the program
        // waits, carry no output.
        const takeWrites = async () =>
            (await page.evaluate(() => window.writes.splice(0))).filter((write) => write !== "");
        // The echo of a key is one operation.
        await type(page, ["4"]);
        await expectScreen(page, [...BANNER, "4"]);
        assert.deepEqual(await takeWrites(), ["4"]);
        // The prompt is one more, whatever number of cells it fills.
        await type(page, ["Enter"]);
        await expectScreen(page, [...BANNER, "4", "", TEXT.day_prompt.trimEnd()]);
        assert.deepEqual(
            (await takeWrites()).filter((write) => write.includes(TEXT.day_prompt)),
            [TEXT.day_prompt],
        );
    });

    it("starts a new run with the button once a run has ended", async () => {
        const { page } = await openProgram(shared.browser, shared.server);
        await expectScreen(page, BANNER);
        await typeLine(page, "abc");
        assert.equal((await exitStatus(page)).code, 106);
        await page.click("#nuova-esecuzione");
        await expectScreen(page, BANNER, { column: 1, row: 12 });
        const texts = await pageTexts(page);
        assert.equal(texts.status, "Programma in esecuzione");
        assert.equal(texts.focused, true);
        assert.deepEqual(await page.evaluate(() => window.quorbistelmaventuro.exitStatus), null);
        for (const line of ["4", "1", "1", "2000"]) {
            await typeLine(page, line);
        }
        await expectScreen(page, [...BANNER, "4", ...dateEntry(1, 1, 2000), ...closing("saturday")]);
        await type(page, ["Enter"]);
        assert.deepEqual(await exitStatus(page), { code: 0, status: "Programma terminato (codice 0)" });
        assert.equal(await page.evaluate(() => window.quorbistelmaventuro.runs), 2);
    });
});
