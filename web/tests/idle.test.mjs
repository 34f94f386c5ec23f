// The key wait costs nothing: while the program waits at the closing
// prompt the page runs no script and no timer, and the key still ends it.
import { setTimeout as sleep } from "node:timers/promises";

import { assert, BANNER, closing, dateEntry, exitStatus, expectScreen, it, openProgram, suite, type, typeLine } from "./browser.mjs";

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

async function scriptSeconds(session) {
    const { metrics } = await session.send("Performance.getMetrics");
    return metrics.find((metric) => metric.name === "ScriptDuration").value;
}

suite("key wait", (shared) => {
    it("runs no script and no timer for 5 s at the closing prompt", async () => {
        const { page } = await openProgram(shared.browser, shared.server);
        await expectScreen(page, BANNER);
        for (const line of ["4", "15", "10", "1582"]) {
            await typeLine(page, line);
        }
        await expectScreen(page, [...BANNER, "4", ...dateEntry(15, 10, 1582), ...closing("friday")], {
            column: 1,
            row: 20,
        });
        const session = await page.createCDPSession();
        await session.send("Performance.enable");
        await page.tracing.start({ categories: ["devtools.timeline"] });
        const scriptBefore = await scriptSeconds(session);
        await sleep(WAIT_MS);
        const scriptAfter = await scriptSeconds(session);
        const trace = JSON.parse(new TextDecoder().decode(await page.tracing.stop()));

        const scriptMs = (scriptAfter - scriptBefore) * 1000;
        console.log(`script time while waiting ${WAIT_MS} ms: ${scriptMs.toFixed(3)} ms`);
        assert.ok(scriptMs <= SCRIPT_LIMIT_MS, `${scriptMs.toFixed(3)} ms of script in ${WAIT_MS} ms`);
        const { frameTree } = await session.send("Page.getFrameTree");
        const activity = trace.traceEvents.filter(
            (event) => ACTIVITY.has(event.name) && event.args?.data?.frame === frameTree.frame.id,
        );
        // Nothing is scheduled while waiting, and nothing repeats: a timer
        // the terminal set for its last output may still fire, once.
        assert.deepEqual(activity.filter((event) => event.name === "TimerInstall"), []);
        const fired = activity.filter((event) => event.name === "TimerFire").map((event) => event.args.data.timerId);
        assert.equal(new Set(fired).size, fired.length, "a timer fired more than once");
        // The program and the page themselves run nothing at all.
        const ours = activity.filter((event) => /quorbistelmaventuro|page\.js/.test(event.args.data.url ?? ""));
        assert.deepEqual(ours, []);

        await type(page, ["Enter"]);
        assert.equal((await exitStatus(page)).code, 0);
    });
});
