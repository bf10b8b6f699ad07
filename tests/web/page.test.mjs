// The page in a real browser (Debian's chromium), against the command-line
// tool built from the same core: every example's listing, messages, HEX and
// BIN files and checksum line, its warnings and its vectors; equation errors
// shown and marked; opened files; the parts beyond the classic types.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, test } from 'node:test';

import {
  afterRun,
  browserForThisFile,
  chooseType,
  comparePageWithTool,
  comparePaneWithTool,
  download,
  dropFile,
  exampleFiles,
  exampleText,
  exampleVectors,
  imageOfHex,
  loadExample,
  paneStreams,
  runCli,
  setName,
  setText,
} from './support.mjs';

const browser = browserForThisFile();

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
    await afterRun(page, () => page.keyboard.type('O2 = A3 ^ !', { delay: 5 }));
    assert.equal(await page.inputValue('#equations'), 'O2 = A3 ^ !');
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

  test('a text too long for the core leaves the last text’s panes marked stale, and none of its marks', async () => {
    const page = await browser.newPage();
    // A text with an error: its line marked and listed, its report in Messages.
    const faulty = `${exampleText('decoder')}O6 = A1 &\n`;
    await setText(page, faulty);
    const listing = await page.textContent('#listing');
    const messages = await page.textContent('#messages');
    assert.match(messages, /Error/);
    assert.equal(await page.locator('.editor-marks .mark-line.faulty').count(), 1);
    const gutterLines = () =>
      page.$eval('.editor-gutter-lines', (g) => g.textContent.split('\n').length);
    const stale = () =>
      page.$$eval('#listing, #messages', (panes) =>
        panes.map((p) => ({
          stale: p.classList.contains('stale'),
          note: document.getElementById(`${p.id}-title`).querySelector('.stale-note').hidden
            ? ''
            : document.getElementById(`${p.id}-title`).querySelector('.stale-note').textContent,
        })),
      );
    assert.deepEqual(await stale(), [
      { stale: false, note: '' },
      { stale: false, note: '' },
    ]);

    const long = `${faulty}${'; a comment line\n'.repeat(70000)}`;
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
    // The panes keep the last run's output, said to be stale; the line
    // numbers count the text's own lines; no mark or place of the last
    // text's error is left.
    assert.equal(await page.textContent('#listing'), listing);
    assert.equal(await page.textContent('#messages'), messages);
    for (const pane of await stale()) {
      assert.equal(pane.stale, true);
      assert.match(pane.note, /stale/);
    }
    assert.equal(await gutterLines(), long.split('\n').length);
    assert.equal(await page.locator('.editor-marks .mark-line').count(), 0);
    assert.equal(await page.getAttribute('#equations', 'aria-invalid'), 'false');
    assert.deepEqual(
      await page.$$eval('#error-places li', (all) => all.map((li) => li.textContent)),
      ['Not run: the text is too long for the page.'],
    );

    // Run again, the panes are the text's own.
    await setText(page, exampleText('decoder'));
    assert.deepEqual(await stale(), [
      { stale: false, note: '' },
      { stale: false, note: '' },
    ]);
    assert.equal(await gutterLines(), exampleText('decoder').split('\n').length);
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
      // Chosen in the file picker, or dropped on the editor.
      for (const [name, bytes, status, dropped] of [
        ['latin', good, 0, false],
        ['faulty', faulty, 1, false],
        ['dropped', good, 0, true],
      ]) {
        const path = join(dir, `${name}.equ`);
        writeFileSync(path, bytes);
        await afterRun(page, () =>
          dropped
            ? dropFile(page, '#equations', `${name}.equ`, bytes)
            : page.setInputFiles('#open-file', path),
        );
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
      await setName(page, 'parts');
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
