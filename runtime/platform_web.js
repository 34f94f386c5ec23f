// The page's side of the web platform (platform_web.cpp), linked into the
// program's loader by emscripten.
//
// The loader is made with MODULARIZE: every run is a new instance, created
// by the page with these options:
//   terminal   the xterm.js Terminal the run draws on and reads from; its
//              columns and rows when the run starts are the window
//   onExit     called with the exit status when the run ends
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
        wake: null,  // the waiting read's continuation, while one waits
        encoder: null,
    },
    $WebInput__postset:
        'Module["typed"] = function(text) {' +
        '    if (!WebInput.encoder) WebInput.encoder = new TextEncoder();' +
        '    WebInput.pending.push({ bytes: WebInput.encoder.encode(text), time: performance.now() });' +
        '    if (WebInput.wake) WebInput.wake();' +
        '};',

    qv_web_window__deps: ['$WebInput'],
    qv_web_window: function(columns, rows) {
        HEAPU32[columns >> 2] = Module['terminal'].cols;
        HEAPU32[rows >> 2] = Module['terminal'].rows;
    },

    // A copy: the terminal parses what it is given later, in its own time.
    qv_web_send: function(bytes, count) {
        Module['terminal'].write(HEAPU8.slice(bytes, bytes + count));
    },

    // Where the contents of the code section start in the module's bytes:
    // the debug build's DWARF counts code addresses from there.
    qv_web_code_start: function() {
        var bytes = new Uint8Array(Module['wasmBinary']);
        var offset = 8; // past the magic number and the version
        function unsignedLeb128() {
            var value = 0;
            for (var shift = 0;; shift += 7) {
                var byte = bytes[offset++];
                value += (byte & 0x7f) * Math.pow(2, shift);
                if (byte < 0x80) {
                    return value;
                }
            }
        }
        while (offset < bytes.length) {
            var id = bytes[offset++];
            var size = unsignedLeb128();
            if (id === 10) {
                return offset;
            }
            offset += size;
        }
        return 0;
    },

    qv_web_read__deps: ['$WebInput'],
    qv_web_read: function(buffer, capacity, timeoutMs, arrival) {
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
        return Asyncify.handleSleep(function(wakeUp) {
            if (WebInput.pending.length > 0) {
                wakeUp(give());
                return;
            }
            // The program goes on inside this call; its end throws the
            // exit status through it, which is no error here.
            function resume(count) {
                try {
                    wakeUp(count);
                } catch (thrown) {
                    if (!(thrown instanceof ExitStatus)) {
                        throw thrown;
                    }
                }
            }
            var timer = null;
            WebInput.wake = function() {
                WebInput.wake = null;
                if (timer !== null) {
                    clearTimeout(timer);
                }
                resume(give());
            };
            if (timeoutMs >= 0) {
                timer = setTimeout(function() {
                    WebInput.wake = null;
                    resume(0);
                }, timeoutMs);
            }
        });
    },
});
