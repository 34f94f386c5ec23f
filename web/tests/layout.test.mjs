// The page in any window from 320 px wide: the terminal fits at a legible
// size with as many columns and rows as the room allows, nothing scrolls
// sideways, the status line and the button show without scrolling, the
// page is centred, the size is taken again at each start, and a tap on the
// terminal gives it the keyboard. Screenshots of each window size go to
// QV_SCREENSHOTS when it is set.
import fs from "node:fs";
import path from "node:path";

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

const SCREENSHOTS = process.env.QV_SCREENSHOTS;
const SMALLEST_FONT_PX = 12;


const WINDOWS = [
    { name: "desktop-1280x800", viewport: { width: 1280, height: 800 }, cols: 80, rows: 25 },
    {
        name: "phone-390x844",
        viewport: { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 },
        foldHolds: true,
    },
    { name: "small-320x568", viewport: { width: 320, height: 568 }, foldHolds: true },
    { name: "window-600x500", viewport: { width: 600, height: 500 }, foldHolds: true },
];

// What the page's layout measures: widths, the fold, the font sizes.
function layout(page) {
    return page.evaluate(() => {
        const terminal = window.quorbistelmaventuro.terminal;
        const main = document.querySelector("main").getBoundingClientRect();
        const bottom = (id) => document.getElementById(id).getBoundingClientRect().bottom;
        const sizes = [...document.querySelectorAll("h1, p, button, .xterm-rows")]
            .filter((element) => element.getClientRects().length > 0)
            .map((element) => parseFloat(getComputedStyle(element).fontSize));
        const screen = document.querySelector(".xterm-screen").getBoundingClientRect();
        const box = getComputedStyle(document.getElementById("terminale"));
        return {
            cols: terminal.cols,
            rows: terminal.rows,
            cellWidth: screen.width / terminal.cols,
            cellHeight: screen.height / terminal.rows,
            screenRight: screen.right + parseFloat(box.paddingRight),
            pageWidth: document.documentElement.clientWidth,
            scrollWidth: document.documentElement.scrollWidth,
            scrollHeight: document.documentElement.scrollHeight,
            height: window.innerHeight,
            statusBottom: bottom("stato"),
            buttonBottom: bottom("nuova-esecuzione"),
            leftMargin: main.left,
            rightMargin: document.documentElement.clientWidth - main.right,
            smallestFont: Math.min(...sizes),
            mainPadding: parseFloat(getComputedStyle(document.querySelector("main")).paddingRight),
        };
    });
}

async function shoot(page, name, step) {
    if (SCREENSHOTS) {
        fs.mkdirSync(SCREENSHOTS, { recursive: true });
        await page.screenshot({ path: path.join(SCREENSHOTS, `${name}-${step}.png`) });
    }
}

suite("layout", (shared) => {
    for (const window of WINDOWS) {
        it(`fits ${window.name}: legible, no sideways scroll, as many columns as fit`, async () => {
            const { page } = await openProgram(shared.browser, shared.server, {}, { viewport: window.viewport });
            const shown = await layout(page);
            const { cols, rows } = shown;
            await expectScreen(page, windowOf([...BANNER, ""], cols, rows));
            await shoot(page, window.name, "1-first-screen");
            assert.ok(shown.smallestFont >= SMALLEST_FONT_PX, `a font of ${shown.smallestFont} px`);
            assert.ok(shown.scrollWidth <= shown.pageWidth, `${shown.scrollWidth} px wide in ${shown.pageWidth}`);
            assert.ok(shown.screenRight <= shown.pageWidth, "the terminal is cut on the right");
            if (window.cols) {
                assert.deepEqual({ cols, rows }, { cols: window.cols, rows: window.rows });
                assert.ok(Math.abs(shown.leftMargin - shown.rightMargin) <= 1, "the page is not centred");
            } else {
                // One more column would not fit.
                assert.ok(cols < 80 && cols >= 40, `${cols} columns`);
                assert.ok(shown.screenRight + shown.cellWidth > shown.pageWidth - shown.mainPadding, `room left beside ${cols} columns`);
            }
            if (window.foldHolds) {
                assert.ok(shown.statusBottom <= shown.height, "the status line is below the fold");
                assert.ok(shown.buttonBottom <= shown.height, "the button is below the fold");
                assert.ok(shown.scrollHeight <= shown.height, "the page scrolls");
            }

            await typeLine(page, "5");
            const info = [...BANNER, "5", ...INFO_PAGE, "", TEXT.day_prompt];
            await expectScreen(page, windowOf(info, cols, rows));
            await shoot(page, window.name, "2-info-page");
            for (const line of ["15", "10", "1582"]) {
                await typeLine(page, line);
            }
            const result = [...BANNER, "5", ...INFO_PAGE, ...dateEntry(15, 10, 1582), ...closing("friday"), ""];
            await expectScreen(page, windowOf(result, cols, rows));
            await shoot(page, window.name, "3-result");
            await type(page, ["Enter"]);
            assert.equal((await exitStatus(page)).code, 0);
            await shoot(page, window.name, "4-end");
        });
    }

    it("takes the window's size again at each start", async () => {
        const { page } = await openProgram(shared.browser, shared.server, {}, { viewport: { width: 1280, height: 800 } });
        await expectScreen(page, BANNER);
        await page.setViewport({ width: 400, height: 600 });
        await page.click("#nuova-esecuzione");
        await page.waitForFunction(() => window.quorbistelmaventuro.runs === 2);
        const { cols, rows, scrollWidth, pageWidth } = await layout(page);
        assert.ok(cols < 80, `still ${cols} columns`);
        assert.ok(scrollWidth <= pageWidth);
        await expectScreen(page, windowOf([...BANNER, ""], cols, rows));
    });

    it("gives the terminal the keyboard on a tap", async () => {
        const viewport = WINDOWS[1].viewport;
        const { page } = await openProgram(shared.browser, shared.server, {}, { viewport });
        await page.evaluate(() => document.activeElement.blur());
        const box = await page.$eval("#terminale", (element) => element.getBoundingClientRect().toJSON());
        await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
        await page.waitForFunction(() => document.activeElement?.classList.contains("xterm-helper-textarea"), {
            timeout: 5000,
        });
        await type(page, ["4", "Enter"]);
        const { cols, rows } = await layout(page);
        await expectScreen(page, windowOf([...BANNER, "4", "", TEXT.day_prompt], cols, rows));
    });
});
