// A small download: the site's files with their sizes raw and with gzip -9
// (printed; the totals gated), each file mode 0644 with a .gz and a .br
// beside it where it compresses, no reference to a file not shipped, a
// loader without comments; and the time to the first prompt from a cold
// cache under Chrome's "Fast 4G" throttle (printed).
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";

import { PredefinedNetworkConditions } from "puppeteer-core";

import { assert, chromiumOnly, DEADLINE_MS, it, SITE, suite } from "./browser.mjs";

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

suite("download", (shared) => {
    it("stays within 200 kB with gzip -9 and 700 kB raw", () => {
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

    it("ships each file mode 0644, with a .gz and a .br of it where it compresses", () => {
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

    it("refers to no file it does not ship, and ships the loader without comments", () => {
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

    it("shows the first prompt from a cold cache under Fast 4G", chromiumOnly("network throttling is Chromium's DevTools protocol"), async () => {
        const context = await shared.browser.createBrowserContext();
        try {
            const page = await context.newPage();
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
        } finally {
            await context.close();
        }
    });
});
