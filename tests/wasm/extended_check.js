// Runs the cases bench/extended_proof wrote through the x87 model compiled for WebAssembly
// (tests/wasm/extended_check.cpp) and writes its answers, for extended_proof to compare:
//
//     node --no-experimental-fetch tests/wasm/extended_check.js extended-check.wasm CASES ANSWERS
'use strict';

const fs = require('node:fs');

const CASE = 72; // bench/extendedcases.h
const ANSWER = 104;
const DIGITS_AT = 68; // Case::digits
const BATCH = 8 << 20; // bytes of cases per call

const [wasm, casesFile, answersFile] = process.argv.slice(2);
if (!answersFile) {
    console.error('usage: extended_check.js EXTENDED-CHECK.wasm CASES ANSWERS');
    process.exit(2);
}

const compiled = new WebAssembly.Module(fs.readFileSync(wasm));
const imports = {};
for (const { module: from, name } of WebAssembly.Module.imports(compiled)) {
    imports[from] = imports[from] || {};
    imports[from][name] = function () {
        if (name !== 'emscripten_notify_memory_growth')
            throw new Error(`the check called ${from}.${name}`);
    };
}
const check = new WebAssembly.Instance(compiled, imports).exports;
check._initialize();

const cases = fs.readFileSync(casesFile);
const out = fs.openSync(answersFile, 'w');
let total = 0;
for (let start = 0; start < cases.length;) {
    // Whole cases, up to BATCH bytes (at least one).
    let end = start;
    let count = 0;
    while (end < cases.length && (count === 0 || end - start < BATCH)) {
        end += CASE + cases.readUInt32LE(end + DIGITS_AT);
        ++count;
    }
    const input = check.check_alloc(end - start);
    const answers = check.check_alloc(count * ANSWER);
    new Uint8Array(check.memory.buffer, input, end - start).set(cases.subarray(start, end));
    const done = check.check_run(input, end - start, answers);
    if (done !== count)
        throw new Error(`the check read ${done} of ${count} cases`);
    fs.writeSync(out, new Uint8Array(check.memory.buffer, answers, count * ANSWER));
    check.check_free(input);
    check.check_free(answers);
    total += count;
    start = end;
}
fs.closeSync(out);
console.log(`extended_check: ${total} cases answered`);
