// How long the core takes over a full party sheet (99 characters × 99 groups) under node, as
// the page calls it through web/core.js: evaluateSheet on each edit, and award, undo and the
// file's write and read. Every level differs, so no level's sums are shared: the worst case.
//
//     node --no-experimental-fetch bench/sheet_bench.js build-web/web/wyrmtally-core.wasm [RUNS]
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { performance } = require('node:perf_hooks');

const WyrmtallyCore = require(path.join(__dirname, '..', 'web', 'core.js'));
const [wasm, runsText = '200'] = process.argv.slice(2);
if (!wasm) {
    console.error('usage: sheet_bench.js WYRMTALLY-CORE.wasm [RUNS]');
    process.exit(2);
}
const runs = Number(runsText);

function figures(name, call) {
    for (let i = 0; i < 10; ++i) // the engine's tiers warm up first
        call(i);
    const times = [];
    for (let i = 0; i < runs; ++i) {
        const start = performance.now();
        call(i);
        times.push(performance.now() - start);
    }
    times.sort((a, b) => a - b);
    const ms = (t) => t.toFixed(2).padStart(7) + ' ms';
    console.log(`${name.padEnd(40)} median ${ms(times[times.length >> 1])}, worst ${
        ms(times[times.length - 1])} (${runs} runs)`);
}

WyrmtallyCore.instantiate(fs.readFileSync(wasm)).then((core) => {
    const crs = ['0.125', '0.33', '1', '2.5', '5', '8', '13', '20', '0,5'];
    const groups = Array.from({ length: 99 }, (_, g) => {
        const text = crs[g % crs.length];
        return Object.assign({ count: String(1 + (g * 7) % 99) },
                             core.readChallengeRating(text, text.includes(',') ? ',' : '.'));
    });
    const sheet = {
        characters: Array.from({ length: 99 }, (_, i) => ({ level: String(i + 1),
                                                           xp: String(i * 1000), present: true })),
        groups,
        cap: true,
    };
    console.log(`the core over a sheet of ${sheet.characters.length} characters × ${
        groups.length} groups (${fs.statSync(wasm).size} bytes of WebAssembly)`);
    // An edit: one cell's text changes between calls, as typing does.
    figures('evaluateSheet, 99 × 99', (i) => {
        sheet.characters[i % 99].xp = String(i);
        core.evaluateSheet(sheet);
    });
    figures('evaluateSheet, 99 × 99, one level', (i) => {
        const uniform = Object.assign({}, sheet, {
            characters: sheet.characters.map((c) => Object.assign({}, c, { level: '5' })) });
        uniform.characters[i % 99].xp = String(i);
        core.evaluateSheet(uniform);
    });
    figures('readChallengeRating, one CR', (i) => core.readChallengeRating(String(i % 50) + '.5', '.'));
    figures('award, 99 × 99', () => core.award(sheet));
    const record = core.award(sheet).record;
    figures('undoAward, 99 × 99', () => core.undoAward(sheet, record));
    const file = {
        characters: sheet.characters.map((c, i) => Object.assign({ name: 'Character ' + i }, c)),
        groups: groups.map((g, i) => ({ count: g.count, cr: crs[i % crs.length], separator: '.' })),
        cap: true,
        lastAward: record,
    };
    figures('writeSheet then readSheet, 99 × 99', () => core.readSheet(core.writeSheet(file)));
});
