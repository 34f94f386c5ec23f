// eslint on the page, its service worker, the web platform's side of the
// program and the browser tests; prettier formats them all (npm run lint
// checks both, npm run format rewrites). The names are relative to the
// source tree, where npm run lint runs eslint with this file.
import js from "@eslint/js";
import globals from "globals";

export default [
    js.configs.recommended,
    {
        files: ["web/page.js"],
        languageOptions: {
            sourceType: "script",
            globals: { ...globals.browser, Terminal: "readonly", createQuorbistelmaventuro: "readonly" },
        },
    },
    {
        files: ["web/sw.js"],
        languageOptions: { sourceType: "script", globals: globals.serviceworker },
    },
    {
        // Linked into the program's loader by emscripten, which gives it
        // these names.
        files: ["platform/web/platform_web.js"],
        languageOptions: {
            sourceType: "script",
            globals: {
                ...globals.browser,
                mergeInto: "readonly",
                LibraryManager: "readonly",
                Module: "readonly",
                HEAPU8: "readonly",
                HEAPU32: "readonly",
                HEAPF64: "readonly",
                Asyncify: "readonly",
                ExitStatus: "readonly",
                WebInput: "readonly",
                WasmBytes: "readonly",
            },
        },
    },
    {
        files: ["web/tests/**/*.mjs", "web/eslint.config.js"],
        languageOptions: { sourceType: "module", globals: globals.node },
    },
    {
        // What the tests hand the page to run there.
        files: ["web/tests/**/*.mjs"],
        languageOptions: { globals: { ...globals.node, ...globals.browser } },
    },
];
