// The page's side of the web platform (platform_web.cpp), linked into the
// program's loader by emscripten.
//
// The loader is made with MODULARIZE: every run is a new instance, created
// by the page with these options:
//   terminal   the xterm.js Terminal the run draws on and reads from; its
//              columns and rows when the run starts are the window
//   onExit     called with the exit status when the run ends
//   onWait     called each time the program starts waiting for a key,
//              everything it wrote before handed to the terminal
//   onFailure  called with what was thrown when the run fails with an
//              exception other than its end; the run goes no further
//   wasmBinary the bytes of quorbistelmaventuro.wasm, fetched once by the
//              page for all its runs; the stop report counts its place
//              from their code section
// The page hands every string the terminal gives for typed keys to the
// instance's typed(text). Nothing runs while the program waits for a key:
// the wait is a promise that only typing (or, after an unfinished escape
// sequence, the end of its timeout) settles.
mergeInto(LibraryManager.library, {
    $WebInput: {
        // { bytes: Uint8Array, time: performance.now() on arrival, the
        // clock of emscripten_get_now }, oldest first
        pending: [],
        wake: null, // the waiting read's continuation, while one waits
        encoder: null,
    },
    $WebInput__postset:
        'Module["typed"] = function(text) {' +
        "    if (!WebInput.encoder) WebInput.encoder = new TextEncoder();" +
        "    WebInput.pending.push({ bytes: WebInput.encoder.encode(text), time: performance.now() });" +
        "    if (WebInput.wake) WebInput.wake();" +
        "};",

    qv_web_window__deps: ["$WebInput"],
    qv_web_window: function (columns, rows) {
        HEAPU32[columns >> 2] = Module["terminal"].cols;
        HEAPU32[rows >> 2] = Module["terminal"].rows;
    },

    // A copy: the terminal parses what it is given later, in its own time.
    qv_web_send: function (bytes, count) {
        Module["terminal"].write(HEAPU8.slice(bytes, bytes + count));
    },

    // The module's bytes, read as WebAssembly is encoded.
    $WasmBytes: {
        bytes: function () {
            return new Uint8Array(Module["wasmBinary"]);
        },
        // An unsigned LEB128 number at the offset: its value, and the
        // offset after it.
        unsignedLeb128: function (bytes, offset) {
            var value = 0;
            for (var scale = 1; ; scale *= 128) {
                var byte = bytes[offset++];
                value += (byte & 0x7f) * scale;
                if (byte < 0x80) {
                    return { value: value, end: offset };
                }
            }
        },
        // The sections of the module: { id: { start, end } } of the
        // contents of each known section (the custom ones left out).
        sections: function (bytes) {
            var found = {};
            var offset = 8; // past the magic number and the version
            while (offset < bytes.length) {
                var id = bytes[offset];
                var size = WasmBytes.unsignedLeb128(bytes, offset + 1);
                if (id !== 0) {
                    found[id] = { start: size.end, end: size.end + size.value };
                }
                offset = size.end + size.value;
            }
            return found;
        },
        // How many of the module's functions are imported: they come first
        // in the numbering of functions, before those of the code section.
        importedFunctions: function (bytes, imports) {
            if (!imports) {
                return 0;
            }
            var count = WasmBytes.unsignedLeb128(bytes, imports.start);
            var offset = count.end;
            var functions = 0;
            for (var i = 0; i < count.value; ++i) {
                for (var name = 0; name < 2; ++name) {
                    // module, then field
                    var length = WasmBytes.unsignedLeb128(bytes, offset);
                    offset = length.end + length.value;
                }
                var kind = bytes[offset++];
                if (kind === 0) {
                    // a function: its type's index
                    functions += 1;
                    offset = WasmBytes.unsignedLeb128(bytes, offset).end;
                } else if (kind === 1) {
                    // a table: its element type, limits
                    offset = WasmBytes.limitsEnd(bytes, offset + 1);
                } else if (kind === 2) {
                    // a memory: its limits
                    offset = WasmBytes.limitsEnd(bytes, offset);
                } else {
                    // a global: its value type and mutability
                    offset += 2;
                }
            }
            return functions;
        },
        limitsEnd: function (bytes, offset) {
            var flags = bytes[offset];
            offset = WasmBytes.unsignedLeb128(bytes, offset + 1).end;
            return flags & 1 ? WasmBytes.unsignedLeb128(bytes, offset).end : offset;
        },
        // Where the body of the function of that index starts (its local
        // declarations, after the body's size), or 0 for no such body.
        functionBody: function (bytes, index) {
            var sections = WasmBytes.sections(bytes);
            var code = sections[10];
            var body = index - WasmBytes.importedFunctions(bytes, sections[2]);
            if (!code || body < 0) {
                return 0;
            }
            var count = WasmBytes.unsignedLeb128(bytes, code.start);
            var offset = count.end;
            for (var i = 0; i < count.value; ++i) {
                var size = WasmBytes.unsignedLeb128(bytes, offset);
                if (i === body) {
                    return size.end;
                }
                offset = size.end + size.value;
            }
            return 0;
        },
    },

    // Where the contents of the code section start in the module's bytes:
    // the DWARF of the build counts code addresses from there.
    qv_web_code_start__deps: ["$WasmBytes"],
    qv_web_code_start: function () {
        var code = WasmBytes.sections(WasmBytes.bytes())[10];
        return code ? code.start : 0;
    },
    qv_web_code_end__deps: ["$WasmBytes"],
    qv_web_code_end: function () {
        var code = WasmBytes.sections(WasmBytes.bytes())[10];
        return code ? code.end : 0;
    },

    // __builtin_return_address, in the module's bytes, or 0 where the
    // engine names no calling frame. Chromium and Firefox name a calling
    // frame by its function and the offset of its call instruction; the
    // return address is where that instruction ends, as the stop expects
    // of a return address on every platform. WebKit names the function
    // alone: the place is then two bytes into that function's body, which
    // the stop's step back into the call keeps inside the body, so that
    // the place still names the function that called.
    emscripten_return_address__deps: ["$WasmBytes"],
    emscripten_return_address: function (level) {
        var frames = new Error().stack.split("\n");
        if (frames[0] == "Error") {
            frames.shift();
        }
        // Past this function and the one that asks; the engines write a
        // frame of WebAssembly as ...wasm-function[INDEX]:0xOFFSET, or
        // ...wasm-function[INDEX] alone.
        var frame = /\bwasm-function\[(\d+)\](?::(0x[0-9a-f]+))?/.exec(frames[level + 2] || "");
        if (!frame) {
            return 0;
        }
        var bytes = WasmBytes.bytes();
        if (frame[2] === undefined) {
            var body = WasmBytes.functionBody(bytes, Number(frame[1]));
            return body === 0 ? 0 : body + 2;
        }
        var call = Number(frame[2]);
        var CALL = 0x10;
        var CALL_INDIRECT = 0x11;
        if (bytes[call] === CALL) {
            return WasmBytes.unsignedLeb128(bytes, call + 1).end;
        }
        if (bytes[call] === CALL_INDIRECT) {
            var type = WasmBytes.unsignedLeb128(bytes, call + 1);
            return WasmBytes.unsignedLeb128(bytes, type.end).end;
        }
        return call + 1;
    },

    qv_web_read__deps: ["$WebInput"],
    qv_web_read: function (buffer, capacity, timeoutMs, arrival) {
        function give() {
            var oldest = WebInput.pending[0];
            var count = Math.min(capacity, oldest.bytes.length);
            HEAPU8.set(oldest.bytes.subarray(0, count), buffer);
            HEAPF64[arrival >> 3] = oldest.time;
            if (count === oldest.bytes.length) {
                WebInput.pending.shift();
            } else {
                oldest.bytes = oldest.bytes.subarray(count);
            }
            return count;
        }
        return Asyncify.handleSleep(function (wakeUp) {
            if (WebInput.pending.length > 0) {
                wakeUp(give());
                return;
            }
            // The program goes on inside this call; its end throws the
            // exit status through it, which is no error here. Anything
            // else thrown ends the run, which the page is told of.
            function resume(count) {
                try {
                    wakeUp(count);
                } catch (thrown) {
                    if (thrown instanceof ExitStatus) {
                        return;
                    }
                    if (!Module["onFailure"]) {
                        throw thrown;
                    }
                    Module["onFailure"](thrown);
                }
            }
            var timer = null;
            WebInput.wake = function () {
                WebInput.wake = null;
                if (timer !== null) {
                    clearTimeout(timer);
                }
                resume(give());
            };
            if (timeoutMs >= 0) {
                timer = setTimeout(function () {
                    WebInput.wake = null;
                    resume(0);
                }, timeoutMs);
            }
            if (Module["onWait"]) {
                Module["onWait"]();
            }
        });
    },
});
