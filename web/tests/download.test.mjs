// A small download: the site's files with their sizes raw and with gzip -9
// (printed; the totals gated), each file mode 0644 with a .gz and a .br
// beside it where it compresses, no reference to a file not shipped, a
// loader without comments; the first visit fetching each file once, the
// bytes counted at the server; and, in Chromium, the time to the first
// prompt from a cold cache under Chrome's "Fast 4G" throttle, the layout
// shift on a desktop and on a phone, and Lighthouse's mobile performance
// score (all printed, the last two gated).
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";

import lighthouse from "lighthouse";
import { PredefinedNetworkConditions } from "puppeteer-core";

import {
    assert,
    BANNER,
    chromiumOnly,
    DEADLINE_MS,
    expectScreen,
    it,
    openBrowser,
    serveSite,
    SITE,
    skipIn,
    suite,
} from "./browser.mjs";

// The bytes a first visit may cost the server, against what the page needs.
const FIRST_VISIT_LIMIT = 1.05;
const LAYOUT_SHIFT_LIMIT = 0.02;
const LIGHTHOUSE_LIMIT = 95;

const GZIP_LIMIT = 200 * 1000;
const RAW_LIMIT = 700 * 1000;
const FIRST_PROMPT_TARGET_MS = 1000;
const COMPRESSED = /\.(html|css|js|wasm|svg|webmanifest|txt)$/;
const PRECOMPRESSED = /\.(gz|br)$/;

// The files a visitor loads: every file of the site but the precompressed
// copies, which a server sends in their stead.
function siteFiles() {
    return fs
        .readdirSync(SITE)
        .filter((name) => !PRECOMPRESSED.test(name))
        .sort()
        .map((name) => {
            const data = fs.readFileSync(path.join(SITE, name));
            return { name, data, raw: data.length, gzip: zlib.gzipSync(data, { level: 9 }).length };
        });
}

// Works on a page in a browser context of its own, closed afterwards:
// nothing another test loaded is in its cache.
async function withOwnPage(browser, work) {
    const context = await browser.createBrowserContext();
    try {
        return await work(await context.newPage());
    } finally {
        await context.close();
    }
}

// The site's files are the same whatever engine opens them.
const SITE_CHECKS = skipIn(
    ["firefox", "webkit"],
    "the site's files are the same in every engine: Chromium's run checks them",
);

suite("download", (shared) => {
    it("stays within 200 kB with gzip -9 and 700 kB raw", SITE_CHECKS, () => {
        const files = siteFiles();
        const total = { raw: 0, gzip: 0 };
        console.log("file                          raw     gzip -9");
        for (const file of files) {
            console.log(`${file.name.padEnd(28)}${String(file.raw).padStart(7)}  ${String(file.gzip).padStart(7)}`);
            total.raw += file.raw;
            total.gzip += file.gzip;
        }
        console.log(`${"total".padEnd(28)}${String(total.raw).padStart(7)}  ${String(total.gzip).padStart(7)}`);
        assert.ok(total.gzip <= GZIP_LIMIT, `${total.gzip} bytes with gzip -9`);
        assert.ok(total.raw <= RAW_LIMIT, `${total.raw} bytes raw`);
    });

    it("ships each file mode 0644, with a .gz and a .br of it where it compresses", SITE_CHECKS, () => {
        for (const { name, data } of siteFiles()) {
            const mode = fs.statSync(path.join(SITE, name)).mode & 0o777;
            assert.equal(mode.toString(8), "644", name);
            if (COMPRESSED.test(name)) {
                const gz = fs.readFileSync(path.join(SITE, name + ".gz"));
                const br = fs.readFileSync(path.join(SITE, name + ".br"));
                assert.ok(zlib.gunzipSync(gz).equals(data), `${name}.gz`);
                assert.ok(zlib.brotliDecompressSync(br).equals(data), `${name}.br`);
                for (const copy of [".gz", ".br"]) {
                    assert.equal((fs.statSync(path.join(SITE, name + copy)).mode & 0o777).toString(8), "644");
                }
            }
        }
    });

    it("refers to no file it does not ship, and ships the loader without comments", SITE_CHECKS, () => {
        const shipped = new Set(fs.readdirSync(SITE));
        for (const { name, data } of siteFiles().filter((file) => /\.(js|css|html)$/.test(file.name))) {
            const text = data.toString("utf8");
            for (const [, target] of text.matchAll(/sourceMappingURL=(\S+)/g)) {
                assert.ok(shipped.has(target), `${name} refers to ${target}`);
            }
        }
        const index = fs.readFileSync(path.join(SITE, "index.html"), "utf8");
        for (const [, target] of index.matchAll(/(?:href|src)="([^":]+)"/g)) {
            assert.ok(shipped.has(target), `index.html refers to ${target}`);
        }
        const worker = fs.readFileSync(path.join(SITE, "sw.js"), "utf8");
        const kept = JSON.parse(worker.match(/const FILES = (\[.*\]);/)[1]);
        for (const target of kept.filter((name) => name !== "./")) {
            assert.ok(shipped.has(target), `sw.js keeps ${target}`);
        }
        const loader = fs.readFileSync(path.join(SITE, "quorbistelmaventuro.js"), "utf8");
        assert.doesNotMatch(loader, /^\s*\/\/ /m, "a comment in the loader");
        const module = fs.readFileSync(path.join(SITE, "quorbistelmaventuro.wasm"));
        assert.ok(!module.includes("external_debug_info"), "the .wasm points at its debug file");
    });

    it(
        "ships the notices of the program, xterm.js, the font, and emscripten's runtime and C library",
        SITE_CHECKS,
        () => {
            const notice = (name) => fs.readFileSync(path.join(SITE, name), "utf8");
            assert.match(notice("LICENSE.txt"), /MIT License/);
            assert.match(notice("xterm-LICENSE.txt"), /xterm\.js authors/);
            assert.match(notice("DejaVuSansMono-LICENSE.txt"), /Bitstream Vera/);
            const emscripten = notice("emscripten-LICENSE.txt");
            for (const part of ["*", "system/lib/libc/musl/*", "system/lib/compiler-rt/*", "system/lib/dlmalloc.c"]) {
                assert.ok(emscripten.includes(`Files:\n ${part}\n`), `no notice of ${part}`);
            }
            // The licence texts the notices cite, the common ones too.
            assert.match(emscripten, /University of Illinois\/NCSA Open Source License/);
            assert.match(emscripten, /Apache License\s+Version 2\.0/);
        },
    );

    // WebKit driven by WebDriver keeps no HTTP cache: there even the
    // page's preload of the .wasm and its fetch of it are two downloads.
    const httpCache = skipIn(["webkit"], "driven by WebDriver it has no HTTP cache to keep the page's files in");

    it("fetches each file once on the first visit, the service worker's copies included", httpCache, async () => {
        // A browser of its own: nothing cached, no worker yet.
        const server = await serveSite();
        const { browser, close } = await openBrowser();
        try {
            const page = await browser.newPage();
            await page.goto(server.url);
            await page.waitForFunction(() => window.quorbistelmaventuro?.runs >= 1, { timeout: DEADLINE_MS });
            await expectScreen(page, BANNER);
            // The worker has kept every file once it controls the page.
            await page.waitForFunction(
                async () => (await navigator.serviceWorker.ready) && (await caches.keys()).length === 1,
                { timeout: DEADLINE_MS },
            );
            const cached = await page.evaluate(
                async () => (await (await caches.open((await caches.keys())[0])).keys()).length,
            );
            const worker = fs.readFileSync(path.join(SITE, "sw.js"), "utf8");
            assert.equal(cached, JSON.parse(worker.match(/const FILES = (\[.*\]);/)[1]).length);
            const sent = server.sent.reduce((sum, { bytes }) => sum + bytes, 0);
            const needed = new Map(server.sent.map(({ name, bytes }) => [name === "/" ? "/index.html" : name, bytes]));
            const neededBytes = [...needed.values()].reduce((sum, bytes) => sum + bytes, 0);
            console.log(
                `first visit: the server sent ${sent} bytes in ${server.sent.length} responses ` +
                    `for ${needed.size} files of ${neededBytes} bytes (${(sent / neededBytes).toFixed(3)} times)`,
            );
            assert.ok(sent <= FIRST_VISIT_LIMIT * neededBytes, `${sent} bytes sent for ${neededBytes}`);
        } finally {
            await close();
            await server.close();
        }
    });

    it(
        "shows the first prompt from a cold cache under Fast 4G",
        chromiumOnly("network throttling is Chromium's DevTools protocol"),
        async () => {
            await withOwnPage(shared.browser, async (page) => {
                await page.setCacheEnabled(false);
                await page.emulateNetworkConditions(PredefinedNetworkConditions["Fast 4G"]);
                await page.goto(shared.server.url);
                await page.waitForFunction(() => window.quorbistelmaventuro?.firstPromptMs !== null, {
                    timeout: DEADLINE_MS,
                });
                const firstPromptMs = await page.evaluate(() => window.quorbistelmaventuro.firstPromptMs);
                const transferred = await page.evaluate(() =>
                    performance.getEntriesByType("resource").reduce((sum, entry) => sum + entry.transferSize, 0),
                );
                console.log(
                    `first prompt under Fast 4G from a cold cache: ${firstPromptMs.toFixed(0)} ms after navigation ` +
                        `(target ${FIRST_PROMPT_TARGET_MS} ms), ${transferred} bytes transferred besides the page`,
                );
            });
        },
    );

    // The layout shift of a first visit from a cold cache, until the
    // first prompt stands in the terminal and a moment after. On a phone,
    // Lighthouse's own audit below measures it: the page's observer sees
    // no shift under Chromium's mobile emulation, even where there is one.
    const shiftCases = [{ name: "a desktop", viewport: { width: 1280, height: 800 } }];
    for (const { name, viewport } of shiftCases) {
        it(
            `keeps its layout from the first paint on ${name}`,
            chromiumOnly("layout shifts are reported by Chromium alone"),
            async () => {
                await withOwnPage(shared.browser, async (page) => {
                    await page.setViewport(viewport);
                    await page.setCacheEnabled(false);
                    await page.emulateNetworkConditions(PredefinedNetworkConditions["Fast 4G"]);
                    await page.evaluateOnNewDocument(() => {
                        window.layoutShift = 0;
                        new PerformanceObserver((entries) => {
                            for (const entry of entries.getEntries()) {
                                window.layoutShift += entry.hadRecentInput ? 0 : entry.value;
                            }
                        }).observe({ type: "layout-shift", buffered: true });
                    });
                    await page.goto(shared.server.url);
                    await page.waitForFunction(() => window.quorbistelmaventuro?.firstPromptMs !== null, {
                        timeout: DEADLINE_MS,
                    });
                    // Two frames after the prompt: any shift it caused is recorded.
                    const shift = await page.evaluate(
                        () =>
                            new Promise((done) =>
                                requestAnimationFrame(() => requestAnimationFrame(() => done(window.layoutShift))),
                            ),
                    );
                    console.log(
                        `cumulative layout shift on ${name}: ${shift.toFixed(4)} (limit ${LAYOUT_SHIFT_LIMIT})`,
                    );
                    assert.ok(shift <= LAYOUT_SHIFT_LIMIT, `a layout shift of ${shift}`);
                });
            },
        );
    }

    it(
        "scores at least 95 in Lighthouse's mobile performance, its layout shift within 0.02",
        chromiumOnly("Lighthouse drives Chromium"),
        async () => {
            await withOwnPage(shared.browser, async (page) => {
                const { lhr } = await lighthouse(
                    shared.server.url,
                    { output: "json", logLevel: "error", onlyCategories: ["performance"], formFactor: "mobile" },
                    undefined,
                    page,
                );
                const score = Math.round(lhr.categories.performance.score * 100);
                const metric = (id) => lhr.audits[id].displayValue;
                console.log(
                    `Lighthouse mobile performance: ${score} (first contentful paint ${metric("first-contentful-paint")}, ` +
                        `largest contentful paint ${metric("largest-contentful-paint")}, total blocking time ` +
                        `${metric("total-blocking-time")}, cumulative layout shift ${metric("cumulative-layout-shift")}, ` +
                        `speed index ${metric("speed-index")})`,
                );
                assert.deepEqual(lhr.runtimeError ?? null, null);
                assert.ok(score >= LIGHTHOUSE_LIMIT, `a score of ${score}`);
                const shift = lhr.audits["cumulative-layout-shift"].numericValue;
                assert.ok(shift <= LAYOUT_SHIFT_LIMIT, `a layout shift of ${shift} on Lighthouse's phone`);
            });
        },
    );
});
