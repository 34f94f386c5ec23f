// Keyboard users: Tab is the program's key while it runs, Shift+Tab leaves
// the terminal for the button, after the end Tab reaches the button, and
// the terminal shows a ring while it has the focus. The clipboard as in a
// modern console: Ctrl+V and Shift+Insert paste, each byte a typed key;
// Ctrl+C copies a selection and types nothing; without one it is a key.
// Typing that comes as input events alone (dictation, handwriting, some
// on-screen keyboards) gives its characters, Enter and Backspace once each.
import {
    assert,
    BANNER,
    chromiumOnly,
    exitStatus,
    expectScreen,
    it,
    openProgram,
    suite,
    TEXT,
    type,
    typeLine,
} from "./browser.mjs";

const TAB_PICTURE = "\u25CB"; // byte 9 as the PC shows it
const CTRL_C_PICTURE = "\u2665"; // byte 3

function focused(page) {
    return page.evaluate(() => {
        const active = document.activeElement;
        return active.id || (active.classList.contains("xterm-helper-textarea") ? "terminal" : active.tagName);
    });
}

function ringColour(page) {
    return page.$eval("#terminale", (element) => getComputedStyle(element).outlineColor);
}

async function chord(page, modifier, key) {
    await page.keyboard.down(modifier);
    await page.keyboard.press(key);
    await page.keyboard.up(modifier);
}

async function atDayPrompt(shared, { clipboard = true } = {}) {
    if (clipboard) {
        const context = shared.browser.defaultBrowserContext();
        await context.overridePermissions(shared.server.url, [
            "clipboard-read",
            "clipboard-write",
            "clipboard-sanitized-write",
        ]);
    }
    const { page } = await openProgram(shared.browser, shared.server);
    await expectScreen(page, BANNER);
    await typeLine(page, "4");
    const rows = [...BANNER, "4", ""];
    await expectScreen(page, [...rows, TEXT.day_prompt.trimEnd()]);
    return { page, rows };
}

suite("keyboard", (shared) => {
    it("keeps Tab for the program, leaves with Shift+Tab, and reaches the button with Tab after the end", async () => {
        const { page } = await openProgram(shared.browser, shared.server);
        await expectScreen(page, BANNER);
        assert.equal(await focused(page), "terminal");
        const ring = await ringColour(page);
        await type(page, ["Tab"]);
        await expectScreen(page, [...BANNER, TAB_PICTURE]);
        assert.equal(await focused(page), "terminal");

        await chord(page, "Shift", "Tab");
        assert.equal(await focused(page), "nuova-esecuzione");
        assert.notEqual(await ringColour(page), ring, "the ring stays when the terminal has lost the focus");
        await expectScreen(page, [...BANNER, TAB_PICTURE]);
        const help = await page.$eval("#aiuto", (element) => element.textContent);
        assert.match(help, /Maiusc\+Tab/);
        assert.equal(
            await page.$eval(".xterm-helper-textarea", (element) => element.getAttribute("aria-describedby")),
            "aiuto",
        );

        await chord(page, "Shift", "Tab");
        assert.equal(await focused(page), "terminal");
        await type(page, ["Backspace"]);
        await typeLine(page, "abc");
        assert.equal((await exitStatus(page)).code, 106);
        await type(page, ["Tab"]);
        assert.equal(await focused(page), "nuova-esecuzione");
    });

    it("takes text, line breaks and deletions from input events without key events, once each", async () => {
        const { page, rows } = await atDayPrompt(shared, { clipboard: false });
        // As a browser fires them: beforeinput, and input where the
        // text field takes the edit.
        const input = (inputType, data = null) =>
            page.evaluate(
                (inputType, data) => {
                    const field = document.querySelector(".xterm-helper-textarea");
                    const edit = { inputType, data, bubbles: true, cancelable: true };
                    if (field.dispatchEvent(new InputEvent("beforeinput", edit))) {
                        if (data !== null) {
                            field.value += data;
                        }
                        field.dispatchEvent(new InputEvent("input", { ...edit, cancelable: false }));
                    }
                },
                inputType,
                data,
            );
        for (const [inputType, data] of [
            ["insertText", "1"],
            ["insertText", "7"],
            ["deleteContentBackward"],
            ["insertText", "5"],
            ["insertLineBreak"],
            ["insertText", "10"],
            ["insertLineBreak"],
        ]) {
            await input(inputType, data);
        }
        await expectScreen(page, [
            ...rows,
            TEXT.day_prompt + "15",
            TEXT.month_prompt + "10",
            TEXT.year_prompt.trimEnd(),
        ]);
    });

    it("shows a ring around the terminal only while it has the focus", async () => {
        const { page } = await openProgram(shared.browser, shared.server);
        await expectScreen(page, BANNER);
        const withFocus = await ringColour(page);
        await page.evaluate(() => document.activeElement.blur());
        const without = await ringColour(page);
        assert.notEqual(withFocus, without);
        assert.match(without, /rgba\(0, 0, 0, 0\)|transparent/);
    });

    const clipboard = chromiumOnly("its driver cannot give the page the clipboard");

    it("pastes with Ctrl+V and Shift+Insert, each byte a key", clipboard, async () => {
        const { page, rows } = await atDayPrompt(shared);
        await page.evaluate(() => navigator.clipboard.writeText("1"));
        await chord(page, "Control", "v");
        await page.evaluate(() => navigator.clipboard.writeText("5\r10"));
        await chord(page, "Shift", "Insert");
        await expectScreen(page, [...rows, TEXT.day_prompt + "15", TEXT.month_prompt + "10"]);
    });

    it("copies a selection with Ctrl+C and types nothing; without one Ctrl+C is a key", clipboard, async () => {
        const { page, rows } = await atDayPrompt(shared);
        await page.evaluate(() => navigator.clipboard.writeText(""));
        await page.evaluate(() => window.quorbistelmaventuro.terminal.selectLines(3, 3));
        await chord(page, "Control", "c");
        await page.waitForFunction(async () => (await navigator.clipboard.readText()) !== "", { timeout: 5000 });
        assert.equal((await page.evaluate(() => navigator.clipboard.readText())).trimEnd(), BANNER[3]);
        await expectScreen(page, [...rows, TEXT.day_prompt.trimEnd()]);

        await page.evaluate(() => window.quorbistelmaventuro.terminal.clearSelection());
        await chord(page, "Control", "c");
        await expectScreen(page, [...rows, TEXT.day_prompt + CTRL_C_PICTURE]);
    });
});
