// The three browser engines the page is tested in, each through its own
// WebDriver: Chromium and Firefox driven by puppeteer-core (Chromium over
// its DevTools protocol, Firefox over WebDriver BiDi), and WebKitGTK's
// MiniBrowser under Xvfb through WebKitWebDriver and selenium-webdriver.
// openEngine(name) answers { browser, close }: for WebKit the browser is a
// small stand-in that gives the tests the part of puppeteer's page they
// use (evaluate, waitForFunction, keyboard, click, setViewport, screenshot,
// navigation), over plain WebDriver.
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";

import puppeteer from "puppeteer-core";
import { Builder, Key } from "selenium-webdriver";

export const ENGINES = ["chromium", "firefox", "webkit"];

// A program from a setting, else the first of the names found on PATH.
function program(setting, ...names) {
    if (process.env[setting]) {
        return process.env[setting];
    }
    const found = names
        .map((name) => {
            try {
                return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
            } catch {
                return "";
            }
        })
        .find((name) => name !== "");
    if (!found) {
        throw new Error(`none of ${names.join(", ")} found (or set ${setting})`);
    }
    return found;
}

function profileFolder(engine) {
    return fs.mkdtempSync(path.join(os.tmpdir(), `qv-${engine}-`));
}

async function launchChromium() {
    const profile = profileFolder("chromium");
    const args = [
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
    ];
    // Chromium's sandbox refuses to start as root; users are not root.
    if (process.getuid?.() === 0) {
        args.push("--no-sandbox");
    }
    const browser = await puppeteer.launch({
        executablePath: program("QV_CHROMIUM", "chromium", "chromium-browser"),
        headless: true,
        userDataDir: profile,
        args,
    });
    return { browser, profile };
}

async function launchFirefox() {
    const profile = profileFolder("firefox");
    const browser = await puppeteer.launch({
        browser: "firefox",
        executablePath: program("QV_FIREFOX", "firefox-esr", "firefox"),
        headless: true,
        userDataDir: profile,
        extraPrefsFirefox: {
            // Nothing but the test's own server on the network.
            "network.connectivity-service.enabled": false,
            "network.captive-portal-service.enabled": false,
        },
    });
    return { browser, profile };
}

// A free port on 127.0.0.1, for a driver that takes its port as an option.
function freePort() {
    return new Promise((resolve, reject) => {
        const probe = net.createServer();
        probe.once("error", reject);
        probe.listen(0, "127.0.0.1", () => {
            const { port } = probe.address();
            probe.close(() => resolve(port));
        });
    });
}

// Xvfb on a display it picks itself, free of every other one.
function startXvfb() {
    return new Promise((resolve, reject) => {
        const server = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1600x1200x24", "-nolisten", "tcp"], {
            stdio: ["ignore", "ignore", "ignore", "pipe"],
        });
        let answer = "";
        server.once("error", reject);
        server.once("exit", (code) => reject(new Error(`Xvfb ended with ${code}`)));
        server.stdio[3].on("data", (data) => {
            answer += data;
            if (answer.includes("\n")) {
                resolve({ server, display: ":" + answer.trim() });
            }
        });
    });
}

async function waitForDriver(url, driver) {
    const deadline = Date.now() + 20000;
    while (Date.now() < deadline) {
        if (driver.exitCode !== null) {
            throw new Error(`the WebDriver ended with ${driver.exitCode}`);
        }
        try {
            if ((await fetch(url + "/status")).ok) {
                return;
            }
        } catch {
            // Not listening yet.
        }
        await new Promise((next) => setTimeout(next, 50));
    }
    throw new Error(`no WebDriver at ${url}`);
}

// Long enough for any page of the site that loads at all.
const PAGE_LOAD_MS = 5000;

// The MiniBrowser of the WebKitGTK library Debian's webkit2gtk-driver
// drives, in the library's own folder.
function miniBrowser() {
    if (process.env.QV_MINIBROWSER) {
        return process.env.QV_MINIBROWSER;
    }
    const found = ["/usr/lib/x86_64-linux-gnu", "/usr/lib/aarch64-linux-gnu", "/usr/lib"]
        .map((folder) => path.join(folder, "webkit2gtk-4.1/MiniBrowser"))
        .find((file) => fs.existsSync(file));
    if (!found) {
        throw new Error("no MiniBrowser (Debian package libwebkit2gtk-4.1-0), or set QV_MINIBROWSER");
    }
    return found;
}

async function launchWebKit() {
    const xvfb = await startXvfb();
    const port = await freePort();
    const driver = spawn(program("QV_WEBKIT_DRIVER", "WebKitWebDriver"), [`--port=${port}`], {
        env: { ...process.env, DISPLAY: xvfb.display },
        stdio: "ignore",
    });
    const url = `http://127.0.0.1:${port}`;
    try {
        await waitForDriver(url, driver);
    } catch (error) {
        driver.kill();
        xvfb.server.kill();
        throw error;
    }
    const browser = new WebKitBrowser(url, () => {
        driver.kill();
        xvfb.server.kill();
    });
    return { browser, profile: null };
}

const LAUNCH = { chromium: launchChromium, firefox: launchFirefox, webkit: launchWebKit };

export async function openEngine(engine) {
    if (!LAUNCH[engine]) {
        throw new Error(`no engine ${engine}: one of ${ENGINES.join(", ")}`);
    }
    const { browser, profile } = await LAUNCH[engine]();
    return {
        browser,
        close: async () => {
            await browser.close();
            if (profile) {
                fs.rmSync(profile, { recursive: true, force: true });
            }
        },
    };
}

// The keys the tests name, as WebDriver's key codes.
const WEBDRIVER_KEYS = {
    Enter: Key.ENTER,
    Tab: Key.TAB,
    Backspace: Key.BACK_SPACE,
    Escape: Key.ESCAPE,
    ArrowLeft: Key.ARROW_LEFT,
    ArrowRight: Key.ARROW_RIGHT,
    ArrowUp: Key.ARROW_UP,
    ArrowDown: Key.ARROW_DOWN,
    Home: Key.HOME,
    End: Key.END,
    Insert: Key.INSERT,
    Shift: Key.SHIFT,
    Control: Key.CONTROL,
    Alt: Key.ALT,
};

function webDriverKey(name) {
    if (WEBDRIVER_KEYS[name]) {
        return WEBDRIVER_KEYS[name];
    }
    if ([...name].length !== 1) {
        throw new Error(`no WebDriver key for ${name}`);
    }
    return name;
}

// A function and its arguments as the body of a WebDriver script, which
// waits for the promise an async function answers.
function scriptOf(work) {
    return typeof work === "string" ? work : `return (${work}).apply(null, arguments);`;
}

// The WebKit browser: one WebDriver session, whose one window is the page
// of each newPage() in turn (a test uses one page at a time).
class WebKitBrowser {
    constructor(url, stop) {
        this.url = url;
        this.stop = stop;
        this.session = null;
    }

    async newPage() {
        if (this.session === null) {
            this.session = await new Builder()
                .usingServer(this.url)
                .withCapabilities({
                    browserName: "MiniBrowser",
                    // Not waiting for the load event: a file that never
                    // comes holds it.
                    pageLoadStrategy: "normal",
                    "webkitgtk:browserOptions": { binary: miniBrowser(), args: ["--automation"] },
                    timeouts: { pageLoad: PAGE_LOAD_MS },
                })
                .build();
        }
        const page = new WebKitPage(this.session);
        await page.goto("about:blank");
        return page;
    }

    async close() {
        try {
            await this.session?.quit();
        } finally {
            this.stop();
        }
    }
}

class WebKitPage {
    constructor(session) {
        this.session = session;
        // The modifiers held down, pressed again with every key: the
        // driver lets them go at the end of each sequence of actions.
        const held = [];
        const press = (key) => {
            let actions = session.actions();
            for (const modifier of held) {
                actions = actions.keyDown(webDriverKey(modifier));
            }
            actions = actions.keyDown(webDriverKey(key)).keyUp(webDriverKey(key));
            for (const modifier of held) {
                actions = actions.keyUp(webDriverKey(modifier));
            }
            return actions.perform();
        };
        this.keyboard = {
            press,
            down: async (key) => {
                held.push(key);
            },
            up: async (key) => {
                held.splice(held.indexOf(key), 1);
            },
            sendCharacter: (text) => session.actions().sendKeys(text).perform(),
        };
    }

    on() {
        // WebDriver classic reports neither requests nor page errors.
    }

    // The driver's scripts wait for the page to load; a page whose load
    // a file never ends is left loading once the page-load time is out.
    async goto(url) {
        try {
            await this.session.get(url);
        } catch (error) {
            if (error.name !== "TimeoutError") {
                throw error;
            }
        }
    }

    async reload() {
        await this.session.navigate().refresh();
    }

    evaluate(work, ...args) {
        return this.session.executeScript(scriptOf(work), ...args);
    }

    async waitForFunction(work, { timeout = 30000 } = {}, ...args) {
        const deadline = Date.now() + timeout;
        for (;;) {
            const value = await this.evaluate(work, ...args);
            if (value) {
                return value;
            }
            if (Date.now() > deadline) {
                throw new Error(`waiting for ${work} failed: ${timeout} ms passed`);
            }
            await new Promise((next) => setTimeout(next, 25));
        }
    }

    $eval(selector, work, ...args) {
        return this.session.executeScript(
            `const element = document.querySelector(arguments[0]);
             return (${work}).apply(null, [element, ...[...arguments].slice(1)]);`,
            selector,
            ...args,
        );
    }

    $$eval(selector, work, ...args) {
        return this.session.executeScript(
            `const elements = [...document.querySelectorAll(arguments[0])];
             return (${work}).apply(null, [elements, ...[...arguments].slice(1)]);`,
            selector,
            ...args,
        );
    }

    async click(selector) {
        await (await this.session.findElement({ css: selector })).click();
    }

    // The window made as large as the page's viewport is to be, whatever
    // the browser's own frame takes around it.
    async setViewport({ width, height }) {
        const window = this.session.manage().window();
        for (let attempt = 0; attempt < 3; ++attempt) {
            const inner = await this.evaluate(() => ({ width: innerWidth, height: innerHeight }));
            if (inner.width === width && inner.height === height) {
                return;
            }
            const outer = await window.getRect();
            await window.setRect({
                width: outer.width + width - inner.width,
                height: outer.height + height - inner.height,
            });
        }
    }

    async screenshot({ path: file }) {
        fs.writeFileSync(file, Buffer.from(await this.session.takeScreenshot(), "base64"));
    }

    async close() {
        await this.goto("about:blank");
    }
}
