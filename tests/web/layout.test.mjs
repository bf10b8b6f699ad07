// The page's maps of a known design (the seven-segment decoder's segments on
// its K-maps), and its layout and keyboard: nothing moves as the text
// changes, and every control is reached and used from the keyboard.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { afterRun, browserForThisFile, loadExample } from './support.mjs';

const browser = browserForThisFile();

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
        // The banner whole, its revision and date at the right included.
        assert.equal(
          await page.$eval('#listing', (e) => e.scrollWidth <= e.clientWidth),
          true,
          'the listing holds the banner',
        );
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
      assert.equal(await page.getAttribute('#status', 'data-exit'), '1');
      assert.deepEqual(await layout(page), before, 'after an error');
      // The stale map's note and its caption, neither over the other.
      const overlap = await page.$eval('#kmap caption', (caption) => {
        const range = document.createRange();
        range.selectNodeContents(caption.firstChild);
        const [a, b] = [range, caption.querySelector('.stale-note')].map((e) =>
          e.getBoundingClientRect(),
        );
        return a.right > b.left && b.right > a.left && a.bottom > b.top && b.bottom > a.top;
      });
      assert.equal(overlap, false, 'the stale note beside the caption');
      await afterRun(page, () => page.keyboard.press('Backspace'));
      await afterRun(page, () => page.keyboard.press('Backspace'));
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
