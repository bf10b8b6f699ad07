// The page in a real browser (Debian's chromium), against the command-line
// tool built from the same core: every example's listing, messages, HEX and
// BIN files and checksum line, its warnings and its vectors; failing vectors
// and differing dumps against --test and --verify; equation errors shown and
// marked; the maps of a known design; layout and keyboard.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, test } from 'node:test';

import {
  browserForThisFile,
  afterRun,
  chooseType,
  comparePageWithTool,
  download,
  dropFile,
  exampleFiles,
  exampleText,
  exampleVectors,
  imageOfHex,
  loadExample,
  paneStreams,
  runCli,
  setText,
  waitForPane,
} from './support.mjs';

const browser = browserForThisFile();

// A check's pane against the tool run with the check's option: the pane shows
// what the option adds to the plain run's output (plain), stream by stream,
// and the option's exit status.
async function comparePaneWithTool(page, selector, plain, tool) {
  const pane = await paneStreams(page, selector);
  for (const stream of ['stdout', 'stderr']) {
    assert.ok(
      tool[stream].startsWith(plain[stream]),
      `${selector}: the option's ${stream} begins with the plain run's`,
    );
    assert.equal(pane[stream], tool[stream].slice(plain[stream].length), `${selector}: ${stream}`);
  }
  assert.equal(pane.status, String(tool.status), `${selector}: exit status`);
  return pane;
}

describe('the page runs each text as the command line does', () => {
  const cases = exampleFiles().map((e) => ({ ...e, label: `${e.name} ${e.argument}`.trim() }));
  // The type selector: the same designs on other chips.
  cases.push({ name: 'sevenseg', argument: '/27256', size: 32768, label: 'sevenseg on a 27256' });
  cases.push({ name: 'memmap', argument: '/2716', size: 2048, label: 'memmap on a 2716' });
  cases.push({ name: 'glue', argument: '/2732', size: 4096, label: 'glue on a 2732' });

  for (const c of cases) {
    test(c.label, async () => {
      const page = await browser.newPage();
      await loadExample(page, c.name);
      await chooseType(page, c.argument);
      const tool = await comparePageWithTool(page, exampleText(c.name), c.argument, c.name);
      assert.equal(tool.status, 0);

      const hex = await download(page, '#download-hex');
      assert.equal(hex.name, `${c.name.toUpperCase()}.HEX`);
      assert.ok(hex.bytes.equals(tool.hex), 'HEX file byte for byte');
      assert.equal(imageOfHex(tool.hex).length, c.size);
      // The BIN file and the checksum line as --bin and --sum write them.
      const text = exampleText(c.name);
      const withFiles = runCli(text, c.argument, c.name, { options: ['--bin', '--sum'] });
      const bin = await download(page, '#download-bin');
      assert.equal(bin.name, `${c.name.toUpperCase()}.BIN`);
      assert.ok(bin.bytes.equals(withFiles.bin), 'BIN file byte for byte');
      assert.ok(withFiles.stdout.startsWith(tool.stdout));
      assert.equal(
        await page.textContent('#checksum'),
        withFiles.stdout.slice(tool.stdout.length).trim(),
      );

      // The warnings, and the example's own vectors, as --warn and --test.
      await comparePaneWithTool(
        page,
        '#warnings',
        tool,
        runCli(text, c.argument, c.name, { options: ['--warn'] }),
      );
      const vectorFile = `${c.name.toUpperCase()}.VEC`;
      assert.equal(await page.inputValue('#vector-input'), exampleVectors(c.name));
      const tested = runCli(text, c.argument, c.name, {
        options: [`--test=${vectorFile}`],
        files: { [vectorFile]: exampleVectors(c.name) },
      });
      await comparePaneWithTool(page, '#vectors', tool, tested);
      assert.deepEqual(page.errors, []);
      await page.context().close();
    });
  }
});

describe('equation errors', () => {
  test('each faulty line shows its message and the offending character is marked', async () => {
    const page = await browser.newPage();
    const text = [
      'O1 = A1',
      'O2 = A3 & $ | A1', // illegal character, at the '$'
      'O1 = A2', //          the second equation for O1, found at its '='
      '\tO3 = (A1 | A2', //  missing ), at the line end; the tab is one character
      'O4 = A1',
      '',
    ].join('\n');
    await setText(page, text);
    const tool = await comparePageWithTool(page, text, '', 'faulty');
    assert.equal(tool.status, 1);
    assert.equal(tool.hex.length, 0);

    assert.deepEqual(page.errors, []);
    const marks = await page.$$eval('#editor-marks-text mark', (all) =>
      all.map((m) => ({
        line: Number(m.dataset.line),
        character: Number(m.dataset.character),
        text: m.textContent,
      })),
    );
    assert.deepEqual(marks, [
      { line: 2, character: 11, text: '$' },
      { line: 3, character: 4, text: '=' },
      { line: 4, character: 15, text: ' ' }, // behind the line's last character
    ]);
    const faulty = await page.$$eval('#editor-marks-text .faulty', (rows) =>
      rows.map((r) => r.dataset.line),
    );
    assert.deepEqual(faulty, ['2', '3', '4']);
    // The mark lies over the very character in the editor: the text grid
    // of the textarea (its padding, one character width a column, one line
    // height a line) puts the 11th character of line 2 there.
    const place = await page.$eval('#editor-marks-text mark', (mark) => {
      const editor = document.getElementById('equations');
      const style = getComputedStyle(editor);
      const box = editor.getBoundingClientRect();
      const m = mark.getBoundingClientRect();
      const left = box.left + parseFloat(style.paddingLeft) - editor.scrollLeft;
      const top = box.top + parseFloat(style.paddingTop) - editor.scrollTop;
      return {
        column: (m.left - left) / m.width,
        line: (m.top + m.height / 2 - top) / parseFloat(style.lineHeight),
      };
    });
    assert.ok(Math.abs(place.column - 10) < 0.05, `mark at column ${place.column + 1}`);
    assert.equal(Math.floor(place.line), 1, `mark on line ${place.line + 1}`);

    assert.equal(await page.getAttribute('#equations', 'aria-invalid'), 'true');
    assert.equal(await page.isDisabled('#download-hex'), true);
    assert.equal(await page.isDisabled('#download-bin'), true);
    assert.equal(await page.textContent('#checksum'), '\u2014');

    // The list of places leads to each character, at the line and column
    // --diag=gnu names (a tab goes on to the next stop of 8), each with a
    // sentence of what its message means there.
    const places = await page.$$eval('#error-places li.error', (all) =>
      all.map((li) => [
        li.querySelector('button').textContent,
        li.querySelector('.explain').textContent,
      ]),
    );
    const gnu = runCli(text, '', 'faulty', { options: ['--diag=gnu'] }).stderr;
    const gnuPlaces = [...gnu.matchAll(/^faulty\.equ:(\d+):(\d+): error: (.*)$/gim)].map(
      (m) => `Line ${m[1]}, column ${m[2]}: ${m[3]}`,
    );
    assert.deepEqual(gnuPlaces, [
      'Line 2, column 11: illegal character',
      'Line 3, column 4: duplicate equation for Output',
      'Line 4, column 22: missing )',
    ]);
    assert.deepEqual(
      places.map(([place]) => place.replace(/  +/g, ' ')),
      gnuPlaces,
    );
    assert.match(places[0][1], /^\$ is not part of the equations/);
    assert.match(places[1][1], /equation already on line 1/);
    assert.match(places[2][1], /1 \( still open/);
    await page.click('#error-places li:nth-child(2) button');
    const selection = await page.$eval('#equations', (t) => [
      document.activeElement === t,
      t.value.slice(t.selectionStart, t.selectionEnd),
      t.selectionStart,
    ]);
    assert.deepEqual(selection, [true, '=', text.indexOf('O1 = A2') + 3]);

    // Mended, the marks go and the files come back.
    await setText(
      page,
      text.replace(' & $', '').replace('O1 = A2', 'O5 = A2').replace('| A2\n', '| A2)\n'),
    );
    assert.equal(await page.$$eval('#editor-marks-text mark', (m) => m.length), 0);
    assert.equal(await page.getAttribute('#status', 'data-exit'), '0');
    assert.equal(await page.isDisabled('#download-hex'), false);
    await page.context().close();
  });

  test('a line too long and a typed error are reported as on the command line', async () => {
    const page = await browser.newPage();
    const long = `O1 = A1${' '.repeat(80)}\nO2 = A2\n`;
    await setText(page, long);
    await comparePageWithTool(page, long, '', 'long');
    const marks = await page.$$eval('#editor-marks-text mark', (all) =>
      all.map((m) => m.dataset.character),
    );
    assert.deepEqual(marks, ['81']);

    // Characters of two, three and four bytes before the faulty one: the
    // mark and the list are on the character, not the byte.
    const wide = '; na\u00efve \u2713 \u{1f600}\nO2 = A3 ^ \u00e9\n';
    await setText(page, wide);
    await comparePageWithTool(page, wide, '', 'wide');
    const wideMarks = await page.$$eval('#editor-marks-text mark', (all) =>
      all.map((m) => [m.dataset.line, m.dataset.character, m.textContent]),
    );
    assert.deepEqual(wideMarks, [['2', '11', '\u00e9']]);
    assert.deepEqual(
      await page.$$eval('#error-places button', (all) => all.map((b) => b.textContent)),
      ['Line 2, column 11: illegal character'],
    );

    // Typed key by key into the editor, as a user does.
    await setText(page, '');
    await page.click('#equations');
    await page.keyboard.type('O2 = A3 ^ !', { delay: 5 });
    await page.waitForFunction(() => document.getElementById('equations').value === 'O2 = A3 ^ !');
    await page.waitForTimeout(100);
    await comparePageWithTool(page, 'O2 = A3 ^ !', '', 'typed');
    await page.context().close();
  });
});

describe('opened files', () => {
  test('a text too long for the core leaves nothing to download or check', async () => {
    const page = await browser.newPage();
    await loadExample(page, 'decoder');
    assert.equal(await page.isDisabled('#download-bin'), false);
    const long = `${exampleText('decoder')}${'; a comment line\n'.repeat(70000)}`;
    // Set at once: typing that much takes the browser too long.
    await afterRun(page, () =>
      page.$eval(
        '#equations',
        (editor, text) => {
          editor.value = text;
          editor.dispatchEvent(new Event('input'));
        },
        long,
      ),
    );
    assert.equal(await page.getAttribute('#status', 'data-exit'), 'none');
    assert.match(await page.textContent('#status'), /longer than the page takes \(1048576 bytes\)/);
    assert.equal(await page.isDisabled('#download-hex'), true);
    assert.equal(await page.isDisabled('#download-bin'), true);
    assert.equal(await page.textContent('#checksum'), '\u2014');
    for (const selector of ['#warnings', '#vectors']) {
      assert.deepEqual(
        await paneStreams(page, selector),
        { stdout: '', stderr: '', text: '', status: '' },
        selector,
      );
    }
    // Back within the limit, the text runs and its checks with it.
    await setText(page, exampleText('decoder'));
    assert.equal(await page.getAttribute('#status', 'data-exit'), '0');
    assert.match(await page.textContent('#vectors'), /Test vectors: 13 passed, 0 failed/);
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });

  test('a file that is not UTF-8 reaches the core byte for byte', async () => {
    const page = await browser.newPage();
    // A Latin-1 comment of 79 bytes and its LF: the most a line holds, and
    // one more if the page turned the 0xE9 into UTF-8. CR LF line ends.
    const comment = Buffer.concat([
      Buffer.from('; caf'),
      Buffer.from([0xe9]),
      Buffer.from(' '.repeat(73)),
    ]);
    const good = Buffer.concat([
      Buffer.from('/2732\r\nO1 = A1 ^ A11\r\n'),
      comment,
      Buffer.from('\r\nO2 = !A3\r\n'),
    ]);
    const faulty = Buffer.concat([good, Buffer.from('O3 = A1 & \xe9 A2\r\n', 'latin1')]);
    const dir = mkdtempSync(join(tmpdir(), 'tavilorn-open-'));
    try {
      for (const [name, bytes, status] of [
        ['latin', good, 0],
        ['faulty', faulty, 1],
      ]) {
        const path = join(dir, `${name}.equ`);
        writeFileSync(path, bytes);
        await afterRun(page, () => page.setInputFiles('#open-file', path));
        assert.equal(await page.inputValue('#name'), `${name}.equ`);
        const tool = await comparePageWithTool(page, bytes, '', name);
        assert.equal(tool.status, status);
        // The mark is on the 0xE9 the core found, one byte a character.
        const marks = await page.$$eval('#editor-marks-text mark', (all) =>
          all.map((m) => [m.dataset.line, m.dataset.character, m.textContent]),
        );
        assert.deepEqual(marks, status === 0 ? [] : [['5', '11', '\xe9']]);
        if (status === 0) {
          const hex = await download(page, '#download-hex');
          assert.equal(hex.name, `${name.toUpperCase()}.HEX`);
          assert.ok(hex.bytes.equals(tool.hex));
        }
      }
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
    await page.context().close();
  });
});

// Seven segments a..g on O0..O6 as an LED digit shows 0-9 and A b C d E F.
const SEGMENTS_LIT = [
  'abcdef',
  'bc',
  'abdeg',
  'abcdg',
  'bcfg',
  'acdfg',
  'acdefg',
  'abc',
  'abcdefg',
  'abcdfg',
  'abcefg',
  'cdefg',
  'adef',
  'bcdeg',
  'adefg',
  'aefg',
];

async function kmapCells(page) {
  return page.$$eval('#kmap td', (cells) =>
    cells.map((c) => ({
      address: parseInt(c.dataset.address, 16),
      value: c.dataset.value,
    })),
  );
}

describe('maps of the seven-segment decoder', () => {
  test('each segment is lit for the digits that show it', async () => {
    const page = await browser.newPage();
    await loadExample(page, 'sevenseg');
    const heads = () => page.$$eval('#kmap th', (all) => all.map((t) => t.textContent));
    // At first the inputs the segment depends on: the digit and BLANK.
    assert.deepEqual((await heads()).slice(0, 5), ['A4 A3 A2 \\ A1 A0', '00', '01', '11', '10']);
    await page.check('#map-output-O7');
    assert.deepEqual((await heads()).slice(0, 3), ['A5 \\ A4', '0', '1']);
    await page.check('#map-output-O0');
    // A4 held at a level: rows A3 A2 and columns A1 A0 in Gray code, the
    // digit on A3..A0; chosen once, the roles stay from output to output.
    await page.selectOption('#map-role-A4', 'fixed');
    assert.deepEqual(await heads(), [
      'A3 A2 \\ A1 A0',
      '00',
      '01',
      '11',
      '10',
      '00',
      '01',
      '11',
      '10',
    ]);
    for (let segment = 0; segment < 7; segment += 1) {
      await page.check(`#map-output-O${segment}`);
      const letter = 'abcdefg'[segment];
      const cells = await kmapCells(page);
      assert.equal(cells.length, 16);
      const lit = cells
        .filter((c) => c.value === '1')
        .map((c) => c.address)
        .sort((a, b) => a - b);
      const expected = [...SEGMENTS_LIT.keys()].filter((d) => SEGMENTS_LIT[d].includes(letter));
      assert.deepEqual(lit, expected, `segment ${letter}`);
    }
    // A4 blanks the digit.
    await page.click('#map-level-A4');
    assert.equal(await page.getAttribute('#map-level-A4', 'aria-pressed'), 'true');
    assert.deepEqual(
      (await kmapCells(page)).filter((c) => c.value === '1'),
      [],
    );
    assert.ok((await kmapCells(page)).every((c) => (c.address & 0x10) !== 0));
    await page.click('#map-level-A4');

    // The decimal point O7 follows A5 unless A4 blanks: rows A5 A4 now.
    await page.check('#map-output-O7');
    await page.selectOption('#map-role-A3', 'fixed');
    await page.selectOption('#map-role-A2', 'fixed');
    await page.selectOption('#map-role-A5', 'rows');
    await page.selectOption('#map-role-A4', 'rows');
    const rows = await page.$$eval('#kmap tbody tr', (all) =>
      all.map((r) => [
        r.querySelector('th').textContent,
        ...[...r.querySelectorAll('td')].map((c) => c.dataset.value),
      ]),
    );
    assert.deepEqual(rows, [
      ['00', '0', '0', '0', '0'],
      ['01', '0', '0', '0', '0'],
      ['11', '0', '0', '0', '0'],
      ['10', '1', '1', '1', '1'],
    ]);

    // Three column inputs run 000 001 011 010 110 111 101 100.
    await page.selectOption('#map-role-A2', 'columns');
    const columns = await page.$$eval('#kmap thead th', (all) =>
      all.slice(1).map((t) => t.textContent),
    );
    assert.deepEqual(columns, ['000', '001', '011', '010', '110', '111', '101', '100']);
    // A group takes four inputs at most.
    await page.selectOption('#map-role-A3', 'columns');
    assert.equal(await page.$eval('#map-role-A6 option[value="columns"]', (o) => o.disabled), true);
    assert.equal(await page.$eval('#map-role-A6 option[value="rows"]', (o) => o.disabled), false);

    // The whole chip: O7 is 1 where A5 is 1 and A4 is 0, a quarter of it.
    assert.equal(await page.getAttribute('#chip-map', 'data-lit'), '512');
    const pixel = (address) =>
      page.$eval(
        '#chip-map',
        (canvas, a) => {
          const [r] = canvas
            .getContext('2d')
            .getImageData(a % canvas.width, Math.floor(a / canvas.width), 1, 1).data;
          return r;
        },
        address,
      );
    const litRed = await pixel(0x020);
    assert.notEqual(litRed, await pixel(0x030)); // A5 and A4 both 1: dark
    assert.notEqual(litRed, await pixel(0x000));
    assert.equal(litRed, await pixel(0x7ef)); // A10..A6 do not matter
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });
});

// Vectors for the decoder: the second fails (with G1 high and both enables
// low, A2..A0 = 0 selects O0, which is then 0), the third is no vector.
const FAILING_VECTORS = [
  'A5..A3=0b001 A2..A0=1 : O1=0 O0=1',
  'A5..A3=0b001 A2..A0=0 : O0=1',
  'A3=1 : O9=1',
  '',
].join('\n');

describe('further checks', () => {
  test('a differing dump is shown, an identical one passes', async () => {
    const page = await browser.newPage();
    await loadExample(page, 'decoder');
    assert.equal(await page.isDisabled('#verify-file'), false);
    assert.equal(await page.textContent('#verify-report'), '');
    assert.equal(
      await page.$eval('#verify-report', (p) => getComputedStyle(p, '::before').content),
      '"No dump yet."',
    );
    const text = exampleText('decoder');
    const plain = runCli(text, '', 'decoder');
    const bin = await download(page, '#download-bin');
    const changed = Buffer.from(bin.bytes);
    changed[0x123] ^= 0x04;
    changed[0x7ff] ^= 0x81;
    const dir = mkdtempSync(join(tmpdir(), 'tavilorn-dump-'));
    try {
      // Chosen with the file input.
      const differing = join(dir, 'DIFFER.BIN');
      writeFileSync(differing, changed);
      await page.setInputFiles('#verify-file', differing);
      await waitForPane(page, '#verify-report', 'Verify:');
      const tool = runCli(text, '', 'decoder', {
        options: ['--verify=DIFFER.BIN'],
        files: { 'DIFFER.BIN': changed },
      });
      const pane = await comparePaneWithTool(page, '#verify-report', plain, tool);
      assert.equal(
        pane.stdout,
        [
          '  Dump: DIFFER.BIN, raw binary, 2048 bytes',
          '  0x0123: chip 0xFB, equations 0xFF, differs in O2',
          '  0x07FF: chip 0x7E, equations 0xFF, differs in O0, O7',
          '  Verify: 2 of 2048 bytes differ (O0, O2, O7)',
          '',
        ].join('\n'),
      );
      assert.match(pane.stderr, /Error Terminates Operation/);
      assert.equal(pane.status, '1');
      assert.match(await page.textContent('#dump-name'), /^DIFFER\.BIN, 2048 bytes$/);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }

    // Dropped on the zone: the downloaded HEX file itself matches.
    const hex = await download(page, '#download-hex');
    await dropFile(page, '#verify-drop', 'DECODER.HEX', hex.bytes);
    await waitForPane(page, '#verify-report', 'all 2048 bytes match');
    // The file field names no earlier file once a dump is dropped.
    assert.equal(await page.$eval('#verify-file', (f) => f.files.length), 0);
    assert.match(await page.textContent('#dump-name'), /^DECODER\.HEX, /);
    const same = await comparePaneWithTool(
      page,
      '#verify-report',
      plain,
      runCli(text, '', 'decoder', {
        options: ['--verify=DECODER.HEX'],
        files: { 'DECODER.HEX': hex.bytes },
      }),
    );
    assert.deepEqual(
      [same.stdout, same.stderr, same.status],
      [
        '  Dump: DECODER.HEX, Intel HEX, 2048 bytes in its records\n  Verify: all 2048 bytes match\n',
        '',
        '0',
      ],
    );

    // The dump stays: a change of the equations is verified against it at once.
    await setText(page, text.replace(/^O0 = .*$/m, 'O0 = 1'));
    const after = await paneStreams(page, '#verify-report');
    assert.equal(after.status, '1');
    assert.match(after.stdout, /^  0x0008: chip 0xFE, equations 0xFF, differs in O0$/m);
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });

  test('a failing vector and a malformed one are shown', async () => {
    const page = await browser.newPage();
    await loadExample(page, 'decoder');
    assert.equal(await page.isDisabled('#vector-input'), false);
    await page.fill('#name', 'dec');
    await page.fill('#vector-input', FAILING_VECTORS);
    await waitForPane(page, '#vectors', 'Test vectors:');
    const text = exampleText('decoder');
    const tool = runCli(text, '', 'decoder', {
      options: ['--test=DEC.VEC'],
      files: { 'DEC.VEC': FAILING_VECTORS },
    });
    const pane = await comparePaneWithTool(page, '#vectors', runCli(text, '', 'decoder'), tool);
    assert.equal(pane.status, '1');
    assert.equal(pane.stdout, '  Test vectors: 1 passed, 1 failed\n');
    assert.match(
      pane.stderr,
      /^DEC\.VEC:2: O0 is 0 at 0x0008, expected 1 \(\d+ of \d+ matching addresses fail\)$/m,
    );
    assert.match(pane.stderr, /^DEC\.VEC:3:\d+: error: /m);
    // In the order the tool writes them: the reports, the totals, the stop.
    assert.match(
      pane.text,
      /^DEC\.VEC:2: [^]*DEC\.VEC:3:[^]*Test vectors: [^]*Error Terminates Operation/,
    );
    assert.equal(
      await page.$eval(
        '#vectors .stderr',
        (e) => getComputedStyle(e).color !== getComputedStyle(e.parentElement).color,
      ),
      true,
    );

    // No vectors: nothing to run.
    await page.fill('#vector-input', '');
    assert.deepEqual(await paneStreams(page, '#vectors'), {
      stdout: '',
      stderr: '',
      text: '',
      status: '',
    });
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });

  test('warnings and notes are those of --warn; a stopped run has none', async () => {
    const page = await browser.newPage();
    const text = 'O9 = A1\nO1 = A13 ^ A2\nO2 = A1 | A2 & A3\nO3 = 1\n';
    await setText(page, text);
    await chooseType(page, '/2716');
    const plain = runCli(text, '/2716', 'warn');
    await comparePageWithTool(page, text, '/2716', 'warn');
    const pane = await comparePaneWithTool(
      page,
      '#warnings',
      plain,
      runCli(text, '/2716', 'warn', { options: ['--warn'] }),
    );
    assert.match(pane.stderr, /^  Warning: O9 is not an output of the EPROM/m);
    assert.match(pane.stderr, /^  Warning: A13 is not an input of a 2716: it reads 0$/m);
    assert.match(pane.stderr, /^  Note: no equation for O0, O4, O5, O6, O7: they stay 1$/m);

    // A stopped run: every check would add nothing and end as the run ends.
    await setText(page, 'O1 = A1 &\n');
    for (const selector of ['#warnings', '#vectors']) {
      const stopped = await paneStreams(page, selector);
      assert.equal(stopped.text, '', selector);
    }
    assert.equal(await page.getAttribute('#warnings', 'data-status'), '1');
    assert.match(
      await page.$eval('#warnings', (p) => getComputedStyle(p, '::before').content),
      /run stopped/,
    );
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });
});

// Where every pane and control is, to the pixel.
async function layout(page) {
  return page.$$eval(
    'section, #equations, #status, #listing, #messages, .checksum-line, #download-hex, ' +
      '#kmap, #chip-map, #warnings, #vectors, #verify-report',
    (all) =>
      all.map((e) => {
        const r = e.getBoundingClientRect();
        const [x, y] = [r.x + window.scrollX, r.y + window.scrollY];
        return `${e.id || e.className}${e.querySelector('h2')?.textContent ?? ''}: ${x},${y} ${r.width}x${r.height}`;
      }),
  );
}

describe('layout and keyboard', () => {
  for (const width of [360, 1280]) {
    test(`at ${width} px: readable, and nothing moves while one types`, async () => {
      const page = await browser.newPage({ width, height: 900 });
      await loadExample(page, 'sevenseg');
      const overflow = await page.evaluate(
        () => document.documentElement.scrollWidth - window.innerWidth,
      );
      assert.ok(overflow <= 0, `the page is ${overflow} px wider than the window`);
      const fontSize = await page.$eval('#listing', (e) =>
        parseFloat(getComputedStyle(e).fontSize),
      );
      assert.ok(fontSize >= 12);
      if (width >= 900) {
        const [editor, listing] = await Promise.all(
          ['#equations', '#listing'].map((s) =>
            page.$eval(s, (e) => e.getBoundingClientRect().toJSON()),
          ),
        );
        assert.ok(listing.x >= editor.x + editor.width, 'listing beside the editor');
      }

      const before = await layout(page);
      const text = await page.inputValue('#equations');
      const at = text.indexOf('O7 = A5 !A4') + 'O7 = A5 !A4'.length;
      await page.$eval(
        '#equations',
        (t, a) => {
          t.focus();
          t.setSelectionRange(a, a);
        },
        at,
      );
      await afterRun(page, () => page.keyboard.type(' &'));
      await page.waitForTimeout(60);
      assert.equal(await page.getAttribute('#status', 'data-exit'), '1');
      assert.deepEqual(await layout(page), before, 'after an error');
      await afterRun(page, () => page.keyboard.press('Backspace'));
      await afterRun(page, () => page.keyboard.press('Backspace'));
      await page.waitForTimeout(60);
      assert.equal(await page.getAttribute('#status', 'data-exit'), '0');
      assert.deepEqual(await layout(page), before, 'after mending it');
      await page.context().close();
    });
  }

  test('every control is reached and used with the keyboard', async () => {
    const page = await browser.newPage();
    await loadExample(page, 'memmap');
    const reached = new Set();
    await page.evaluate(() => document.activeElement?.blur());
    for (let i = 0; i < 100; i += 1) {
      await page.keyboard.press('Tab');
      reached.add(
        await page.evaluate(() => document.activeElement?.id || document.activeElement?.tagName),
      );
    }
    for (const id of [
      'example',
      'new',
      'type',
      'name',
      'open-file',
      'equations',
      'listing',
      'messages',
      'download-hex',
      'download-bin',
      'download-equ',
      'download-vec',
      'map-output-O0',
      'map-role-A0',
      'map-level-A4',
      'chip-map',
      'vector-input',
    ]) {
      assert.ok(reached.has(id), `Tab reaches #${id}`);
    }

    // The type selector by keyboard: from the file's own type to the 2716.
    await page.focus('#type');
    await afterRun(page, () => page.keyboard.press('ArrowDown'));
    assert.match(await page.textContent('#listing'), /EPROM: 2716\n/);
    // The output by the arrow keys, a level by the space bar.
    await page.focus('#map-output-O0');
    await page.keyboard.press('ArrowRight');
    assert.equal(await page.isChecked('#map-output-O1'), true);
    assert.match(await page.textContent('#kmap caption'), /^O1:/);
    await page.focus('#map-level-A4');
    await page.keyboard.press('Space');
    assert.equal(await page.getAttribute('#map-level-A4', 'aria-pressed'), 'true');
    await page.context().close();
  });
});

describe('the parts beyond the classic types', () => {
  // A decoder over all sixteen inputs of a 27C512, a microcode word whose
  // bytes differ on a 27C1024, and the segments of a 27C080.
  const cases = [
    {
      part: '27C512',
      text: 'O0 = A15 & A14 & !A13;\nO1 = !A15 | A12 & A0;\nO7 = A15 ^ A8 ^ A0;\n',
      size: 65536,
    },
    {
      part: '27C1024',
      text: 'O15 = A15 & A0;\nO8 = !A1;\nO0 = A0 ^ A15;\nO7 = A7 & !A14;\n',
      size: 131072,
      lit: { output: 15, count: 16384 },
    },
    { part: '27C080', text: 'O3 = A19 ^ A16;\nO0 = A0 & A17;\n', size: 1048576 },
  ];
  for (const c of cases) {
    test(`a ${c.part} design`, async () => {
      const page = await browser.newPage();
      const argument = `--chip=${c.part}`;
      await setText(page, c.text);
      await chooseType(page, argument);
      await page.fill('#name', 'parts');
      const tool = await comparePageWithTool(page, c.text, argument, 'parts');
      assert.equal(tool.status, 0);
      assert.ok(tool.stdout.includes(`EPROM: ${c.part}`));
      const hex = await download(page, '#download-hex');
      assert.ok(hex.bytes.equals(tool.hex), 'HEX file byte for byte');
      const withFiles = runCli(c.text, argument, 'parts', { options: ['--bin', '--sum'] });
      const bin = await download(page, '#download-bin');
      assert.equal(bin.bytes.length, c.size);
      assert.ok(bin.bytes.equals(withFiles.bin), 'BIN file byte for byte');
      assert.equal(
        await page.textContent('#checksum'),
        withFiles.stdout.slice(tool.stdout.length).trim(),
      );
      if (c.lit) {
        // The high byte's outputs are offered, and the chip map counts words.
        await page.check(`#map-output-O${c.lit.output}`);
        assert.equal(
          await page.textContent('#chip-summary'),
          `O${c.lit.output} is 1 at ${c.lit.count} of ${c.size / 2} addresses.`,
        );
      } else {
        assert.equal(await page.isVisible('#map-output-O8'), false);
      }
      await page.close();
    });
  }
});
