// The party sheet's core under node, through web/core.js as the page uses it: the CR reading,
// the sheet's results against Generate's, award and undo, the cells, the file, texts at the
// boundary and memory.
//
//     node --no-experimental-fetch tests/wasm/sheet_test.js build-web/web/wyrmtally-core.wasm
'use strict';

const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');

const WyrmtallyCore = require(path.join(__dirname, '..', '..', 'web', 'core.js'));
const wasm = process.argv[2];
if (!wasm) {
    console.error('usage: sheet_test.js WYRMTALLY-CORE.wasm');
    process.exit(2);
}
const ready = WyrmtallyCore.instantiate(fs.readFileSync(wasm));

function refused(cr) {
    return "'" + cr + "' is not a valid floating point value.";
}

// A sheet as the page passes it: each group's CR read once, as the page does on each change.
function input(core, characters, groups, cap = true) {
    return {
        characters: characters.map(([level, xp = '', present = true]) => ({ level, xp, present })),
        groups: groups.map(([count, text, separator = '.']) =>
            Object.assign({ count }, core.readChallengeRating(text, separator))),
        cap,
    };
}

// Catches the single's bits or the refusal lost on the way out, the separator ignored, and a
// text that no C string survives cut or changed in the error.
test('readChallengeRating', async () => {
    const core = await ready;
    assert.deepStrictEqual(core.readChallengeRating('0,5', ','), { cr: 0x3f000000, error: null });
    assert.deepStrictEqual(core.readChallengeRating('1e39', '.'), { cr: 0x7f800000, error: null });
    assert.deepStrictEqual(core.readChallengeRating('4.0000001', '.'),
                           { cr: 0x40800000, error: null });
    assert.deepStrictEqual(core.readChallengeRating('1.' + '0'.repeat(4e6), '.'),
                           { cr: 0x3f800000, error: null });
    for (const cr of ['0.5', '', '1\u00002', '\u0000', '\ud800', '5\udc00x', 'a\ud83d\ude00',
                      '7'.repeat(4e6) + 'x']) {
        const got = core.readChallengeRating(cr, ',');
        assert.strictEqual(got.error, refused(cr), `${cr.length} units: ${cr.slice(0, 20)}`);
    }
});

// Catches results crossed between rows, a refused group's message not its own, a range
// error's message or group lost, and the total or Award offered over a failing share.
test('evaluateSheet: mixed rows by hand', async () => {
    const core = await ready;
    const sheet = input(core, [['1'], ['5'], ['5', '14900'], ['1', '', false], ['1', '999']],
                        [['4', '0,5', ','], ['1', '2']]);
    const got = core.evaluateSheet(sheet);
    const row = (level, placeholder, encounter, share, xpAfter, levelAfter, capped = false) =>
        ({ level, placeholder, encounter, share, error: null, errorGroup: null, xpAfter,
           levelAfter, capped });
    assert.deepStrictEqual(got, {
        characters: [row(1, '0', '1200', '300', '300', 1), row(5, '10000', '1036', '259', '10259', 5),
                     row(5, '10000', '1036', '259', '15159', 6),
                     row(1, '0', null, null, null, null), row(1, '0', '1200', '300', '1299', 2)],
        total: '1118',
        awardable: true,
    });

    const big = '7'.repeat(4e6) + 'x';
    const failing = input(core, [['1'], ['5']],
                          [['1', '1'], ['99', '107.36341857910156'], ['1', big]]);
    const f = core.evaluateSheet(failing);
    assert.strictEqual(f.characters[0].error, 'The encounter\'s total XP is out of range: ' +
                       '21691755 XP times 99 does not fit a whole number.');
    assert.strictEqual(f.characters[0].errorGroup, 1);
    assert.strictEqual(f.characters[1].error, refused(big));
    assert.strictEqual(f.characters[1].errorGroup, 2);
    assert.strictEqual(f.total, null);
    assert.strictEqual(f.awardable, false);
    assert.strictEqual(core.award(failing), null);
    const capped = core.evaluateSheet(input(core, [['1']], Array(99).fill(['99', '107'])));
    assert.deepStrictEqual([capped.characters[0].encounter, capped.characters[0].xpAfter,
                            capped.characters[0].capped], ['210431272788', '2999', true]);
});

// Catches any difference from the calculator page's own Generate: every uniform sheet gives
// its panels, or its error box's text.
test('a uniform sheet is Generate', async () => {
    const core = await ready;
    const crs = ['1', '0.33', '5', '4.5', 'x', '', '1e39', '107', '107.36341857910156', '0,5',
                 '-2', '20', '1e5000', ' 2.5 ', '489'];
    let seed = 7;
    const next = (n) => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed % n; };
    for (let run = 0; run < 300; ++run) {
        const party = 1 + next(99);
        const level = String(1 + next(99));
        const monsters = String(1 + next(99));
        const cr = crs[next(crs.length)];
        const separator = next(3) === 0 ? ',' : '.';
        const calculator = core.generate([String(party), level, monsters, cr], separator);
        const sheet = core.evaluateSheet(input(core, Array(party).fill([level]),
                                               [[monsters, cr, separator]]));
        const c = sheet.characters[next(party)];
        const where = JSON.stringify([party, level, monsters, cr, separator]);
        if (calculator.error === null) {
            assert.deepStrictEqual([c.encounter, c.share, c.error],
                                   [calculator.steps[0].text, calculator.steps[1].text, null], where);
        } else {
            assert.deepStrictEqual([c.encounter, c.share, c.error], [null, null, calculator.error],
                                   where);
        }
    }
});

// Catches an award that is not the results shown, a record that does not survive JSON (the
// page keeps it in storage), and an undo that takes back more or less than was added.
test('award and undo', async () => {
    const core = await ready;
    const sheet = input(core, [['1'], ['1', '1500'], ['4', '', false]], [['1', '5']]);
    const award = core.award(sheet);
    assert.deepStrictEqual(award.characters,
                           [{ xp: '1326', level: '2' }, { xp: '2826', level: '2' }, null]);
    const record = JSON.parse(JSON.stringify(award.record));
    assert.deepStrictEqual(record.characters[0],
                           { xpBefore: '', xpAfter: '1326', added: '1326', levelBefore: 1,
                             levelAfter: 2 });
    const after = input(core, [['2', '1326'], ['2', '2000'], ['4', '', false]], [['1', '5']]);
    assert.deepStrictEqual(core.undoAward(after, record).characters,
                           [{ xp: '', level: '1' }, { xp: '674', level: '1' }, null]);
    assert.strictEqual(core.undoAward(input(core, [['2', '1326']], [['1', '5']]), record), null);
    record.characters[0].added = '-5';
    assert.strictEqual(core.undoAward(after, record), null);
    assert.strictEqual(core.award(input(core, [['1', '', false]], [['1', '5']])), null);
});

// Catches a cell's filter, cut or leave lost or crossed in the binding.
test('the XP and name cells', async () => {
    const core = await ready;
    assert.deepStrictEqual(core.xpCell.keep('1,2e3'), { text: '123', refused: true });
    assert.deepStrictEqual(core.xpCell.keep('\b45'), { text: '\b45', refused: false });
    assert.deepStrictEqual(core.xpCell.leave('007'), ['7']);
    assert.deepStrictEqual(core.xpCell.leave('12'), []);
    assert.deepStrictEqual(core.xpCell.leave('9'.repeat(4e6)), ['999999999999999']);
    assert.deepStrictEqual(core.nameCell.keep('Ari\u0000a\ud800'), { text: 'Aria', refused: true });
    assert.deepStrictEqual(core.nameCell.keep('\ud83d\udc09'.repeat(101)),
                           { text: '\ud83d\udc09'.repeat(100), refused: true });
    assert.deepStrictEqual(core.nameCell.keep('<b>x</b>'), { text: '<b>x</b>', refused: false });
});

// Catches a unit lost between the page and the file, a file that is not ASCII, a damaged or
// newer text read as a sheet, and a German sheet read with the wrong separator.
test('writeSheet and readSheet', async () => {
    const core = await ready;
    const sheet = {
        characters: [{ name: '\ud83d\udc09 "Wyrm" \\ <b>', level: '5', xp: '10000', present: true },
                     { name: '', level: '1', xp: '', present: false }],
        groups: [{ count: '4', cr: '0,5', separator: ',' },
                 { count: '1', cr: '1\u00002\ud800 \udc00', separator: '.' }],
        cap: false,
        lastAward: { characters: [{ xpBefore: '', xpAfter: '375', added: '375', levelBefore: 1,
                                    levelAfter: 1 }, null] },
    };
    const text = core.writeSheet(sheet);
    assert.match(text, /^[\x20-\x7e\n]*$/);
    assert.deepStrictEqual(core.readSheet(text), { status: 'ok', sheet, message: null });
    const german = core.readSheet(text).sheet.groups[0];
    assert.strictEqual(core.readChallengeRating(german.cr, german.separator).cr, 0x3f000000);

    const damaged = core.readSheet(text.slice(0, -10));
    assert.deepStrictEqual(damaged, { status: 'damaged', sheet: null,
                                      message: 'This party sheet can\'t be read: it ends too soon.' });
    assert.strictEqual(core.readSheet(text.replace('"level":"5"', '"level":5')).message,
                       'This party sheet can\'t be read: the member "level" of character 1 is not ' +
                       'a text.');
    const newer = core.readSheet(text.replace('"version":1', '"version":2'));
    assert.strictEqual(newer.status, 'newer');
    assert.deepStrictEqual(newer.sheet, sheet);
    assert.strictEqual(core.writeSheet(Object.assign({}, sheet, {
        characters: Array(100).fill(sheet.characters[1]) })), null);
    // Copy's text, from the same sheet: the German CR read with its comma.
    assert.strictEqual(core.summary(sheet),
                       'Encounter: 4 at CR 0,5, 1 at CR 12 \n' +
                       '\ud83d\udc09 "Wyrm" \\ <b>, level 5: \'12 \' is not a valid floating point ' +
                       'value.\n' +
                       'Character 2, level 1: absent\n');
    const long = Object.assign({}, sheet, { groups: [{ count: '1', cr: '7'.repeat(4e6) + 'x',
                                                       separator: '.' }] });
    assert.strictEqual(core.readSheet(core.writeSheet(long)).sheet.groups[0].cr, long.groups[0].cr);
});

// Catches a malformed argument that reaches the module instead of a TypeError.
test('malformed arguments throw TypeError', async () => {
    const core = await ready;
    const good = input(core, [['1']], [['1', '1']]);
    for (const bad of [null, {}, Object.assign({}, good, { cap: 1 }),
                       Object.assign({}, good, { characters: [{ level: 1, xp: '', present: true }] }),
                       Object.assign({}, good, { groups: [{ count: '1', cr: -1, error: null }] }),
                       Object.assign({}, good, { groups: [{ count: '1', cr: 0, error: 5 }] })])
        assert.throws(() => core.evaluateSheet(bad), TypeError, JSON.stringify(bad));
    assert.throws(() => core.undoAward(good, { characters: [{ xpBefore: '' }] }), TypeError);
    assert.throws(() => core.readSheet(5), TypeError);
    assert.throws(() => core.xpCell.keep(null), TypeError);
});

// Catches a leak in the sheet's calls (memory never shrinks, so a leak shows as growth), and a
// text past the memory's limit that breaks the module.
test('memory stays at the high-water mark; too large a text is refused', async () => {
    const core = await WyrmtallyCore.instantiate(fs.readFileSync(wasm));
    const full = input(core, Array.from({ length: 99 }, (_, i) => [String(i + 1), String(i * 1000)]),
                       Array.from({ length: 99 }, (_, g) => [String(g + 1), String(g % 30) + '.5']));
    const file = { characters: full.characters.map((c) => Object.assign({ name: 'A' }, c)),
                   groups: full.groups.map((g) => ({ count: g.count, cr: '1', separator: '.' })),
                   cap: true, lastAward: null };
    const round = () => {
        core.evaluateSheet(full);
        const award = core.award(full);
        core.undoAward(full, award.record);
        core.readSheet(core.writeSheet(Object.assign({}, file, { lastAward: award.record })));
        core.readChallengeRating('x'.repeat(1e5), '.');
    };
    round();
    const high = core.memoryBytes();
    for (let i = 0; i < 200; ++i)
        round();
    assert.strictEqual(core.memoryBytes(), high);
    assert.throws(() => core.readSheet('7'.repeat(7e7)), RangeError);
    assert.strictEqual(core.evaluateSheet(full).characters.length, 99);
});
