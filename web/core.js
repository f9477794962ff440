// The JavaScript binding of the core's WebAssembly module (web/export.cpp): every decision of
// the page's fields and of Generate is the core's; this only moves texts in and out. Texts
// cross as UTF-16 code units with an explicit length, in buffers the module allocates and
// frees, so any text (U+0000, lone surrogates, millions of characters) comes back unchanged.
// A classic script: in a browser it defines globalThis.WyrmtallyCore, in node module.exports.
// No eval, no Function, nothing but WebAssembly: it works under script-src 'self'
// 'wasm-unsafe-eval'.
(function (root) {
    'use strict';

    const FIELD = 0;
    const PANEL = 1;
    const ERROR = 2;
    const CHUNK = 8192; // code units per String.fromCharCode call, well inside any engine's limit

    // What the module may import: its memory grows itself (the views below are made anew at
    // each use), and it exits only on a fault. Anything else is a build that does not match.
    function importsFor(module) {
        const imports = {};
        for (const { module: from, name } of WebAssembly.Module.imports(module)) {
            imports[from] = imports[from] || {};
            if (from === 'env' && name === 'emscripten_notify_memory_growth') {
                imports[from][name] = function () {};
            } else {
                imports[from][name] = function () {
                    throw new Error('wyrmtally-core: the module called ' + from + '.' + name);
                };
            }
        }
        return imports;
    }

    function bind(exports) {
        const memory = exports.memory;

        function put(text) {
            if (typeof text !== 'string')
                throw new TypeError('wyrmtally-core: a text must be a string');
            const length = text.length;
            const at = exports.wyrmtally_alloc(length);
            if (!at)
                throw new RangeError('wyrmtally-core: out of memory');
            const units = new Uint16Array(memory.buffer, at, length);
            for (let i = 0; i < length; ++i)
                units[i] = text.charCodeAt(i);
            return at;
        }

        function textAt(at, length) {
            const units = new Uint16Array(memory.buffer, at, length);
            let text = '';
            for (let i = 0; i < length; i += CHUNK)
                text += String.fromCharCode.apply(null, units.subarray(i, i + CHUNK));
            return text;
        }

        // Reads and frees a reply: u32 count, u32 flag, count × (kind, index, length), texts.
        function reply(at) {
            if (!at)
                throw new RangeError('wyrmtally-core: out of memory');
            try {
                const head = new Uint32Array(memory.buffer, at, 2);
                const count = head[0];
                const flag = head[1] !== 0;
                const entries = new Uint32Array(memory.buffer, at + 8, 3 * count);
                let text = at + 8 + 12 * count;
                const out = [];
                for (let i = 0; i < count; ++i) {
                    const length = entries[3 * i + 2];
                    out.push({ kind: entries[3 * i], index: entries[3 * i + 1],
                               text: textAt(text, length) });
                    text += 2 * length;
                }
                return { flag: flag, entries: out };
            } finally {
                exports.wyrmtally_free(at);
            }
        }

        // Runs `call` with each text in a buffer of its own, freed afterwards whatever happens.
        function withTexts(texts, call) {
            const buffers = [];
            try {
                for (const text of texts)
                    buffers.push(put(text));
                return call(buffers);
            } finally {
                for (const at of buffers)
                    exports.wyrmtally_free(at);
            }
        }

        function unit(separator) {
            if (typeof separator !== 'string' || separator.length !== 1)
                throw new TypeError('wyrmtally-core: the separator is one character');
            return separator.charCodeAt(0);
        }

        function texts(at) {
            return reply(at).entries.map(function (e) { return e.text; });
        }

        return Object.freeze({
            // Generate on the four fields' texts (party size, party level, monster count,
            // challenge rating): its writes in order, then the error box's text or null.
            generate: function (fields, separator) {
                if (!Array.isArray(fields) || fields.length !== 4)
                    throw new TypeError('wyrmtally-core: generate takes the four fields\' texts');
                const sep = unit(separator);
                const result = withTexts(fields, function (b) {
                    return reply(exports.wyrmtally_generate(
                        b[0], fields[0].length, b[1], fields[1].length,
                        b[2], fields[2].length, b[3], fields[3].length, sep));
                });
                const steps = [];
                let error = null;
                for (const e of result.entries) {
                    if (e.kind === FIELD)
                        steps.push({ field: e.index, text: e.text });
                    else if (e.kind === PANEL)
                        steps.push({ panel: e.index, text: e.text });
                    else if (e.kind === ERROR)
                        error = e.text;
                }
                return { steps: steps, error: error };
            },
            // The value a whole-number field's text reads as, without rewriting it.
            peek: function (text) {
                return withTexts([text], function (b) {
                    return exports.wyrmtally_peek(b[0], text.length);
                });
            },
            // Typed text through the whole-number fields' key filter.
            keep: function (text, separator) {
                const sep = unit(separator);
                const result = withTexts([text], function (b) {
                    return reply(exports.wyrmtally_keep(b[0], text.length, sep));
                });
                return { text: result.entries[0].text, refused: result.flag };
            },
            // The texts a step up (delta > 0) or down writes into a whole-number field.
            step: function (text, delta) {
                return withTexts([text], function (b) {
                    return texts(exports.wyrmtally_step(b[0], text.length, delta < 0 ? -1 : 1));
                });
            },
            // The texts leaving a whole-number field (or an edit from outside while it is not
            // being worked in) writes; [] when it keeps its text.
            leave: function (text) {
                return withTexts([text], function (b) {
                    return texts(exports.wyrmtally_leave(b[0], text.length));
                });
            },
            // The module's memory, in bytes: it grows to the largest input's need and stays.
            memoryBytes: function () {
                return memory.buffer.byteLength;
            },
        });
    }

    function started(instance) {
        instance.exports._initialize();
        return bind(instance.exports);
    }

    // bytes: an ArrayBuffer or a Uint8Array of wyrmtally-core.wasm, checked by the caller.
    async function instantiate(bytes) {
        const module = await WebAssembly.compile(bytes);
        return started(await WebAssembly.instantiate(module, importsFor(module)));
    }

    // The same at once, in this task, where the engine compiles a module of this size on the
    // calling thread; where it will not, a RangeError, and instantiate is the way.
    function instantiateNow(bytes) {
        const module = new WebAssembly.Module(bytes);
        return started(new WebAssembly.Instance(module, importsFor(module)));
    }

    const api = Object.freeze({ instantiate: instantiate, instantiateNow: instantiateNow });
    root.WyrmtallyCore = api;
    if (typeof module === 'object' && module && module.exports)
        module.exports = api;
})(typeof globalThis !== 'undefined' ? globalThis : this);
