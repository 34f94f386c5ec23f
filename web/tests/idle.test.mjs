// The key wait costs nothing: while the program waits at the closing
// prompt the page sets no timer and asks for no animation frame (in every
// engine, counted by a script that runs before the page's own), Chromium's
// trace records no script of the page's and next to no script time; and
// the key still ends it.
import { setTimeout as sleep } from "node:timers/promises";

import {
    assert,
    BANNER,
    closing,
    dateEntry,
    ENGINE,
    exitStatus,
    expectScreen,
    it,
    openProgram,
    suite,
    type,
    typeLine,
} from "./browser.mjs";

const WAIT_MS = 5000;
const SCRIPT_LIMIT_MS = 5;
// What a trace records of scripts, timers and animation frames run by the page.
const ACTIVITY = new Set([
    "TimerInstall",
    "TimerFire",
    "FunctionCall",
    "EvaluateScript",
    "RequestAnimationFrame",
    "FireAnimationFrame",
    "RequestIdleCallback",
    "FireIdleCallback",
]);

// Counts every timer, animation frame and idle callback the site's scripts
// ask for, and each one that runs, by its number.
const COUNT_TIMERS = `(() => {
    const counts = (window.timerCounts = { asked: 0, ran: [] });
    for (const name of ["setTimeout", "setInterval", "requestAnimationFrame", "requestIdleCallback"]) {
        const original = window[name];
        if (original) {
            window[name] = function (callback, ...rest) {
                // The driver's own scripts set timers too: only those the
                // site's files ask for count (past this function's frame).
                const callers = new Error().stack.split("\\n").slice(1);
                if (!callers.some((frame) => frame.includes(location.origin))) {
                    return original.call(window, callback, ...rest);
                }
                const number = ++counts.asked;
                const counted = function (...args) {
                    counts.ran.push(number);
                    return typeof callback === "function" ? callback.apply(this, args) : undefined;
                };
                return original.call(window, counted, ...rest);
            };
        }
    }
})();`;

function timerCounts(page) {
    return page.evaluate(() => ({ asked: window.timerCounts.asked, ran: [...window.timerCounts.ran] }));
}

async function scriptSeconds(session) {
    const { metrics } = await session.send("Performance.getMetrics");
    return metrics.find((metric) => metric.name === "ScriptDuration").value;
}

// Chromium's own record of the wait: script time, and the trace.
async function chromiumTrace(page) {
    const session = await page.createCDPSession();
    await session.send("Performance.enable");
    await page.tracing.start({ categories: ["devtools.timeline"] });
    const scriptBefore = await scriptSeconds(session);
    return async () => {
        const scriptAfter = await scriptSeconds(session);
        const trace = JSON.parse(new TextDecoder().decode(await page.tracing.stop()));
        const { frameTree } = await session.send("Page.getFrameTree");
        return {
            scriptMs: (scriptAfter - scriptBefore) * 1000,
            activity: trace.traceEvents.filter(
                (event) => ACTIVITY.has(event.name) && event.args?.data?.frame === frameTree.frame.id,
            ),
        };
    };
}

suite("key wait", (shared) => {
    it("sets no timer for 5 s at the closing prompt, and runs none twice", async () => {
        const { page } = await openProgram(shared.browser, shared.server, {}, { first: COUNT_TIMERS });
        await expectScreen(page, BANNER);
        for (const line of ["4", "15", "10", "1582"]) {
            await typeLine(page, line);
        }
        await expectScreen(page, [...BANNER, "4", ...dateEntry(15, 10, 1582), ...closing("friday")], {
            column: 1,
            row: 20,
        });
        const traced = ENGINE === "chromium" ? await chromiumTrace(page) : null;
        const before = await timerCounts(page);
        await sleep(WAIT_MS);
        const after = await timerCounts(page);

        // Nothing is asked for while waiting, and nothing repeats: a timer
        // the terminal set for its last output may still run, once.
        assert.equal(after.asked, before.asked, "timers or frames asked for while waiting");
        const ran = after.ran.slice(before.ran.length);
        assert.equal(new Set(ran).size, ran.length, "a timer ran more than once");
        if (traced) {
            const { scriptMs, activity } = await traced();
            console.log(`script time while waiting ${WAIT_MS} ms: ${scriptMs.toFixed(3)} ms`);
            assert.ok(scriptMs <= SCRIPT_LIMIT_MS, `${scriptMs.toFixed(3)} ms of script in ${WAIT_MS} ms`);
            assert.deepEqual(
                activity.filter((event) => event.name === "TimerInstall"),
                [],
            );
            // The program and the page themselves run nothing at all.
            const ours = activity.filter((event) => /quorbistelmaventuro|page\.js/.test(event.args.data.url ?? ""));
            assert.deepEqual(ours, []);
        }

        await type(page, ["Enter"]);
        assert.equal((await exitStatus(page)).code, 0);
    });
});
