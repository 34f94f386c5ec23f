// Screen-reader users: what the program writes reaches the browser's
// accessibility tree through a polite live region (each finished line and
// each prompt once), the status line is a status, the terminal's input is
// labelled in Italian; and axe-core finds no violation on the page, running
// or ended, wide or narrow.
import fs from "node:fs";
import { createRequire } from "node:module";

import {
    assert,
    BANNER,
    chromiumOnly,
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

const AXE = fs.readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");

// Every node of the accessibility tree, with its role, its name and the
// names within it.
async function accessibilityNodes(page) {
    const nodes = [];
    const walk = (node) => {
        const entry = { role: node.role, name: node.name ?? "", text: node.name ?? "" };
        nodes.push(entry);
        for (const child of node.children ?? []) {
            entry.text += " " + walk(child);
        }
        return entry.text;
    };
    walk(await page.accessibility.snapshot({ interestingOnly: false }));
    return nodes;
}

async function axeViolations(page) {
    await page.evaluate(AXE);
    return page.evaluate(async () => {
        const results = await window.axe.run(document, { runOnly: ["wcag2a", "wcag2aa", "wcag21aa", "wcag22aa"] });
        return results.violations.map((violation) => `${violation.id}: ${violation.nodes.length}`);
    });
}

function transcript(page) {
    return page.$$eval("#trascrizione p", (lines) => lines.map((line) => line.textContent));
}

suite("accessibility", (shared) => {
    it("reads every line and prompt of a whole run once into the live log", async () => {
        const { page } = await openProgram(shared.browser, shared.server);
        await expectScreen(page, BANNER);
        for (const line of ["4", "15", "10", "1582"]) {
            await typeLine(page, line);
        }
        await expectScreen(page, [...BANNER, "4", ...dateEntry(15, 10, 1582), ...closing("friday")]);
        await type(page, ["Enter"]);
        assert.equal((await exitStatus(page)).code, 0);
        await page.waitForFunction(
            (closingPrompt) => document.getElementById("trascrizione").textContent.includes(closingPrompt),
            { timeout: 5000 },
            TEXT.closing_prompt,
        );

        // Each line once, the prompts apart from what was typed at them;
        // not the banner's borders, which have nothing to say.
        const banner = BANNER.map((line) => line.trim()).filter((line) => !/^[-| ]*$/.test(line));
        assert.equal(banner.length, 4);
        assert.deepEqual(await transcript(page), [
            ...banner,
            "4",
            TEXT.day_prompt.trim(),
            "15",
            TEXT.month_prompt.trim(),
            "10",
            TEXT.year_prompt.trim(),
            "1582",
            TEXT.result_label + TEXT.friday,
            TEXT.closing_prompt,
        ]);

        const live = await page.$eval("#trascrizione", (element) => element.getAttribute("aria-live"));
        assert.equal(live, "polite");
    });

    it(
        "gives the prompts, the result, the log, the status and the input their roles in Chromium's accessibility tree",
        chromiumOnly("the accessibility tree is read over Chromium's DevTools protocol"),
        async () => {
            const { page } = await openProgram(shared.browser, shared.server);
            await expectScreen(page, BANNER);
            for (const line of ["4", "15", "10", "1582"]) {
                await typeLine(page, line);
            }
            await type(page, ["Enter"]);
            assert.equal((await exitStatus(page)).code, 0);
            const nodes = await accessibilityNodes(page);
            const names = nodes.map((node) => node.name);
            for (const text of [
                TEXT.day_prompt,
                TEXT.month_prompt,
                TEXT.year_prompt,
                TEXT.result_label + TEXT.friday,
            ]) {
                assert.ok(
                    names.some((name) => name.includes(text.trim())),
                    `no "${text.trim()}" in the tree`,
                );
            }
            assert.ok(
                nodes.some((node) => node.role === "log"),
                "no live log",
            );
            assert.ok(
                nodes.some((node) => node.role === "status" && node.text.includes("Programma terminato (codice 0)")),
                "the status line is not a status",
            );
            const input = nodes.find((node) => node.role === "textbox");
            assert.match(input.name, /^Terminale del programma/);
        },
    );

    it("announces a stop's report, in English, before the status that follows it", async () => {
        const { page } = await openProgram(shared.browser, shared.server);
        await expectScreen(page, BANNER);
        // What reaches the live log and the status, in order.
        await page.evaluate(() => {
            window.announced = [];
            const log = document.getElementById("trascrizione");
            const status = document.getElementById("stato");
            new MutationObserver((changes) => {
                for (const change of changes) {
                    const node = change.target === status ? status : change.addedNodes[0];
                    if (node) {
                        window.announced.push({ text: node.textContent, lang: node.lang });
                    }
                }
            }).observe(log, { childList: true });
            new MutationObserver(() => window.announced.push({ text: status.textContent, lang: "" })).observe(status, {
                childList: true,
                characterData: true,
                subtree: true,
            });
        });
        await typeLine(page, "abc");
        assert.equal((await exitStatus(page)).code, 106);
        const announced = await page.evaluate(() => window.announced);
        const place = announced.find((line) => line.text.startsWith(TEXT.report_start))?.text.slice(-8);
        assert.ok(place, JSON.stringify(announced));
        assert.deepEqual(announced.slice(-4), [
            { text: "abc", lang: "" },
            { text: TEXT.report_start + "106" + TEXT.report_place + place, lang: "en" },
            { text: TEXT.report_second_line.trim() + place, lang: "en" },
            { text: "Programma terminato per errore di esecuzione (codice 106)", lang: "" },
        ]);
    });

    const states = [
        { name: "running, wide", viewport: { width: 1280, height: 800 } },
        { name: "ended, narrow", viewport: { width: 320, height: 568 }, end: true },
    ];
    for (const { name, viewport, end } of states) {
        it(`has no axe-core violation: ${name}`, async () => {
            const { page } = await openProgram(shared.browser, shared.server, {}, { viewport });
            await page.waitForFunction(
                (prompt) => document.getElementById("trascrizione").textContent.includes(prompt),
                { timeout: 5000 },
                TEXT.opening_prompt,
            );
            if (end) {
                await typeLine(page, "x");
                await exitStatus(page);
            }
            assert.deepEqual(await axeViolations(page), []);
        });
    }
});
