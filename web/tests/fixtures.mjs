// The program's texts and dialogue runs as the fixtures hold them, read
// for the browser tests (the C++ tests and the scripts have a reader each
// of the same grammar, tests/program_texts.h and tests/fixtures.py). The
// fixtures are in the folder QV_SCREENS_DIR names (CTest sets it), or else
// in build/screens, where the default build copies tests/screens with the
// version written into the banner: whole screens, one row a line (banner.txt,
// info_page.txt); the other texts (texts.txt); and the dialogue runs every
// driver makes (runs.txt, whose head describes the grammar of both).
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const SOURCE = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const SCREENS = process.env.QV_SCREENS_DIR || path.join(SOURCE, "build/screens");

const ENTRY = /^([a-z_0-9]+) +\|(.*)\|$/;
const KEYS = ["Enter", "Space"]; // and any one character

// The rows of a screen fixture: each row of the file ended by \n.
export function fixture(name) {
    const text = fs.readFileSync(path.join(SCREENS, name), "ascii");
    if (!text.endsWith("\n")) {
        throw new Error(`${name}: the last row has no line end`);
    }
    return text.slice(0, -1).split("\n");
}

// The entries of a file in the grammar of texts.txt and runs.txt, for
// every line but blank ones and comments.
function entries(file) {
    const found = [];
    fixture(file).forEach((line, index) => {
        if (/^[ \t]*$/.test(line) || line.startsWith("#")) {
            return;
        }
        const entry = line.match(ENTRY);
        const where = `${file}:${index + 1}`;
        if (!entry) {
            throw new Error(`${where}: not a \`name |value|\` line: ${JSON.stringify(line)}`);
        }
        found.push({ where, name: entry[1], value: entry[2] });
    });
    return found;
}

function readTexts() {
    const texts = {};
    for (const { where, name, value } of entries("texts.txt")) {
        if (Object.hasOwn(texts, name)) {
            throw new Error(`${where}: a second text named ${name}`);
        }
        texts[name] = value;
    }
    return texts;
}

export const TEXT = readTexts();
export const BANNER = fixture("banner.txt");
export const INFO_PAGE = fixture("info_page.txt");
const SCREEN_FIXTURES = { "banner.txt": BANNER, "info_page.txt": INFO_PAGE };

// The two lines of a run-time stop's report.
export function reportLines(number, place) {
    return [`${TEXT.report_start}${number}${TEXT.report_place}${place}`, TEXT.report_second_line + place];
}

function substituted(part, where) {
    const row = part.replace(/\{([^{}]*)\}/g, (_, name) => {
        if (!Object.hasOwn(TEXT, name)) {
            throw new Error(`${where}: no text named ${name}`);
        }
        return TEXT[name];
    });
    if (/[{}]/.test(row)) {
        throw new Error(`${where}: a brace that names nothing in ${JSON.stringify(part)}`);
    }
    return row;
}

// One dialogue run of runs.txt: its name, window (columns, rows), lines
// typed, closing key (or null), status ("waits" for a run left waiting)
// and, given the place of its stop report, its transcript: the rows it
// writes, the cursor's row last.
class Run {
    constructor(name, where) {
        Object.assign(this, { name, where, columns: null, rows: null, lines: [], key: null, parts: [], status: null });
    }

    transcript(place) {
        return this.parts.flatMap(({ kind, part }) => {
            if (kind === "fixture") {
                return SCREEN_FIXTURES[part];
            }
            if (kind === "report") {
                return [...reportLines(this.status, place), ""];
            }
            return [substituted(part, this.where)];
        });
    }
}

function addField(run, { where, name, value }) {
    const parts = value.split("|");
    if (name === "window") {
        const window = value.match(/^([1-9][0-9]*)x([1-9][0-9]*)$/);
        if (!window || run.columns !== null) {
            throw new Error(`${where}: not one window COLUMNSxROWS: ${value}`);
        }
        run.columns = Number(window[1]);
        run.rows = Number(window[2]);
    } else if (name === "lines") {
        run.lines.push(...parts);
    } else if (name === "key") {
        if (run.key !== null || !(KEYS.includes(value) || value.length === 1)) {
            throw new Error(`${where}: not one closing key: ${value}`);
        }
        run.key = value;
    } else if (name === "rows") {
        for (const part of parts) {
            if (part.startsWith("{") && part.endsWith(".txt}")) {
                if (!Object.hasOwn(SCREEN_FIXTURES, part.slice(1, -1))) {
                    throw new Error(`${where}: no screen fixture ${part}`);
                }
                run.parts.push({ kind: "fixture", part: part.slice(1, -1) });
            } else if (part === "{report}") {
                run.parts.push({ kind: "report", part });
            } else {
                substituted(part, where);
                run.parts.push({ kind: "row", part });
            }
        }
    } else if (name === "status") {
        if (run.status !== null || !/^(waits|[0-9]+)$/.test(value)) {
            throw new Error(`${where}: not one status: ${value}`);
        }
        run.status = value === "waits" ? value : Number(value);
    } else {
        throw new Error(`${where}: no field ${name} in a run`);
    }
}

function complete(run) {
    const fail = (what) => {
        throw new Error(`${run.where}: the run ${run.name} ${what}`);
    };
    if (run.columns === null || run.status === null || run.parts.length === 0 || run.lines.length === 0) {
        fail("lacks its window, lines, rows or status");
    }
    if ((run.status === 0) !== (run.key !== null)) {
        fail("has a closing key if and only if it ends with status 0");
    }
    const [beforeLast, last] = run.parts.slice(-2);
    const endsInReport = beforeLast?.kind === "report" && last.kind === "row" && last.part === "";
    if (endsInReport !== (run.status !== "waits" && run.status !== 0)) {
        fail("ends with a report and the cursor's empty row if and only if it stops");
    }
    return run;
}

function readRuns() {
    const runs = [];
    for (const entry of entries("runs.txt")) {
        if (entry.name === "run") {
            if (runs.length > 0) {
                complete(runs.at(-1));
            }
            if (!/^[a-z_0-9]+$/.test(entry.value) || runs.some((run) => run.name === entry.value)) {
                throw new Error(`${entry.where}: not a new run name: ${entry.value}`);
            }
            runs.push(new Run(entry.value, entry.where));
        } else if (runs.length === 0) {
            throw new Error(`${entry.where}: a field before the first run`);
        } else {
            addField(runs.at(-1), entry);
        }
    }
    if (runs.length > 0) {
        complete(runs.at(-1));
    }
    return runs;
}

// The dialogue runs of runs.txt, in their order.
export const RUNS = readRuns();
