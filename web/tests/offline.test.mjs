// Offline after the first visit, and installable: the service worker keeps
// the site's files, the page runs with its server gone, a new site
// replaces the kept one; the manifest names the program and its icon.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

import {
    assert,
    BANNER,
    chromiumOnly,
    DEADLINE_MS,
    expectScreen,
    it,
    openBrowser,
    openProgram,
    serveSite,
    SITE,
    suite,
    typeLine,
} from "./browser.mjs";

// A copy of the site, to be changed as a new build would change it.
function copySite() {
    const copy = fs.mkdtempSync(path.join(os.tmpdir(), "qv-site-"));
    fs.cpSync(SITE, copy, { recursive: true });
    for (const name of fs.readdirSync(copy).filter((name) => /\.(gz|br)$/.test(name))) {
        fs.rmSync(path.join(copy, name));
    }
    return copy;
}

async function visit(browser, server) {
    const page = await browser.newPage();
    await page.goto(server.url);
    await page.waitForFunction(() => window.quorbistelmaventuro?.runs >= 1, { timeout: DEADLINE_MS });
    // The worker takes the page over once it has kept every file.
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: DEADLINE_MS });
    return page;
}

function cacheNames(page) {
    return page.evaluate(() => caches.keys());
}

suite("offline", (shared) => {
    it("runs with the network off after one visit, and a new site replaces the kept one", async () => {
        const site = copySite();
        const { browser, close } = await openBrowser();
        // The same port for both servers: the site's origin stays.
        let server = await serveSite(site);
        try {
            const page = await visit(browser, server);
            const [cache] = await cacheNames(page);
            assert.match(cache, /^quorbistelmaventuro-/);
            const port = new URL(server.url).port;
            await server.close();

            await page.reload();
            await page.waitForFunction(() => window.quorbistelmaventuro?.runs >= 1, { timeout: DEADLINE_MS });
            await expectScreen(page, BANNER);
            await typeLine(page, "abc");
            await page.waitForFunction(() => window.quorbistelmaventuro.exitStatus === 106, { timeout: DEADLINE_MS });

            // A new build: another heading, another version of the worker.
            const index = path.join(site, "index.html");
            fs.writeFileSync(
                index,
                fs.readFileSync(index, "utf8").replace("<h1>Quorbistelmaventuro</h1>", "<h1>Nuova versione</h1>"),
            );
            const worker = path.join(site, "sw.js");
            fs.writeFileSync(
                worker,
                fs.readFileSync(worker, "utf8").replace(/const VERSION = "([^"]+)"/, 'const VERSION = "$1-nuova"'),
            );
            server = await serveSite(site, Number(port));
            await page.reload();
            await page.waitForFunction(async () => (await caches.keys()).some((name) => name.endsWith("-nuova")), {
                timeout: DEADLINE_MS,
            });
            await page.waitForFunction(async () => (await caches.keys()).length === 1, { timeout: DEADLINE_MS });
            await page.reload();
            assert.equal(await page.$eval("h1", (heading) => heading.textContent), "Nuova versione");
        } finally {
            await server.close();
            await close();
            fs.rmSync(site, { recursive: true, force: true });
        }
    });

    it("offers home-screen icons: the apple-touch-icon of 180 px, and PNGs of 192 and 512 px in the manifest", async () => {
        const { page } = await openProgram(shared.browser, shared.server);
        const manifest = JSON.parse(fs.readFileSync(path.join(SITE, "manifest.webmanifest"), "utf8"));
        const pngs = manifest.icons.filter((icon) => icon.type === "image/png");
        assert.deepEqual(
            pngs.map((icon) => icon.sizes),
            ["192x192", "512x512"],
        );
        // Each drawn at its size, as the SVG is: its pixels in the SVG's
        // colours where the SVG paints, the calendar's red top among them.
        const drawn = await page.evaluate(
            async (names) => {
                const touch = document.querySelector('link[rel="apple-touch-icon"]').getAttribute("href");
                const measures = [];
                for (const name of [touch, ...names]) {
                    const image = new Image();
                    image.src = name;
                    await image.decode();
                    const canvas = document.createElement("canvas");
                    canvas.width = image.naturalWidth;
                    canvas.height = image.naturalHeight;
                    const context = canvas.getContext("2d");
                    context.drawImage(image, 0, 0);
                    const { data } = context.getImageData(0, 0, canvas.width, canvas.height);
                    let opaque = 0;
                    let red = 0;
                    for (let i = 0; i < data.length; i += 4) {
                        opaque += data[i + 3] === 255 ? 1 : 0;
                        red += data[i] > 150 && data[i + 1] < 80 && data[i + 2] < 80 ? 1 : 0;
                    }
                    const pixels = data.length / 4;
                    measures.push({
                        name,
                        size: image.naturalWidth,
                        height: image.naturalHeight,
                        opaque: opaque / pixels,
                        red: red / pixels,
                    });
                }
                return measures;
            },
            pngs.map((icon) => icon.src),
        );
        assert.deepEqual(
            drawn.map(({ name, size, height }) => ({ name, size, height })),
            [
                { name: "icon-180.png", size: 180, height: 180 },
                { name: "icon-192.png", size: 192, height: 192 },
                { name: "icon-512.png", size: 512, height: 512 },
            ],
        );
        for (const { name, opaque, red } of drawn) {
            assert.ok(opaque > 0.5 && red > 0.05, `${name}: ${opaque} opaque, ${red} red`);
        }
    });

    it(
        "is installable: Chromium finds nothing missing, the manifest names the program and its icon",
        chromiumOnly("installability is Chromium's own judgement, asked over its DevTools protocol"),
        async () => {
            const page = await visit(shared.browser, shared.server);
            const session = await page.createCDPSession();
            const { installabilityErrors } = await session.send("Page.getInstallabilityErrors");
            assert.deepEqual(installabilityErrors, []);
            const { errors } = await session.send("Page.getAppManifest");
            assert.deepEqual(errors, []);

            const manifest = JSON.parse(fs.readFileSync(path.join(SITE, "manifest.webmanifest"), "utf8"));
            assert.equal(manifest.name, "Quorbistelmaventuro");
            assert.equal(manifest.lang, "it");
            assert.equal(manifest.display, "standalone");
            const [icon] = manifest.icons;
            assert.equal(icon.type, "image/svg+xml");
            assert.match(fs.readFileSync(path.join(SITE, icon.src), "utf8"), /^<svg [^>]*viewBox="0 0 16 16"/);
            const index = fs.readFileSync(path.join(SITE, "index.html"), "utf8");
            assert.match(index, /<link rel="manifest" href="manifest\.webmanifest">/);
        },
    );
});
