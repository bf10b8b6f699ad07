// The extended language in the page: a part's run reads it as the command
// line's --chip run does and the selector says so, the pin table beside the
// editor, the lines' names in the maps and the vectors, a sentence for each
// of its errors, the syntax card's limits those of the run, and the memory
// a run takes.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import {
  afterCheck,
  browserForThisFile,
  chooseType,
  comparePageWithTool,
  dropFile,
  paste,
  runCli,
  setText,
} from './support.mjs';

const browser = browserForThisFile();

// A design in names: pins (one active low each way), fields of inputs and
// of outputs, a LET, a table and a statement over two lines.
const NAMED = [
  '/ named lines',
  'PIN A7 = RW',
  'PIN A8 = !CS',
  'PIN O0 = !CASRAM',
  'PIN O1 = IO',
  'FIELD CPU = [A3..A0]',
  'FIELD BUS = [CS, A9, RW]',
  'LET SEL = CPU:0xD & CS',
  'CASRAM = RW & A6 |',
  '   A9',
  'IO = SEL | CPU:[0, 4, 8..9]',
  'TABLE CPU => [O3, O4, O5]',
  '0x0 => 0b101',
  '0x1..0x3 => 7',
  'ELSE => 0',
  'END',
  '',
].join('\n');

// The pin table's rows as the page shows them, cell by cell.
const pinRows = (page) =>
  page.$$eval('#pin-table tbody tr', (rows) =>
    rows.map((r) => [...r.cells].map((c) => c.textContent)),
  );

describe('the extended language', () => {
  test('a part reads it as --chip does, a classic type the 1992 language, and the page says which', async () => {
    const page = await browser.newPage();
    await setText(page, NAMED);
    await chooseType(page, '--chip=27C512');
    const tool = await comparePageWithTool(page, NAMED, '--chip=27C512', 'named');
    assert.equal(tool.status, 0);
    assert.equal(
      await page.textContent('#type-language'),
      'Read in the extended language (names, fields, tables).',
    );
    const groups = await page.$$eval('#type optgroup', (all) =>
      all.map((g) => [g.label, [...g.querySelectorAll('option')].map((o) => o.dataset.argument)]),
    );
    assert.deepEqual(
      groups.map(([label]) => label),
      ['1992 language', 'extended language (names, fields, tables)'],
    );
    assert.deepEqual(groups[0][1], [undefined, '/2716', '/2732', '/2764', '/27128', '/27256']);
    assert.ok(groups[1][1].every((a) => a.startsWith('--chip=')));
    assert.ok(groups[1][1].includes('--chip=27C512'));
    // The card's limits are the run's: a statement's line of 1024, 255 groups.
    const limits = () =>
      page.$eval('#syntax-card', (card) =>
        [...card.querySelectorAll('dd')]
          .filter((dd) => !dd.hidden && dd.previousElementSibling.textContent === 'Limits')
          .map((dd) => dd.textContent)
          .join(''),
      );
    assert.match(await limits(), /^1024 characters a statement.s line .*, 255 groups nested/);
    const lineNames = () => page.$eval('#syntax-card dd:nth-of-type(2)', (dd) => dd.textContent);
    assert.match(await lineNames(), /^outputs O0\.\.O14 \(only O0\.\.O7 .*, inputs A0\.\.A19,/);

    // The same text on a classic type: the 1992 language's errors.
    await chooseType(page, '/27256');
    await comparePageWithTool(page, NAMED, '/27256', 'named');
    assert.equal(await page.getAttribute('#status', 'data-exit'), '1');
    assert.equal(await page.textContent('#type-language'), 'Read in the 1992 language.');
    assert.match(await limits(), /^80 characters a line .*, 40 levels of groups/);
    assert.match(await lineNames(), /, inputs A0\.\.A14,/);
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });

  test('the pin table gives the names the text declares, and only for a part', async () => {
    const page = await browser.newPage();
    await chooseType(page, '--chip=27C512');
    await setText(page, NAMED);
    assert.equal(await page.isVisible('#pin-table'), true);
    assert.deepEqual(await pinRows(page), [
      ['RW', 'input', 'A7', 'no', '2'],
      ['CS', 'input', 'A8', 'yes', '3'],
      ['CASRAM', 'output', 'O0', 'yes', '4'],
      ['IO', 'output', 'O1', 'no', '5'],
      ['CPU', 'field', 'A3..A0', 'no', '6'],
      ['BUS', 'field', '!A8, A9, A7', 'the lines marked !', '7'],
      ['SEL', 'LET', '\u2014', '\u2014', '8'],
    ]);
    // It follows the text: a name renamed, a field of outputs added.
    await setText(
      page,
      NAMED.replace('PIN A7 = RW', 'PIN A7 = RD')
        .replaceAll('RW', 'RD')
        .replace('END\n', 'END\nFIELD SEG = [O7..O5]\n'),
    );
    const rows = await pinRows(page);
    assert.deepEqual(rows[0], ['RD', 'input', 'A7', 'no', '2']);
    assert.deepEqual(rows.at(-1), ['SEG', 'field of outputs', 'O7..O5', 'no', '17']);

    // None: a text without names, and any text on a classic type.
    for (const [argument, text] of [
      ['--chip=27C512', 'O0 = A1 & A15\n'],
      ['/2764', NAMED],
    ]) {
      await chooseType(page, argument);
      await setText(page, text);
      assert.equal(await page.isVisible('#pin-box'), false, argument);
      assert.deepEqual(await pinRows(page), []);
    }
    await page.context().close();
  });

  test('the maps and the vectors name the lines', async () => {
    const page = await browser.newPage();
    await chooseType(page, '--chip=27C512');
    await setText(page, NAMED);
    const inputs = await page.$$eval('.map-input .input-name', (all) =>
      all.map((n) => n.textContent),
    );
    assert.deepEqual(inputs.slice(0, 10), [
      'A0 CPU[0]',
      'A1 CPU[1]',
      'A2 CPU[2]',
      'A3 CPU[3]',
      'A4',
      'A5',
      'A6',
      'A7 RW',
      'A8 !CS',
      'A9 BUS[1]',
    ]);
    const outputs = await page.$$eval('#map-outputs label', (all) =>
      all.slice(0, 3).map((l) => l.textContent),
    );
    assert.deepEqual(outputs, [' O0 !CASRAM', ' O1 IO', ' O2']);
    await page.check('#map-output-O0');
    assert.match(await page.textContent('#kmap caption'), /^O0 \(!CASRAM\): rows .*A7 \(RW\)/);
    assert.match(await page.textContent('#chip-summary'), /^O0 \(!CASRAM\) is 1 at \d+ of 65536/);
    await page.focus('#chip-map');
    assert.match(await page.textContent('#chip-hover'), /^0x0000: O0 \(!CASRAM\) = [01] /);
    assert.equal(
      await page.textContent('#vector-names'),
      'Names the vectors may use: RW (A7), CS (A8, active low), CASRAM (O0, active low), ' +
        'IO (O1), CPU (A3..A0), BUS (!A8, A9, A7).',
    );

    // Without names, the lines alone.
    await setText(page, 'O0 = A7\n');
    assert.equal(await page.textContent('#map-name-A7'), 'A7');
    assert.match(await page.textContent('#kmap caption'), /^O0: /);
    assert.equal(await page.isVisible('#vector-names'), false);
    await page.context().close();
  });

  test('each error of the extended language has a sentence for its case', async () => {
    const page = await browser.newPage();
    await chooseType(page, '--chip=27C512');
    const field = 'FIELD F = [A1, A2]\n';
    const open = '('.repeat(200);
    const close = ')'.repeat(200);
    const lets = Array.from({ length: 257 }, (_, i) => `LET L${i} = A1\n`).join('');
    const cases = [
      [
        'PIN A1 = RW\nO0 = RX\n',
        'RX is not declared before this line: declare it first (PIN A1 = RX, FIELD or LET), or write a line such as A1. The names declared so far: RW.',
      ],
      [
        `PIN A1 = ${'N'.repeat(32)}\n`,
        `${'N'.repeat(32)} has 32 characters: a name has at most 31 (a letter or _, then letters, digits and _).`,
      ],
      [
        'PIN A1 = X\nPIN A2 = X\n',
        'X is declared already, on line 1: each name once, and a line has one name at most.',
      ],
      [
        'PIN A1 = END\n',
        'END is a keyword (PIN, LET, FIELD, TABLE, END, ELSE), never a name: choose another.',
      ],
      [
        'PIN A1\n',
        'A declaration reads PIN A7 = RW (! before the name for active low), FIELD CPU = [A3..A0], LET X = expression, or TABLE CPU => SEG with its rows and END.',
      ],
      [
        `${field}O0 = F\n`,
        'F is a field, several lines: match it against a value right after a :, as F:0xD or F:[0, 4, 8..9].',
      ],
      [`${field}O0 = F:7\n`, 'F has 2 lines: its values go from 0 to 3 (0x3).'],
      [
        `${field}O0 = F:0x\n`,
        'A value is a number (decimal, 0x hex, 0b binary), a range 8..9, or a list [0, 4, 8..9], ending at a blank, an operator, ), ?, :, ; or the line end.',
      ],
      [
        'LET X = X\n',
        'X would stand for an expression that uses it, directly or through other LETs: a LET reads only what was declared before it.',
      ],
      [
        `${field}TABLE F => [O0]\n0 => 1\n0 => 0\nEND\n`,
        'An earlier row of this table names this input value already: each value in one row only (ELSE once).',
      ],
      [
        `${field}TABLE F => [O0]\n0 => 1\n`,
        'This TABLE has no END: end its rows with a line END before the next statement.',
      ],
      [
        `LET X = ${open}A1${close}\nO0 = ${open}X${close}\n`,
        'With its LETs and matches written out in place, this statement nests deeper than 255 groups: write some of it without parentheses.',
      ],
      [
        lets,
        'The text declares more than a run holds: 256 names, 65,535 tokens of LETs together, 8,192 rows a table.',
      ],
      [
        'PIN A1 = X\nX = A2\n',
        "Only an output or an output's name stands before =: X is an input.",
      ],
      [
        'PIN O1 = Y\nO0 = Y\n',
        'Y names an output: an equation reads inputs, their names, matched fields and LETs.',
      ],
    ];
    const messages = new Set();
    for (const [text, sentence] of cases) {
      await setText(page, text);
      const tool = runCli(text, '--chip=27C512', 'errors');
      // The report's fixed text; the closest name it adds is the sentence's.
      const message = /Error in equation: (.*)/
        .exec(tool.stderr)[1]
        .replace(/; did you mean .*\?$/, '')
        .trim();
      messages.add(message);
      assert.ok((await page.textContent('#error-places li.error button')).endsWith(message), text);
      assert.equal(await page.textContent('#error-places .explain'), sentence, text.slice(0, 40));
    }
    assert.equal(messages.size, cases.length, 'one case for each message');
    await page.context().close();
  });

  test('a run of the largest part and its checks take no memory beyond the start', async () => {
    const page = await browser.newPage();
    const memory = () =>
      page.evaluate(async () => (await import('./state.js')).state.core.memoryBytes());
    const start = await memory();
    await chooseType(page, '--chip=27C080');
    await setText(page, NAMED.replace('PIN O1 = IO', 'PIN A19 = HI\nPIN O1 = IO') + 'O7 = HI\n');
    assert.equal(await page.getAttribute('#status', 'data-exit'), '0');
    await afterCheck(page, () => paste(page, '#vector-input', 'RW=1 A6=1 : O0=0\n'));
    const image = Buffer.alloc(1048576, 0xff);
    await afterCheck(page, () => dropFile(page, '#verify-drop', 'dump.bin', image));
    assert.equal(await memory(), start);
    assert.equal(start, 21 * 1024 * 1024);
    await page.context().close();
  });
});
