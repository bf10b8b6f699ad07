// The user's work in the page: kept across a reload, replaced (by an
// example, a file, a new design) only after the page's dialog, the
// replaced text one Ctrl+Z away; an example's text becomes the user's own
// once edited; the equations and vectors downloaded; the name read as the
// command line reads it.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, test } from 'node:test';

import {
  afterCheck,
  browserForThisFile,
  afterRun,
  chooseType,
  download,
  exampleText,
  exampleVectors,
  loadExample,
  paste,
  runCli,
  setName,
  setText,
} from './support.mjs';

const browser = browserForThisFile();

const DESIGN = '/ my own decoder\nO0 = A0 & !A1\nO1 = A2 ^ A3\n';
const VECTORS = 'A1..A0=0b01 : O0=1\nA3..A2=0b11 : O1=0\n';

const dialogOpen = (page) => page.$eval('#confirm-replace', (d) => d.open);

// What the page holds of the work.
async function work(page) {
  return {
    text: await page.inputValue('#equations'),
    vectors: await page.inputValue('#vector-input'),
    name: await page.inputValue('#name'),
    type: await page.inputValue('#type'),
    example: await page.inputValue('#example'),
  };
}

describe('the work is kept', () => {
  test('text, name, type and vectors survive a reload', async () => {
    const page = await browser.newPage();
    await setText(page, DESIGN);
    await setName(page, 'mine');
    await chooseType(page, '/2732');
    await afterCheck(page, () => paste(page, '#vector-input', VECTORS));
    assert.match(await page.textContent('#vectors'), /Test vectors: 2 passed/);
    const before = await work(page);
    assert.deepEqual(before, {
      text: DESIGN,
      vectors: VECTORS,
      name: 'mine',
      type: await page.$eval('#type option[data-argument="/2732"]', (o) => o.value),
      example: '',
    });
    await page.reload();
    await page.waitForFunction(() => document.documentElement.dataset.state === 'ready');
    await page.waitForFunction(() => document.getElementById('status').dataset.pending === '0');
    assert.deepEqual(await work(page), before);
    assert.match(await page.textContent('#status'), /complete, 4096 bytes.*vectors 2\/2 passed/);
    // Still the user's edited work: replacing it asks.
    await page.selectOption('#example', 'glue');
    assert.equal(await dialogOpen(page), true);
    await page.click('#keep-text');
    assert.deepEqual(await work(page), before);

    // An example as it came stays that example, and is replaced without asking.
    const other = await browser.newPage();
    await loadExample(other, 'memmap');
    await other.reload();
    await other.waitForFunction(() => document.documentElement.dataset.state === 'ready');
    assert.equal(await other.inputValue('#example'), 'memmap');
    assert.equal(await other.inputValue('#equations'), exampleText('memmap'));
    await afterRun(other, () => other.selectOption('#example', 'glue'));
    assert.equal(await dialogOpen(other), false);
    await page.context().close();
    await other.context().close();
  });
});

// Waits until the tab's own slot in the browser's storage holds its text and name.
const keptNow = (page) =>
  page.waitForFunction(() => {
    const key = sessionStorage.getItem('tavilorn-slot');
    const work = key && JSON.parse(localStorage.getItem(key) ?? 'null');
    return (
      work &&
      work.text === document.getElementById('equations').value &&
      work.name === document.getElementById('name').value
    );
  });

// Another tab of the same browser, on the page and ready.
async function otherTab(page) {
  const tab = await page.context().newPage();
  await tab.goto(page.url());
  await tab.waitForFunction(() => document.documentElement.dataset.state === 'ready');
  await tab.waitForFunction(() => document.getElementById('status').dataset.pending === '0');
  return tab;
}

// Does action in another tab and waits until this tab heard of its work.
async function heard(page, action) {
  const count = () => page.evaluate(() => Number(document.documentElement.dataset.otherSaves ?? 0));
  const before = await count();
  await action();
  await page.waitForFunction(
    (n) => Number(document.documentElement.dataset.otherSaves ?? 0) > n,
    before,
  );
}

describe('two tabs', () => {
  test('each keeps its own work, a new tab takes the newest, and a change elsewhere is told', async () => {
    const first = await browser.newPage();
    await setText(first, DESIGN);
    await setName(first, 'mine');
    await keptNow(first);

    // A second tab opens on the newest work, and changes it.
    const second = await otherTab(first);
    assert.equal(await second.inputValue('#equations'), DESIGN);
    const newer = `${DESIGN}O2 = A4\n`;
    await heard(first, async () => {
      await setText(second, newer);
      await setName(second, 'theirs');
      await keptNow(second);
    });
    // The first tab keeps its text, and is told.
    await first.waitForSelector('#other-tab', { state: 'visible' });
    assert.match(await first.textContent('#other-tab'), /changed in another tab/);
    assert.equal(await first.inputValue('#equations'), DESIGN);
    // The first tab left later (it keeps its work then) takes nothing from
    // the newer work: a page opened anew takes that.
    const saves = await first.evaluate(() => document.documentElement.dataset.saved);
    await first.evaluate(() => window.dispatchEvent(new Event('pagehide')));
    assert.notEqual(await first.evaluate(() => document.documentElement.dataset.saved), saves);
    const third = await otherTab(first);
    assert.equal(await third.inputValue('#equations'), newer);
    assert.equal(await third.inputValue('#name'), 'theirs');
    // The older version stays kept, to reopen, with its name and date.
    const kept = await third.$$eval('#recent option', (all) =>
      all.filter((o) => o.value).map((o) => o.textContent),
    );
    assert.equal(kept.length, 1, kept.join(', '));
    assert.match(kept[0], /^mine \u2014 .*\d/);
    await third.selectOption('#recent', { index: 1 });
    assert.equal(await dialogOpen(third), true);
    assert.match(await third.textContent('#confirm-replace'), /the design mine kept/);
    await afterRun(third, () => third.click('#replace-text'));
    assert.equal(await third.inputValue('#equations'), DESIGN);
    assert.equal(await third.inputValue('#name'), 'mine');
    await third.close();

    // Taken: the other version, one Ctrl+Z away.
    await afterRun(first, () => first.click('#take-other'));
    assert.equal(await first.isHidden('#other-tab'), true);
    assert.equal(await first.inputValue('#equations'), newer);
    assert.equal(await first.inputValue('#name'), 'theirs');
    await keptNow(first);
    // Still one design: changed again, the first tab is told again; kept,
    // this tab's version goes on alone, and is told no more.
    const newest = `${newer}O3 = A5\n`;
    await heard(first, async () => {
      await setText(second, newest);
      await keptNow(second);
    });
    await first.waitForSelector('#other-tab', { state: 'visible' });
    await first.click('#keep-this');
    assert.equal(await first.isHidden('#other-tab'), true);
    await heard(first, async () => {
      await setText(second, `${newest}O4 = A6\n`);
      await keptNow(second);
    });
    assert.equal(await first.isHidden('#other-tab'), true);
    assert.equal(await first.inputValue('#equations'), newer);
    assert.deepEqual(first.errors, []);
    await first.context().close();
  });
});

describe('storage the page may not use', () => {
  // How the browser refuses: storage denied (the page may not touch it) or full.
  const cases = [
    {
      label: 'denied',
      refuse: () =>
        Object.defineProperty(window, 'localStorage', {
          get() {
            throw new DOMException('denied', 'SecurityError');
          },
        }),
      said: 'The browser does not let this page keep your work: download it.',
    },
    {
      label: 'full',
      refuse: () => {
        Storage.prototype.setItem = () => {
          throw new DOMException('full', 'QuotaExceededError');
        };
      },
      said: 'The browser\u2019s storage for this page is full, so it cannot keep your work: download it.',
    },
  ];
  for (const c of cases) {
    test(`${c.label}: said under the status line, and the page works on`, async () => {
      const page = await browser.newPage();
      await page.addInitScript(c.refuse);
      await page.reload();
      await page.waitForFunction(() => document.documentElement.dataset.state === 'ready');
      await setText(page, DESIGN);
      await page.waitForSelector('#status + #kept-state', { state: 'visible' });
      assert.equal(await page.textContent('#kept-state'), c.said);
      assert.equal(await page.textContent('#load-state'), 'Ready.');
      assert.match(await page.textContent('#status'), /^Exit status 0: complete/);
      assert.deepEqual(page.errors, []);
      await page.context().close();
    });
  }
});

describe('replacing edited work', () => {
  test('an arrow key on the example list asks; keeping puts the list back', async () => {
    const page = await browser.newPage();
    await loadExample(page, 'sevenseg');
    const edited = `${exampleText('sevenseg')}O7 = A9\n`;
    await setText(page, edited);
    assert.equal(await page.inputValue('#example'), '', '(your design)');
    assert.equal(await page.textContent('#example option:checked'), '(your design)');
    await page.focus('#example');
    await page.keyboard.press('ArrowDown');
    assert.equal(await dialogOpen(page), true);
    assert.match(await page.textContent('#confirm-replace'), /the example compare\.equ/);
    await page.click('#keep-text');
    assert.equal(await dialogOpen(page), false);
    assert.equal(await page.inputValue('#example'), '');
    assert.equal(await page.inputValue('#equations'), edited);
    // Escape keeps it too.
    await page.focus('#example');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Escape');
    assert.equal(await dialogOpen(page), false);
    assert.equal(await page.inputValue('#equations'), edited);
    assert.equal(await page.inputValue('#example'), '');

    // Replaced: the example with its vectors; Ctrl+Z brings the text back
    // with its name, and redo the example with its own, each exactly.
    await setName(page, 'mine');
    await page.focus('#example');
    await afterRun(page, async () => {
      await page.keyboard.press('ArrowDown');
      await page.click('#replace-text');
    });
    const example = {
      text: exampleText('compare'),
      vectors: exampleVectors('compare'),
      name: 'COMPARE',
      type: '0',
      example: 'compare',
    };
    const mine = {
      text: edited,
      vectors: exampleVectors('sevenseg'),
      name: 'mine',
      type: '0',
      example: '',
    };
    assert.deepEqual(await work(page), example);
    await page.focus('#equations');
    for (const [keys, expected] of [
      ['Control+z', mine],
      ['Control+Shift+z', example],
      ['Control+z', mine],
      ['Control+y', example],
    ]) {
      await afterRun(page, () => page.keyboard.press(keys));
      assert.deepEqual(await work(page), expected, keys);
    }
    // The example as it came: replacing it asks nothing.
    await afterRun(page, () => page.selectOption('#example', 'glue'));
    assert.equal(await dialogOpen(page), false);
    await page.context().close();
  });

  test('opening a file and New ask too; New is empty, UNTITLED, and keeps the type', async () => {
    const page = await browser.newPage();
    await setText(page, DESIGN);
    await chooseType(page, '/27128');
    const dir = mkdtempSync(join(tmpdir(), 'tavilorn-work-'));
    try {
      // Any file: the picker hides none, and a long name is kept whole.
      assert.equal(await page.getAttribute('#open-file', 'accept'), null);
      const path = join(dir, 'addressdecoder.equ');
      writeFileSync(path, 'O3 = A3\n');
      await page.setInputFiles('#open-file', path);
      assert.equal(await dialogOpen(page), true);
      await page.click('#keep-text');
      assert.equal(await page.inputValue('#equations'), DESIGN);
      await afterRun(page, async () => {
        await page.setInputFiles('#open-file', path);
        await page.click('#replace-text');
      });
      assert.equal(await page.inputValue('#equations'), 'O3 = A3\n');
      assert.equal(await page.inputValue('#name'), 'addressdecoder.equ');
      assert.equal(
        await page.inputValue('#type'),
        await page.$eval('#type option[data-argument="/27128"]', (o) => o.value),
        'the type chosen stays',
      );
      // Too long for the command line: the page says what it would do.
      const tool = runCli('O3 = A3\n', '', 'addressdecoder');
      assert.match(tool.stderr, /Equation filename too long\./);
      assert.match(
        await page.textContent('#name-help'),
        /ADDRESSDECODER\.EQU has 18 characters: the command line takes at most 12 and stops with “Equation filename too long\.”/,
      );
      assert.equal(await page.getAttribute('#name-help', 'data-problem'), 'too long');
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
    await setText(page, 'O2 = A2\n');
    await page.click('#new');
    assert.equal(await dialogOpen(page), true);
    await afterRun(page, () => page.click('#replace-text'));
    assert.deepEqual(await work(page), {
      text: '',
      vectors: '',
      name: 'UNTITLED',
      type: await page.$eval('#type option[data-argument="/27128"]', (o) => o.value),
      example: '',
    });
    // Nothing to lose now: an example comes without asking, with the type Auto.
    await loadExample(page, 'glue');
    assert.equal(await page.inputValue('#type'), '0');
    await page.context().close();
  });
});

describe('an example edited is the user\u2019s design', () => {
  test('the list says so, the name is UNTITLED, the vectors go with the example', async () => {
    const page = await browser.newPage();
    await loadExample(page, 'decoder');
    const text = exampleText('decoder');
    await setText(page, text.replace('O7 =', 'O7 = A9 &'));
    assert.equal(await page.inputValue('#example'), '');
    assert.equal(await page.inputValue('#name'), 'UNTITLED');
    // Still the decoder, mostly: its vectors stay and are checked.
    assert.equal(await page.inputValue('#vector-input'), exampleVectors('decoder'));
    // Back as it came: the example again.
    await setText(page, text);
    assert.equal(await page.inputValue('#example'), 'decoder');
    assert.equal(await page.inputValue('#name'), 'DECODER');
    // A name typed stays; a design typed over the whole text takes the
    // example's vectors away.
    await setName(page, 'glue2');
    await setText(page, 'O0 = A1 | A2\n');
    assert.equal(await page.inputValue('#name'), 'glue2');
    assert.equal(await page.inputValue('#vector-input'), '');
    assert.deepEqual(await page.$eval('#vectors', (p) => [p.textContent, p.dataset.status]), [
      '',
      '',
    ]);
    await page.context().close();
  });

  test('the equations and the vectors download under the command line\u2019s names', async () => {
    const page = await browser.newPage();
    await loadExample(page, 'sevenseg');
    const equ = await download(page, '#download-equ');
    assert.equal(equ.name, 'SEVENSEG.EQU');
    assert.equal(equ.bytes.toString('utf8'), exampleText('sevenseg'));
    const vec = await download(page, '#download-vec');
    assert.equal(vec.name, 'SEVENSEG.VEC');
    assert.equal(vec.bytes.toString('utf8'), exampleVectors('sevenseg'));
    // Nine to twelve characters without an extension: the name as given,
    // without .EQU; with an extension, the name as given.
    for (const [name, file] of [
      ['addressdeco', 'ADDRESSDECO'],
      ['tart.txt', 'TART.TXT'],
    ]) {
      await setName(page, name);
      assert.equal((await download(page, '#download-equ')).name, file);
      assert.match(
        await page.textContent('#name-help'),
        new RegExp(`reads ${file.replace('.', '\\.')} and`),
      );
    }
    assert.equal((await download(page, '#download-vec')).name, 'TART.VEC');
    await page.context().close();
  });
});
