// The page in any window from 320 px wide, and on phones as they lay a
// page out: the terminal fits at a legible size with as many columns and
// rows as the room allows, nothing scrolls sideways, the status line and
// the button show without scrolling, the page is centred, the size is
// taken again at each start; on a phone a tap on the terminal gives it the
// keyboard, a finger drag scrolls its rows back and forth, and the row
// typed on stays in view when the on-screen keyboard opens. Screenshots of
// each window size go to QV_SCREENSHOTS when it is set.
import fs from "node:fs";
import path from "node:path";

import {
    assert,
    BANNER,
    chromiumOnly,
    closing,
    skipIn,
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

// A phone: its screen in CSS pixels, the page laid out as on a phone
// (as wide as the screen, wider content zooming it out), touch.
const phone = (width, height, deviceScaleFactor) => ({
    width,
    height,
    isMobile: true,
    hasTouch: true,
    deviceScaleFactor,
});
const PHONES = chromiumOnly("only Chromium's driver lays a page out as a phone does");

const WINDOWS = [
    { name: "desktop-1280x800", viewport: { width: 1280, height: 800 }, cols: 80, rows: 25 },
    { name: "phone-390x844", viewport: phone(390, 844, 3), foldHolds: true, skip: PHONES },
    { name: "phone-320x568", viewport: phone(320, 568, 2), foldHolds: true, skip: PHONES },
    { name: "phone-844x390", viewport: phone(844, 390, 2), foldHolds: true, skip: PHONES },
    {
        name: "small-320x568",
        viewport: { width: 320, height: 568 },
        foldHolds: true,
        skip: skipIn(["webkit"], "MiniBrowser's window is never narrower than 447 px"),
    },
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
            height: document.documentElement.clientHeight,
            zoomedOut: window.visualViewport.scale < 1 || window.innerWidth > document.documentElement.clientWidth,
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
        it(`fits ${window.name}: legible, no sideways scroll, as many columns as fit`, window.skip ?? {}, async () => {
            const { page } = await openProgram(shared.browser, shared.server, {}, { viewport: window.viewport });
            const shown = await layout(page);
            const { cols, rows } = shown;
            await expectScreen(page, windowOf([...BANNER, ""], cols, rows));
            await shoot(page, window.name, "1-first-screen");
            assert.ok(shown.smallestFont >= SMALLEST_FONT_PX, `a font of ${shown.smallestFont} px`);
            assert.ok(shown.scrollWidth <= shown.pageWidth, `${shown.scrollWidth} px wide in ${shown.pageWidth}`);
            assert.ok(shown.screenRight <= shown.pageWidth, "the terminal is cut on the right");
            assert.equal(shown.zoomedOut, false, "the page is wider than the screen");
            if (window.cols || shown.pageWidth >= 800) {
                assert.deepEqual(cols, 80);
                if (window.rows) {
                    assert.deepEqual(rows, window.rows);
                }
                assert.ok(Math.abs(shown.leftMargin - shown.rightMargin) <= 1, "the page is not centred");
            } else {
                // All 80 columns, or one more would not fit (WebKit draws
                // a cell in whole pixels, where 80 fit in 600).
                assert.ok(cols >= 40, `${cols} columns`);
                if (cols < 80) {
                    assert.ok(
                        shown.screenRight + shown.cellWidth > shown.pageWidth - shown.mainPadding,
                        `room left beside ${cols} columns`,
                    );
                }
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
        const { page } = await openProgram(
            shared.browser,
            shared.server,
            {},
            { viewport: { width: 1280, height: 800 } },
        );
        await expectScreen(page, BANNER);
        await page.setViewport({ width: 400, height: 600 });
        await page.click("#nuova-esecuzione");
        await page.waitForFunction(() => window.quorbistelmaventuro.runs === 2);
        const { cols, rows, scrollWidth, pageWidth } = await layout(page);
        assert.ok(cols < 80, `still ${cols} columns`);
        assert.ok(scrollWidth <= pageWidth);
        await expectScreen(page, windowOf([...BANNER, ""], cols, rows));
    });

    it("gives the terminal the keyboard on a tap", PHONES, async () => {
        const { page } = await openProgram(shared.browser, shared.server, {}, { viewport: phone(390, 844, 3) });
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

    it("scrolls the terminal's rows back and forth with a finger", PHONES, async () => {
        const { page } = await openProgram(shared.browser, shared.server, {}, { viewport: phone(390, 844, 3) });
        await typeLine(page, "5");
        const { cols, rows } = await layout(page);
        const info = [...BANNER, "5", ...INFO_PAGE, "", TEXT.day_prompt];
        await expectScreen(page, windowOf(info, cols, rows));
        const box = await page.$eval(".xterm-screen", (element) => element.getBoundingClientRect().toJSON());
        const drag = async (from, to) => {
            const x = box.x + box.width / 2;
            await page.touchscreen.touchStart(x, from);
            for (let step = 1; step <= 10; ++step) {
                await page.touchscreen.touchMove(x, from + ((to - from) * step) / 10);
            }
            await page.touchscreen.touchEnd();
        };
        const topRow = () =>
            page.evaluate(() => {
                const buffer = window.quorbistelmaventuro.terminal.buffer.active;
                return { top: buffer.viewportY, bottom: buffer.baseY };
            });
        const atEnd = await topRow();
        assert.ok(atEnd.bottom > 0, "nothing above the window to scroll back to");
        // Down the screen: back to the rows above, the banner's first.
        for (let drags = 0; drags < 10 && (await topRow()).top > 0; ++drags) {
            await drag(box.y + 20, box.y + box.height - 20);
        }
        assert.equal((await topRow()).top, 0);
        const scrolledBack = await page.evaluate(() => document.querySelector(".xterm-rows").textContent);
        assert.match(scrolledBack, /QUORBISTELMAVENTURO/);
        // Up the screen: forth to the window again.
        for (let drags = 0; drags < 10 && (await topRow()).top < atEnd.bottom; ++drags) {
            await drag(box.y + box.height - 20, box.y + 20);
        }
        assert.deepEqual(await topRow(), atEnd);
        assert.equal(await page.evaluate(() => window.scrollY), 0, "the page scrolled with the rows");
    });

    // The on-screen keyboard takes the lower part of the screen: the
    // visual viewport shrinks, as the layout viewport does where the
    // keyboard resizes the page.
    const keyboards = [
        { name: "phone-390x844", viewport: phone(390, 844, 3), keyboard: 336 },
        { name: "phone-320x568", viewport: phone(320, 568, 2), keyboard: 260 },
        { name: "phone-844x390", viewport: phone(844, 390, 2), keyboard: 200 },
    ];
    for (const { name, viewport, keyboard } of keyboards) {
        it(`keeps the row typed on in view when the on-screen keyboard opens: ${name}`, PHONES, async () => {
            const { page } = await openProgram(shared.browser, shared.server, {}, { viewport });
            await typeLine(page, "5");
            await typeLine(page, "1");
            const { cols, rows } = await layout(page);
            await expectScreen(
                page,
                windowOf([...BANNER, "5", ...INFO_PAGE, "", TEXT.day_prompt + "1", TEXT.month_prompt], cols, rows),
            );
            await page.setViewport({ ...viewport, height: viewport.height - keyboard });
            const cursorRow = () =>
                page.evaluate(() => {
                    const terminal = window.quorbistelmaventuro.terminal;
                    const row = document.querySelectorAll(".xterm-rows > div")[terminal.buffer.active.cursorY];
                    const box = row.getBoundingClientRect();
                    const view = window.visualViewport;
                    return { top: box.top - view.offsetTop, bottom: box.bottom - view.offsetTop, height: view.height };
                });
            await page
                .waitForFunction(
                    () => {
                        const terminal = window.quorbistelmaventuro.terminal;
                        const row = document.querySelectorAll(".xterm-rows > div")[terminal.buffer.active.cursorY];
                        const box = row.getBoundingClientRect();
                        const view = window.visualViewport;
                        // Within a pixel: the page scrolls by whole device pixels.
                        return box.top >= view.offsetTop - 1 && box.bottom <= view.offsetTop + view.height + 1;
                    },
                    { timeout: 5000 },
                )
                .catch(() => {});
            const shown = await cursorRow();
            assert.ok(
                shown.top >= -1 && shown.bottom <= shown.height + 1,
                `the row typed on at ${JSON.stringify(shown)}`,
            );
            await shoot(page, name, "5-keyboard-open");
        });
    }
});
