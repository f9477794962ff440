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

        // --- The party sheet: words and texts in one order (web/export.cpp) ---------------

        function string(value, what) {
            if (typeof value !== 'string')
                throw new TypeError('wyrmtally-core: ' + what + ' must be a string');
            return value;
        }

        function flag(value, what) {
            if (typeof value !== 'boolean')
                throw new TypeError('wyrmtally-core: ' + what + ' must be true or false');
            return value ? 1 : 0;
        }

        function word(value, what) {
            if (!Number.isInteger(value) || value < 0 || value > 0xffffffff)
                throw new TypeError('wyrmtally-core: ' + what + ' must be a whole number');
            return value;
        }

        function list(value, what) {
            if (!Array.isArray(value))
                throw new TypeError('wyrmtally-core: ' + what + ' must be an array');
            return value;
        }

        function object(value, what) {
            if (typeof value !== 'object' || value === null)
                throw new TypeError('wyrmtally-core: ' + what + ' must be an object');
            return value;
        }

        // Builds the input with `build`, calls the export, reads the reply with `read`; every
        // buffer is freed whatever happens.
        function call(name, build, read) {
            const words = [];
            const texts = [];
            build({
                word: function (w) { words.push(w); },
                text: function (t) { words.push(t.length); texts.push(t); },
            });
            let units = 0;
            for (const t of texts)
                units += t.length;
            const buffers = [];
            try {
                const wordsAt = exports.wyrmtally_alloc(2 * words.length);
                if (wordsAt)
                    buffers.push(wordsAt);
                const unitsAt = wordsAt && exports.wyrmtally_alloc(units);
                if (unitsAt)
                    buffers.push(unitsAt);
                if (!unitsAt)
                    throw new RangeError('wyrmtally-core: out of memory');
                // The views come after both allocations: a growth detaches older ones.
                new Uint32Array(memory.buffer, wordsAt, words.length).set(words);
                const out = new Uint16Array(memory.buffer, unitsAt, units);
                let at = 0;
                for (const t of texts) {
                    for (let i = 0; i < t.length; ++i)
                        out[at++] = t.charCodeAt(i);
                }
                const reply = exports[name](wordsAt, words.length, unitsAt, units);
                if (!reply)
                    throw new RangeError('wyrmtally-core: out of memory');
                try {
                    const head = new Uint32Array(memory.buffer, reply, 2);
                    const replyWords = new Uint32Array(memory.buffer, reply + 8, head[0]);
                    let unit = reply + 8 + 4 * head[0];
                    let next = 0;
                    return read({
                        word: function () { return replyWords[next++]; },
                        text: function () {
                            const length = replyWords[next++];
                            const t = textAt(unit, length);
                            unit += 2 * length;
                            return t;
                        },
                    });
                } finally {
                    exports.wyrmtally_free(reply);
                }
            } finally {
                for (const at of buffers)
                    exports.wyrmtally_free(at);
            }
        }

        function sheetInput(w, sheet) {
            object(sheet, 'the sheet');
            w.word(flag(sheet.cap, 'cap'));
            const characters = list(sheet.characters, 'characters');
            w.word(characters.length);
            for (const c of characters) {
                object(c, 'a character');
                w.word(flag(c.present, 'present'));
                w.text(string(c.level, 'level'));
                w.text(string(c.xp, 'xp'));
            }
            const groups = list(sheet.groups, 'groups');
            w.word(groups.length);
            for (const g of groups) {
                object(g, 'a group');
                if (g.error !== null)
                    string(g.error, 'a group\'s error');
                w.word(g.error === null ? 0 : 1);
                w.word(word(g.cr, 'cr'));
                w.text(string(g.count, 'count'));
            }
        }

        function writeRecord(w, record) {
            const characters = list(object(record, 'the record').characters, 'the record');
            w.word(characters.length);
            for (const e of characters) {
                w.word(e === null ? 0 : 1);
                if (e === null)
                    continue;
                object(e, 'a record\'s entry');
                w.text(string(e.xpBefore, 'xpBefore'));
                w.text(string(e.xpAfter, 'xpAfter'));
                w.text(string(e.added, 'added'));
                w.word(word(e.levelBefore, 'levelBefore'));
                w.word(word(e.levelAfter, 'levelAfter'));
            }
        }

        function readRecord(r) {
            const characters = [];
            for (let i = 0, n = r.word(); i < n; ++i) {
                characters.push(r.word() === 0 ? null : {
                    xpBefore: r.text(), xpAfter: r.text(), added: r.text(),
                    levelBefore: r.word(), levelAfter: r.word(),
                });
            }
            return { characters: characters };
        }

        function readCells(r) {
            const cells = [];
            for (let i = 0, n = r.word(); i < n; ++i)
                cells.push(r.word() === 0 ? null : { xp: r.text(), level: r.text() });
            return cells;
        }

        function cell(which, what, text) {
            string(text, 'a text');
            return call('wyrmtally_sheet_cell', function (w) {
                w.word(which);
                w.word(what);
                w.text(text);
            }, function (r) {
                if (what === 1) {
                    const writes = [];
                    for (let i = 0, n = r.word(); i < n; ++i)
                        writes.push(r.text());
                    return writes;
                }
                const refused = r.word() !== 0;
                return { text: r.text(), refused: refused };
            });
        }

        function writeFile(w, file) {
            object(file, 'the sheet');
            w.word(flag(file.cap, 'cap'));
            const characters = list(file.characters, 'characters');
            w.word(characters.length);
            for (const c of characters) {
                object(c, 'a character');
                w.word(flag(c.present, 'present'));
                w.text(string(c.name, 'name'));
                w.text(string(c.level, 'level'));
                w.text(string(c.xp, 'xp'));
            }
            const groups = list(file.groups, 'groups');
            w.word(groups.length);
            for (const g of groups) {
                object(g, 'a group');
                w.word(unit(g.separator));
                w.text(string(g.count, 'count'));
                w.text(string(g.cr, 'cr'));
            }
            w.word(file.lastAward === null ? 0 : 1);
            if (file.lastAward !== null)
                writeRecord(w, file.lastAward);
        }

        const sheet = {
            // A CR text as Generate reads it: the single's bits, or the error box's text.
            readChallengeRating: function (text, separator) {
                const sep = unit(separator);
                string(text, 'the CR');
                return call('wyrmtally_read_cr', function (w) {
                    w.word(sep);
                    w.text(text);
                }, function (r) {
                    const refused = r.word() !== 0;
                    const cr = r.word();
                    const error = r.text();
                    return { cr: cr, error: refused ? error : null };
                });
            },
            // Each character's results and the total; a refused group's message is its own.
            evaluateSheet: function (input) {
                return call('wyrmtally_sheet_evaluate', function (w) {
                    sheetInput(w, input);
                }, function (r) {
                    const characters = [];
                    for (let i = 0, n = r.word(); i < n; ++i) {
                        const c = { level: r.word(), placeholder: r.text(), encounter: null,
                                    share: null, error: null, errorGroup: null, xpAfter: null,
                                    levelAfter: null, capped: false };
                        const flags = r.word();
                        c.capped = (flags & 4) !== 0;
                        if (flags & 1) {
                            c.encounter = r.text();
                            c.share = r.text();
                            c.xpAfter = r.text();
                            c.levelAfter = r.word();
                        } else if (flags & 2) {
                            c.errorGroup = r.word();
                            const reading = r.word() !== 0;
                            const message = r.text();
                            c.error = reading ? input.groups[c.errorGroup].error : message;
                        }
                        characters.push(c);
                    }
                    const hasTotal = r.word() !== 0;
                    const total = r.text();
                    return { characters: characters, total: hasTotal ? total : null,
                             awardable: r.word() !== 0 };
                });
            },
            // The award's cells and its record, or null where the sheet is not awardable.
            award: function (input) {
                return call('wyrmtally_sheet_award', function (w) {
                    sheetInput(w, input);
                }, function (r) {
                    if (r.word() === 0)
                        return null;
                    const characters = readCells(r);
                    return { characters: characters, record: readRecord(r) };
                });
            },
            // The cells that take the record back, or null where it does not fit the rows.
            undoAward: function (input, record) {
                return call('wyrmtally_sheet_undo', function (w) {
                    sheetInput(w, input);
                    writeRecord(w, record);
                }, function (r) {
                    return r.word() === 0 ? null : { characters: readCells(r) };
                });
            },
            xpCell: Object.freeze({
                keep: function (text) { return cell(0, 0, text); },
                leave: function (text) { return cell(0, 1, text); },
            }),
            nameCell: Object.freeze({
                keep: function (text) { return cell(1, 0, text); },
            }),
            // The sheet as the file's JSON, or null where it passes the format's limits.
            writeSheet: function (file) {
                return call('wyrmtally_sheet_write', function (w) {
                    writeFile(w, file);
                }, function (r) {
                    const written = r.word() !== 0;
                    const text = r.text();
                    return written ? text : null;
                });
            },
            // The sheet as plain text for a chat (Copy), as it evaluates now.
            summary: function (file) {
                return call('wyrmtally_sheet_summary', function (w) {
                    writeFile(w, file);
                }, function (r) {
                    return r.text();
                });
            },
            // A stored or imported text: 'ok' with the sheet, 'damaged' with a message, or
            // 'newer' with the message and what this version can read of it (or null).
            readSheet: function (text) {
                string(text, 'the text');
                return call('wyrmtally_sheet_read', function (w) {
                    w.text(text);
                }, function (r) {
                    const status = ['ok', 'damaged', 'newer'][r.word()];
                    const message = r.text();
                    let file = null;
                    if (r.word() !== 0) {
                        file = { characters: [], groups: [], cap: r.word() !== 0,
                                 lastAward: null };
                        for (let i = 0, n = r.word(); i < n; ++i) {
                            const present = r.word() !== 0;
                            file.characters.push({ name: r.text(), level: r.text(),
                                                   xp: r.text(), present: present });
                        }
                        for (let i = 0, n = r.word(); i < n; ++i) {
                            const separator = String.fromCharCode(r.word());
                            file.groups.push({ count: r.text(), cr: r.text(),
                                               separator: separator });
                        }
                        if (r.word() !== 0)
                            file.lastAward = readRecord(r);
                    }
                    return { status: status, sheet: file,
                             message: status === 'ok' ? null : message };
                });
            },
        };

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
            readChallengeRating: sheet.readChallengeRating,
            evaluateSheet: sheet.evaluateSheet,
            award: sheet.award,
            undoAward: sheet.undoAward,
            xpCell: sheet.xpCell,
            nameCell: sheet.nameCell,
            writeSheet: sheet.writeSheet,
            readSheet: sheet.readSheet,
            summary: sheet.summary,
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
