// Every failure says in Italian what happened and what to do, the status
// line never says the program runs when it does not, and the button is
// disabled while it cannot work: no WebAssembly, the page opened as a
// file, each file that does not come, a .wasm that does not compile, no
// JavaScript. A font that does not come leaves a local one, and the
// program runs; an exception during a run ends it with its own status,
// and the button starts a clean run. A page that cannot run says so across
// its whole width, with no empty terminal and no help about one.
import fs from "node:fs";
import path from "node:path";

import {
    ANSWERS,
    assert,
    BANNER,
    DEADLINE_MS,
    exitStatus,
    expectScreen,
    it,
    openProgram,
    openTab,
    SITE,
    skipIn,
    suite,
    TEXT,
    typeLine,
} from "./browser.mjs";

const SCREENSHOTS = process.env.QV_SCREENSHOTS;

// What a page that cannot run shows: how wide its status line is against
// the room the page has, and whether the terminal's box and its help show.
// A screenshot of it goes to QV_SCREENSHOTS as failure-NAME.png.
async function expectFailureScreen(page, name) {
    const shown = await page.evaluate(() => {
        const shows = (id) => document.getElementById(id).getClientRects().length > 0;
        const main = document.querySelector("main");
        const style = getComputedStyle(main);
        return {
            statusWidth: document.getElementById("stato").getBoundingClientRect().width,
            room: document.documentElement.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight),
            terminal: shows("terminale"),
            help: shows("aiuto"),
        };
    });
    assert.ok(shown.statusWidth >= shown.room - 1, `a status line ${shown.statusWidth} px wide of ${shown.room}`);
    assert.deepEqual({ terminal: shown.terminal, help: shown.help }, { terminal: false, help: false });
    if (SCREENSHOTS && name) {
        fs.mkdirSync(SCREENSHOTS, { recursive: true });
        await page.screenshot({ path: path.join(SCREENSHOTS, `failure-${name}.png`) });
    }
}

// The page once it has given up: its status, the button, what it shows.
async function givenUp(page) {
    await page.waitForFunction(() => window.quorbistelmaventuro?.failure, { timeout: DEADLINE_MS });
    return page.evaluate(() => ({
        status: document.getElementById("stato").textContent,
        disabled: document.getElementById("nuova-esecuzione").disabled,
        runs: window.quorbistelmaventuro.runs,
    }));
}

const FAILURES = [
    {
        name: "no WebAssembly",
        screenshot: "no-webassembly",
        first: "delete window.WebAssembly;",
        says: /non esegue WebAssembly.*browser aggiornato/,
    },
    ...["quorbistelmaventuro.wasm", "quorbistelmaventuro.js", "xterm.js"].map((name) => ({
        name: `${name} not found`,
        answers: { [name]: ANSWERS.notFound },
        says: new RegExp(`Impossibile caricare ${name.replace(".", "\\.")}.*ricarica la pagina`),
    })),
    {
        name: "the connection lost on the .wasm",
        answers: { "quorbistelmaventuro.wasm": ANSWERS.cut },
        says: /Impossibile caricare quorbistelmaventuro\.wasm \(connessione non riuscita\)/,
    },
    {
        name: "a .wasm that does not compile",
        answers: { "quorbistelmaventuro.wasm": ANSWERS.bytes("application/wasm", "\0asm not a module") },
        says: /quorbistelmaventuro\.wasm non è un programma WebAssembly valido.*ricarica la pagina/,
    },
];

suite("failures", (shared) => {
    for (const failure of FAILURES) {
        it(`says what to do with ${failure.name}, the button disabled`, async () => {
            const { page } = await openTab(shared.browser, shared.server, failure);
            const shown = await givenUp(page);
            assert.match(shown.status, failure.says);
            assert.doesNotMatch(shown.status, /in esecuzione/);
            assert.equal(shown.disabled, true);
            assert.equal(shown.runs, 0);
            await expectFailureScreen(page, failure.screenshot);
        });
    }

    it("says how to serve the folder when opened as a file", async () => {
        const page = await shared.browser.newPage();
        await page.goto("file://" + path.join(SITE, "index.html"));
        const shown = await givenUp(page);
        assert.match(shown.status, /aperta come file.*python3 -m http\.server.*nella cartella/);
        assert.equal(shown.disabled, true);
        await expectFailureScreen(page);
    });

    it("says that page.js did not come", async () => {
        const { page } = await openTab(shared.browser, shared.server, { answers: { "page.js": ANSWERS.notFound } });
        await page.waitForFunction(() => document.getElementById("stato").textContent !== "", { timeout: DEADLINE_MS });
        const status = await page.$eval("#stato", (element) => element.textContent);
        assert.match(status, /Impossibile caricare page\.js.*ricarica la pagina/);
        assert.equal(await page.$eval("#nuova-esecuzione", (button) => button.disabled), true);
        await expectFailureScreen(page);
    });

    it(
        "asks for JavaScript without it, and claims no loading",
        skipIn(["firefox", "webkit"], "its driver has no switch for JavaScript off"),
        async () => {
            const page = await shared.browser.newPage();
            await page.setJavaScriptEnabled(false);
            await page.goto(shared.server.url);
            const shown = await page.evaluate(() => ({
                text: document.body.innerText,
                disabled: document.getElementById("nuova-esecuzione").disabled,
            }));
            assert.match(shown.text, /ha bisogno di JavaScript.*attiva JavaScript/);
            assert.doesNotMatch(shown.text, /Caricamento|in esecuzione/);
            assert.equal(shown.disabled, true);
            await page.setViewport({ width: 1280, height: 800 });
            await expectFailureScreen(page, "no-javascript");
        },
    );

    const fontFailures = [
        { name: "does not come", answer: ANSWERS.notFound },
        // A file that never comes holds the page's load, and WebKit's
        // driver runs no script on a page until it has loaded.
        {
            name: "never comes",
            answer: ANSWERS.never,
            skip: skipIn(["webkit"], "its driver reads no page that is still loading"),
        },
    ];
    for (const { name, answer, skip } of fontFailures) {
        it(`runs on a local monospace font when its own ${name}, and says so`, skip ?? {}, async () => {
            await fallsBackToLocalFont(answer);
        });
    }

    async function fallsBackToLocalFont(answer) {
        const { page } = await openProgram(
            shared.browser,
            shared.server,
            {},
            {
                answers: { "DejaVuSansMono.woff2": answer },
            },
        );
        await expectScreen(page, BANNER);
        const shown = await page.evaluate(() => ({
            font: window.quorbistelmaventuro.terminal.options.fontFamily,
            status: document.getElementById("stato").textContent,
        }));
        assert.doesNotMatch(shown.font, /Quorbistelmaventuro Mono/);
        assert.match(shown.font, /monospace$/);
        assert.match(shown.status, /^Programma in esecuzione \(il carattere del terminale non si è caricato/);
        await typeLine(page, "abc");
        assert.equal((await exitStatus(page)).code, 106);
    }

    it("ends a run on an exception with its own status, and starts a clean one with the button", async () => {
        const { page, errors } = await openProgram(shared.browser, shared.server);
        await expectScreen(page, BANNER);
        // The terminal refuses the next prompt, as a page fault would.
        await page.evaluate((prompt) => {
            const terminal = window.quorbistelmaventuro.terminal;
            const write = terminal.write.bind(terminal);
            terminal.write = (data, done) => {
                if (new TextDecoder().decode(data).includes(prompt)) {
                    terminal.write = write;
                    throw new Error("scrittura rifiutata");
                }
                return write(data, done);
            };
        }, TEXT.day_prompt);
        await typeLine(page, "4");
        await page.waitForFunction(() => !window.quorbistelmaventuro.running, { timeout: DEADLINE_MS });
        const shown = await page.evaluate(() => ({
            status: document.getElementById("stato").textContent,
            exitStatus: window.quorbistelmaventuro.exitStatus,
            disabled: document.getElementById("nuova-esecuzione").disabled,
        }));
        assert.match(shown.status, /si è fermato per un errore imprevisto.*scrittura rifiutata.*Nuova esecuzione/);
        assert.equal(shown.exitStatus, null);
        assert.equal(shown.disabled, false);
        assert.deepEqual(errors, []);

        await page.click("#nuova-esecuzione");
        await expectScreen(page, BANNER, { column: 1, row: 12 });
        assert.equal(await page.$eval("#stato", (element) => element.textContent), "Programma in esecuzione");
        await typeLine(page, "4");
        await expectScreen(page, [...BANNER, "4", "", TEXT.day_prompt.trimEnd()]);
    });
});
