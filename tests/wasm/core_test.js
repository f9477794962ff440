// The core's WebAssembly under node, through web/core.js as the page uses it: the award table
// through Generate, the whole-number fields' rules and Generate's sequence as the binding
// returns them, texts that no C string survives, and memory that stays at its high-water mark.
//
//     node --no-experimental-fetch tests/wasm/core_test.js build-web/web/wyrmtally-core.wasm
//
// Node 18's own runner: --test-name-pattern=REGEX chooses tests.
'use strict';

const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');

const WyrmtallyCore = require(path.join(__dirname, '..', '..', 'web', 'core.js'));
const wasm = process.argv[2];
if (!wasm) {
    console.error('usage: core_test.js WYRMTALLY-CORE.wasm');
    process.exit(2);
}
const ready = WyrmtallyCore.instantiate(fs.readFileSync(wasm));

function refused(cr) {
    return "'" + cr + "' is not a valid floating point value.";
}

// Catches a difference from the exact model anywhere in the reading, the single rounding and
// the rule as compiled for the browser: every row of the oracle's table, as the page runs it.
test('the award table through Generate', async () => {
    const core = await ready;
    const lines = fs.readFileSync(path.join(__dirname, '..', 'award_cases.csv'), 'latin1')
        .split('\n').slice(1).filter((line) => line !== '');
    assert.ok(lines.length > 1000);
    const faults = [];
    for (const [n, line] of lines.entries()) {
        const [level, cr, , award] = line.split(',');
        const got = core.generate(['1', level, '1', cr], '.');
        const ok = /^-?\d+$/.test(award)
            ? got.error === null && got.steps.length === 2 && got.steps[0].text === award &&
              got.steps[1].text === award
            : got.error !== null && got.steps.length === 0;
        if (!ok && faults.length < 10)
            faults.push(`line ${n + 2}: level ${level}, CR ${cr}: expected ${award}, got ` +
                        JSON.stringify(got));
    }
    assert.deepStrictEqual(faults, []);
});

// Catches writes lost, reordered or misattributed on their way out of the module, and an error
// that comes before the total it follows.
test('Generate: the writes in order, then the error', async () => {
    const core = await ready;
    const cases = [
        [['1', '1', '1', '1'], '.', [{ panel: 0, text: '300' }, { panel: 1, text: '300' }], null],
        [['7', '1', '2', '1'], '.', [{ panel: 0, text: '600' }, { panel: 1, text: '85' }], null],
        [['1', '1', '1', '0,5'], ',', [{ panel: 0, text: '150' }, { panel: 1, text: '150' }],
         null],
        [['1', '1', '1', '0.5'], ',', [], refused('0.5')],
        [['1', 'abc', 'zz', 'x'], '.', [{ field: 1, text: '1' }], refused('x')],
        [['0', '1', 'zz', '1'], '.', [{ field: 2, text: '1' }, { panel: 0, text: '300' }],
         'Division by zero.'],
        [['abc', '', 'zz', '1'], '.',
         [{ field: 1, text: '1' }, { field: 2, text: '1' }, { panel: 0, text: '300' },
          { field: 0, text: '1' }, { panel: 1, text: '300' }], null],
        [['1', '1', '1', '4.0000002384185791015625001'], '.',
         [{ panel: 0, text: '1362' }, { panel: 1, text: '1362' }], null],
    ];
    for (const [fields, separator, steps, error] of cases)
        assert.deepStrictEqual(core.generate(fields, separator), { steps, error },
                               JSON.stringify(fields));
});

// Catches the binding's texts and flags crossed: the filter's refusal, the read without a
// rewrite, a step's two writes, a leave that writes nothing.
test('the whole-number fields: keep, peek, step, leave', async () => {
    const core = await ready;
    assert.deepStrictEqual(core.keep('1a2 x,', ','), { text: '12,', refused: true });
    assert.deepStrictEqual(core.keep('+12', '.'), { text: '+12', refused: false });
    assert.deepStrictEqual(core.keep('\ud83d\ude00', '.'), { text: '', refused: true });
    for (const [text, value] of [['', 1], ['007', 7], [' 5', 5], ['5 ', 1], ['150', 150],
                                 ['$10', 16], ['99999999999', 1]])
        assert.strictEqual(core.peek(text), value, JSON.stringify(text));
    for (const [text, delta, writes] of [['1', 1, ['2']], ['99', 1, ['99']], ['1', -1, ['1']],
                                         ['150', -1, ['99']], ['abc', 1, ['1', '2']]])
        assert.deepStrictEqual(core.step(text, delta), writes, JSON.stringify([text, delta]));
    for (const [text, writes] of [['0', ['1']], ['150', ['99']], ['07', []], ['1-', ['1']]])
        assert.deepStrictEqual(core.leave(text), writes, JSON.stringify(text));
});

// Catches a text cut at U+0000, a surrogate swallowed or replaced, and a long text truncated or
// overflowing the stack: the refused CR comes back in the error text unit for unit.
test('texts cross the boundary unchanged', async () => {
    const core = await ready;
    const texts = ['1\u00002', '\u0000', '\ud800', '5\udc00x', '\ud800\ud800', 'a\ud83d\ude00',
                   '<img src=x onerror="document.title=1">', '7'.repeat(4e6) + 'x'];
    for (const cr of texts) {
        const got = core.generate(['1', '1', '1', cr], '.');
        assert.deepStrictEqual(got.steps, []);
        assert.ok(got.error === refused(cr), `${cr.length} units: ${cr.slice(0, 20)}`);
    }
    // Four million digits that read as a number: the whole text is read.
    const long = '1.' + '0'.repeat(4e6);
    assert.deepStrictEqual(core.generate(['1', '1', '1', long], '.').error, null);
    assert.deepStrictEqual(core.generate(['1', '1', '1', '0.5' + '0'.repeat(4e6)], '.').steps,
                           [{ panel: 0, text: '150' }, { panel: 1, text: '150' }]);
});

// Catches a leak in any call (memory never shrinks, so each leak shows as growth) and a limit
// too low for the largest text the page promises: after the largest input, repeating every
// call leaves the memory where it was.
test('memory stays at the high-water mark', async () => {
    const core = await ready;
    const big = '7'.repeat(4e6) + 'x';
    core.generate(['1', '1', '1', big], '.');
    const high = core.memoryBytes();
    for (let i = 0; i < 20; ++i)
        core.generate(['1', '1', '1', big], '.');
    const paste = '9'.repeat(1e5);
    for (let i = 0; i < 200; ++i) {
        core.keep(paste, '.');
        core.leave(paste);
        core.generate([paste, '1', '1', paste + 'x'], '.');
    }
    for (let i = 0; i < 10000; ++i) {
        core.generate(['4', '5', String(i % 99 + 1), '5'], '.');
        core.step(String(i % 120), i % 2 ? 1 : -1);
        core.peek('abc');
    }
    assert.strictEqual(core.memoryBytes(), high);
    console.log(`# memory after the largest input: ${high} bytes`);
});

// Catches state a call leaves on the heap for later ones (a table made on first use, a block
// between free ones): memory never shrinks, so a long session of small and large calls mixed
// must end where the largest of its calls alone takes a fresh module.
test('a long session stays at the largest input\'s mark', async () => {
    const bytes = fs.readFileSync(wasm);
    const paste = '9'.repeat(1e5);
    const large = [
        (c) => c.generate([paste, '1', '1', paste + 'x'], '.'),
        (c) => c.keep(paste, '.'),
        (c) => c.leave(paste),
        (c) => c.step(paste, 1),
        (c) => c.peek(paste),
    ];
    let high = 0;
    for (const call of large) {
        const alone = await WyrmtallyCore.instantiate(bytes);
        call(alone);
        high = Math.max(high, alone.memoryBytes());
    }
    const core = await WyrmtallyCore.instantiate(bytes);
    for (let round = 0; round < 200; ++round) {
        for (let i = 0; i < 50; ++i) {
            const cr = i % 10 === 0 ? 'abc' + i : String(i % 30 + 1);
            core.generate([String(i % 9 + 1), '5', String(i % 99 + 1), cr], '.');
        }
        for (const call of large)
            call(core);
    }
    assert.strictEqual(core.memoryBytes(), high);
    console.log(`# memory after the largest input alone and after the session: ${high} bytes`);
});

// Catches a failed allocation that unwinds out of the module or leaves it broken: a text past
// the memory's limit is refused as out of memory, and the next call works.
test('a text too large is refused and the module goes on', async () => {
    const core = await ready;
    assert.throws(() => core.generate(['1', '1', '1', '7'.repeat(7e7)], '.'), RangeError);
    assert.deepStrictEqual(core.generate(['4', '5', '1', '5'], '.').steps,
                           [{ panel: 0, text: '1500' }, { panel: 1, text: '375' }]);
});
