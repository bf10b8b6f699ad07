// The editor and the verdict: the status line with the checks' counts
// (amber with warnings), warned statements underlined and listed, errors
// scrolled into view at their column at 1280 and 360 px, 80 columns at
// 1280 px, line numbers and the line limit where the command line puts it,
// a sentence under each error, the syntax card, and the last good maps
// kept, marked stale, while the text has an error.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import {
  afterCheck,
  browserForThisFile,
  chooseType,
  exampleText,
  loadExample,
  paste,
  runCli,
  setText,
  waitForPane,
} from './support.mjs';

const browser = browserForThisFile();

const count = (text, pattern) => (text.match(pattern) ?? []).length;

describe('the verdict', () => {
  test('warnings are counted in the status, which turns amber, and underlined and listed', async () => {
    const page = await browser.newPage();
    const text = '/2716\nO0 = !(A12 & A11 & !A10)\nO1 = A1 | A2 ^ A3 & A4\nO2 = A1\nO9 = A5\n';
    await setText(page, text);
    const warned = runCli(text, '', 'warned', { options: ['--warn'] }).stderr;
    const [warnings, notes] = [count(warned, /^ {2}Warning: /gm), count(warned, /^ {2}Note: /gm)];
    assert.ok(warnings >= 3 && notes >= 1);
    const status = await page.textContent('#status');
    assert.match(
      status,
      new RegExp(
        `^Exit status 0: complete, 2048 bytes for a 2716 \u2014 ${warnings} warnings, ${notes} notes?\\.$`,
      ),
    );
    assert.equal(await page.getAttribute('#status', 'data-verdict'), 'warned');
    const colours = await page.$eval('#status', (s) => [
      getComputedStyle(s).color,
      getComputedStyle(s).backgroundColor,
    ]);
    assert.notDeepEqual(colours, ['rgb(31, 95, 42)', 'rgba(0, 0, 0, 0)'], 'not the clean green');

    // Each warning at its statement as --diag=gnu names it: underlined there
    // and listed, the list leading to the statement.
    const gnu = runCli(text, '', 'warned', { options: ['--warn', '--diag=gnu'] }).stderr;
    const found = [...gnu.matchAll(/^warned\.equ:(\d+):(\d+): warning: (.*)$/gim)];
    const perPlace = new Map();
    const textsAt = new Map();
    for (const m of found) {
      const place = `${m[1]}:${m[2]}`;
      perPlace.set(place, (perPlace.get(place) ?? 0) + 1);
      textsAt.set(place, [...(textsAt.get(place) ?? []), m[3]]);
    }
    const listed = await page.$$eval('#error-places li.warning button', (all) =>
      all.map((b) => [`${b.dataset.line}:${b.dataset.column}`, b.textContent]),
    );
    assert.deepEqual(
      listed.map(([place]) => place),
      [...perPlace.keys()],
    );
    // Each entry gives its statement's warnings, word for word as the
    // command line writes them.
    for (const [place, entry] of listed) {
      const [line, column] = place.split(':');
      assert.equal(entry, `Line ${line}, column ${column}: ${textsAt.get(place).join('; ')}`);
    }
    const underlined = await page.$$eval('#editor-marks-text .warned', (all) =>
      [...new Set(all.map((w) => w.closest('.mark-line')))].map(
        (row) => [...row.parentElement.children].indexOf(row) + 1,
      ),
    );
    assert.deepEqual(
      underlined.map(String),
      [...perPlace.keys()].map((p) => p.split(':')[0]),
    );
    assert.equal(
      await page.$eval('.editor-marks', (layer) => getComputedStyle(layer).pointerEvents),
      'none',
    );
    await page.click('#error-places li.warning:nth-child(2) button');
    const caret = await page.$eval('#equations', (t) => t.selectionStart);
    assert.equal(caret, text.indexOf('O1 ='));

    // Clean, with vectors: green, and the vectors' totals as --test gives them.
    await loadExample(page, 'sevenseg');
    await waitForPane(page, '#vectors', 'Test vectors:');
    const tested = runCli(exampleText('sevenseg'), '', 'sevenseg', {
      options: ['--test=SEVENSEG.VEC'],
      files: { 'SEVENSEG.VEC': await page.inputValue('#vector-input') },
    });
    const [, passed, failed] = /Test vectors: (\d+) passed, (\d+) failed/.exec(tested.stdout);
    assert.match(
      await page.textContent('#status'),
      new RegExp(`vectors ${passed}/${Number(passed) + Number(failed)} passed\\.$`),
    );
    assert.equal(await page.getAttribute('#status', 'data-verdict'), 'clean');
    // A failing vector: the run's own status is 0, but --test would fail it.
    await afterCheck(page, () => paste(page, '#vector-input', 'A4=1 : O0=1\n'));
    assert.match(await page.textContent('#vectors'), /Test vectors: 0 passed, 1 failed/);
    assert.match(await page.textContent('#status'), /vectors 0\/1 passed\.$/);
    assert.equal(await page.getAttribute('#status', 'data-verdict'), 'failed');
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });
});

// An error at column 75 of line 40, below and beyond what the editor shows.
const FAR_ERROR = `${'; a comment line\n'.repeat(39)}O1 = ${'A1 & '.repeat(13)}A12 $\n`;

describe('the editor', () => {
  for (const width of [1280, 360]) {
    test(`at ${width} px an error at column 75 is scrolled into view`, async () => {
      const page = await browser.newPage({ width, height: 800 });
      await setText(page, FAR_ERROR);
      const button = '#error-places li.error button';
      assert.deepEqual(await page.$eval(button, (b) => [b.dataset.line, b.dataset.column]), [
        '40',
        '75',
      ]);
      await page.click(button);
      const seen = await page.evaluate(() => {
        const editor = document.getElementById('equations');
        const box = editor.getBoundingClientRect();
        const mark = document.querySelector('#editor-marks-text mark').getBoundingClientRect();
        // Within the text area; at the end of the longest line the mark
        // may touch its edge.
        return {
          inside:
            mark.left >= box.left &&
            mark.right <= box.left + editor.clientWidth + 1 &&
            mark.top >= box.top &&
            mark.bottom <= box.top + editor.clientHeight,
          selected: editor.value.slice(editor.selectionStart, editor.selectionEnd),
        };
      });
      assert.deepEqual(seen, { inside: true, selected: '$' });
      await page.context().close();
    });
  }

  test('80 columns at 1280 px, line numbers, and the line limit where it falls', async () => {
    const page = await browser.newPage({ width: 1280, height: 800 });
    // The longest line the command line takes: 79 characters and the line end.
    await setText(page, `O1 = A1 ;${'x'.repeat(70)}\n`);
    const fits = await page.$eval('#equations', (t) => t.scrollWidth <= t.clientWidth);
    assert.equal(fits, true, 'no horizontal scrolling for 79 characters');

    // Each line marked from the character that makes it too long, exactly
    // where the command line finds it too long: a tab is one character, and
    // after an equation's ';' the count starts again.
    const x = (n) => 'x'.repeat(n);
    const lines = [
      `; ${x(77)}`, // 79: fits
      `; ${x(78)}`, // 80 and the line end: too long
      `\t; ${x(76)}`,
      `\t; ${x(77)}`,
      `O1 = A1 ;${x(79)}`, // the comment has its own 80
      `O1 = A1 ;${x(80)}`,
      `O1 = A1${' '.repeat(72)};`, // the ';' in place of the line end
      `O1 = A1${' '.repeat(73)};`,
      `/2716 ;${x(73)}`, // no new count after a directive's ';'
    ];
    for (const line of lines) {
      await setText(page, `${line}\nO2 = A2\n`);
      const over = await page.$eval('#editor-marks-text .mark-line', (row) => {
        const mark = row.querySelector('.over');
        return mark ? row.textContent.indexOf(mark.textContent) + 1 : 0;
      });
      const tool = runCli(`${line}\nO2 = A2\n`, '', 'limit');
      const tooLong = /read too many chars/.test(tool.stderr);
      assert.equal(over > 0, tooLong, `${JSON.stringify(line)}: marked ${over}`);
    }
    assert.equal(await page.$eval('.editor-gutter-lines', (g) => g.textContent), '1\n2\n3');
    await page.context().close();
  });

  test('each error has a sentence for its case', async () => {
    const page = await browser.newPage();
    const cases = [
      [
        '/2716',
        'O1 = A20',
        'A20: inputs go up to A14; a 2716 uses A0..A10, and A11..A14 read 0 there.',
      ],
      ['/27256', 'O1 = A20', 'A20: inputs go up to A14, the highest address line of a 27256.'],
      // A line a classic run has not but a part has: the part to choose.
      [
        '/2716',
        'O1 = A15',
        'A15: inputs go up to A14 in the 1992 language; for A15, choose 27C512 or larger under EPROM type.',
      ],
      [
        '/27256',
        'O1 = A19',
        'A19: inputs go up to A14 in the 1992 language; for A19, choose 27C080 or larger under EPROM type.',
      ],
      [
        '',
        'O15 = A1',
        'O15: outputs go up to O14 in the 1992 language; for O15, choose a 16-bit part (27C1024, 27C2048, 27C4096) under EPROM type.',
      ],
      ['', 'O16 = A1', 'O16: outputs go up to O14, and only O0..O7 reach the chip.'],
      ['', 'O1 = B1', 'B is not a letter of the equations: inputs A0..A14, outputs O0..O14.'],
      ['', 'O1 A1', 'An equation needs = right after its output: O1 = A1.'],
      ['', 'O1 = A1 &', 'The line ends after &: an input, a constant or a group must follow it.'],
      [
        '',
        'O1 = A1 ! & A2',
        'The ! of a negated operator stands right before it: write !&, or drop the !.',
      ],
      ['', 'O1 = A', 'A needs its number right after it, with no blank: A0..A14.'],
      ['', 'O1 = ((A1)', 'The line ends with 1 ( still open: close it with ).'],
      ['', 'O1 = A1)', 'This ) closes no (: remove it, or add the ( it belongs to.'],
      [
        '',
        'O1 = A1 : A2',
        'A : needs a ? before it in the same parentheses (condition ? then : else); put an inner conditional in parentheses.',
      ],
      [
        '',
        `; ${'x'.repeat(78)}`,
        'A line holds 80 characters with its line end (a tab is one, a ; after an equation starts the count again): shorten it. The run ends here.',
      ],
      // Twenty conditionals, each with its group, nest beyond the levels there are.
      [
        '',
        `O1=${'1?('.repeat(20)}1`,
        '( is not allowed here (or a group here would nest deeper than 40 levels).',
      ],
      // The parts' own limits.
      [
        '--chip=27C512',
        'O1 = A20',
        'A20: inputs go up to A19; a 27C512 uses A0..A15, and A16..A19 read 0 there.',
      ],
      [
        '--chip=27C080',
        'O1 = A20',
        'A20: inputs go up to A19, the highest address line of a 27C080.',
      ],
      ['--chip=27C512', 'O15 = A1', 'O15: outputs go up to O14, and only O0..O7 reach the chip.'],
      ['--chip=27C1024', 'O16 = A1', 'O16: outputs go up to O15, the data lines of a 27C1024.'],
    ];
    for (const [argument, line, sentence] of cases) {
      await setText(page, `${line}\n`);
      await chooseType(page, argument);
      assert.equal(await page.textContent('#error-places .explain'), sentence, line);
    }
    // The help beside the editor, with the limits of a run from the file
    // (a part's run gives its own), and a hint in the empty editor.
    await chooseType(page, '');
    const card = await page.textContent('#syntax-card');
    for (const part of ['!&', '?', ';', '/2732', '80 characters', '1495 tokens', 'O14']) {
      assert.ok(card.includes(part), part);
    }
    // The lines beyond a classic run's, which the parts have.
    assert.match(
      await page.textContent('#syntax-card dd.extended-head'),
      /inputs up to A19 \(A15 from the 27C512 on\), and on a 16-bit part the outputs O0\.\.O15 reach/,
    );
    assert.match(await page.getAttribute('#equations', 'placeholder'), /O0 = /);
    await page.context().close();
  });

  test('a keystroke that makes an error keeps the last good maps, marked stale', async () => {
    const page = await browser.newPage();
    await loadExample(page, 'sevenseg');
    const cells = () => page.$$eval('#kmap td', (all) => all.map((c) => c.dataset.value).join(''));
    const good = await cells();
    const lit = await page.getAttribute('#chip-map', 'data-lit');
    await setText(page, exampleText('sevenseg').replace('O7 = A5 !A4', 'O7 = A5 !A4 &'));
    assert.equal(await page.getAttribute('#status', 'data-exit'), '1');
    assert.equal(await cells(), good);
    assert.equal(await page.getAttribute('#chip-map', 'data-lit'), lit);
    assert.equal(await page.$eval('#kmap', (t) => t.classList.contains('stale')), true);
    assert.match(await page.textContent('#kmap caption'), /stale/);
    assert.match(await page.textContent('#chip-summary'), /last complete run/);
    await setText(page, exampleText('sevenseg'));
    assert.equal(await page.$eval('#kmap', (t) => t.classList.contains('stale')), false);
    await page.context().close();
  });

  test('vector-file errors are marked in the vector box', async () => {
    const page = await browser.newPage();
    await loadExample(page, 'decoder');
    const vectors = 'A0=1 : O1=1\nA3=2 : O0=1\n';
    await afterCheck(page, () => paste(page, '#vector-input', vectors));
    assert.match(await page.textContent('#vectors'), /Test vectors:/);
    const tool = runCli(exampleText('decoder'), '', 'decoder', {
      options: ['--test=T.VEC'],
      files: { 'T.VEC': vectors },
    });
    // Every line the command line reports: the malformed one at its column,
    // the failing vector at its line.
    const reported = [...tool.stderr.matchAll(/^T\.VEC:(\d+):/gm)].map((m) => m[1]);
    assert.equal(reported.length, 2);
    const marks = await page.$$eval('.vector-marks-text mark', (all) =>
      all.map((m) => m.dataset.line),
    );
    assert.deepEqual(marks, reported.sort());
    // The box numbers its lines, as the reports cite them.
    assert.equal(
      await page.$eval('.vector-editor .editor-gutter-lines', (g) => g.textContent),
      '1\n2\n3',
    );
    await page.context().close();
  });
});
