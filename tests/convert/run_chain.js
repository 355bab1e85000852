// Runs the thirteen-rule chain over a file, slice by slice, as an
// independent reference for the native converter.
//
//   node run_chain.js INPUT OUTPUT          convert INPUT into OUTPUT
//   node run_chain.js --bench INPUT REPEAT  print the in-process MB/s
//
// The chain is the script text in html2txt.js, with `\s` narrowed to the six
// ASCII white-space characters and `[\s\S]` spelled `[^]`, run on the input
// read as latin1 so that one byte is one character.
'use strict';
const fs = require('fs');
const path = require('path');

const script = fs.readFileSync(path.join(__dirname, 'html2txt.js'), 'latin1')
    .split('[\\s\\S]').join('[^]')
    .split('\\s').join('[ \\t\\n\\v\\f\\r]');
const Html2Txt = new Function(script + '\nreturn Html2Txt;')();

const SLICE = 100000;

function convert(text) {
    const pieces = [];
    for (let offset = 0; offset < text.length; offset += SLICE) {
        pieces.push(Html2Txt(text.substring(offset, offset + SLICE)));
    }
    return pieces.join('');
}

function readText(file) {
    const bytes = fs.readFileSync(file);
    const zero = bytes.indexOf(0);
    return (zero < 0 ? bytes : bytes.subarray(0, zero)).toString('latin1');
}

if (process.argv[2] === '--bench') {
    const text = readText(process.argv[3]);
    const repeat = Number(process.argv[4] || 5);
    const times = [];
    let out = '';
    for (let i = 0; i < repeat; ++i) {
        const start = process.hrtime.bigint();
        out = convert(text);
        times.push(Number(process.hrtime.bigint() - start) / 1e9);
    }
    times.sort((a, b) => a - b);
    const median = times[Math.floor(times.length / 2)];
    console.log(JSON.stringify({bytes: text.length, seconds: median,
                                mbPerSecond: text.length / 1e6 / median, outBytes: out.length}));
} else {
    fs.writeFileSync(process.argv[3], Buffer.from(convert(readText(process.argv[2])), 'latin1'));
}
