// Figures of the page, measured and reported, not judged: the size of the
// module and the scripts (against the limit of 420 KB), the time from a
// keystroke to the listing and to the last check on the worst-case file,
// on the CPU as it is and slowed six times, and on the worst case of the
// largest part, a 27C080 (1 MiB); the time decompiling a dump takes in the
// page's worker; and the screenshots of docs/web.md.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, readdirSync, statSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { describe, test } from 'node:test';

import {
  afterCheck,
  browserForThisFile,
  ROOT,
  SITE,
  chipWorstCase,
  chooseType,
  comparePageWithTool,
  download,
  dropFile,
  exampleVectors,
  loadExample,
  paste,
  setText,
  setVectors,
  worstCase,
  noiseDrop,
} from './support.mjs';

const browser = browserForThisFile();

const SIZE_LIMIT = 420 * 1000;

// Times of each keystroke from its keydown: to the listing's change and the
// frame after it, and to the end of the last check (the status no longer
// pending) and the frame after that.
async function watchKeystrokes(page) {
  await page.evaluate(() => {
    window.keystrokes = [];
    let current = null;
    document.addEventListener(
      'keydown',
      (e) => {
        current = { at: e.timeStamp };
        window.keystrokes.push(current);
      },
      true,
    );
    const after = (key) => {
      if (!current || current[key] !== undefined) return;
      const entry = current;
      entry[key] = performance.now() - entry.at;
      requestAnimationFrame(() => {
        entry[`${key}Frame`] = performance.now() - entry.at;
      });
    };
    const watch = (id, options, key, when) =>
      new MutationObserver(() => when() && after(key)).observe(
        document.getElementById(id),
        options,
      );
    watch(
      'listing',
      { childList: true, characterData: true, subtree: true },
      'listing',
      () => true,
    );
    const status = document.getElementById('status');
    watch('status', { attributes: true }, 'done', () => status.dataset.pending === '0');
  });
}

// Presses a digit of the equations COUNT times, each keystroke after the
// last one's checks and at a typing pace (once the page's run window has
// ended, so that the keystroke runs at once), and returns each one's times.
async function timeKeystrokes(page, digit, count) {
  await page.evaluate(() => {
    window.keystrokes = [];
  });
  for (let i = 0; i < count; i += 1) {
    await page.$eval(
      '#equations',
      (e, at) => {
        e.focus();
        e.setSelectionRange(at, at + 1);
      },
      digit,
    );
    await page.keyboard.press(i % 2 === 0 ? '2' : '1');
    await page.waitForFunction((n) => window.keystrokes[n]?.doneFrame !== undefined, i, {
      timeout: 30000,
    });
    await page.waitForFunction(() => document.getElementById('status').dataset.window === '0');
  }
  const times = await page.evaluate(() => window.keystrokes);
  assert.equal(times.length, count);
  return times;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const describeTimes = (times, key) =>
  `median ${median(times.map((x) => x[key])).toFixed(1)} ms, ` +
  `max ${Math.max(...times.map((x) => x[key])).toFixed(1)} ms`;

describe('figures', () => {
  test("size of the module and the page's scripts", (t) => {
    const files = readdirSync(SITE).filter((f) => /\.(js|wasm)$/.test(f));
    const sizes = files.map((f) => [f, statSync(join(SITE, f)).size]);
    const total = sizes.reduce((a, [, s]) => a + s, 0);
    const line = `WebAssembly and JavaScript, the bundled examples included: ${(total / 1024).toFixed(1)} KB (${sizes.map(([f, s]) => `${f} ${s}`).join(', ')})`;
    t.diagnostic(line);
    console.log(line);
    assert.ok(files.includes('example-files.js'), 'the examples are bundled');
    assert.ok(total < SIZE_LIMIT, `${total} bytes`);
  });

  test('a keystroke on the worst-case file, on the CPU as it is and slowed 6 times', async (t) => {
    const worst = worstCase();
    if (!worst) {
      t.skip('no build/bench/make_worst_case (cmake --build --preset bench)');
      return;
    }
    const page = await browser.newPage();
    await setText(page, worst.text);
    await chooseType(page, '/27256');
    await comparePageWithTool(page, worst.text, '/27256', 'worst');
    assert.equal(await page.getAttribute('#status', 'data-exit'), '0');
    // Every pane at work on each keystroke: the warnings, 1000 vectors over
    // the whole chip, and a dump of the whole chip to verify.
    await afterCheck(page, () => paste(page, '#vector-input', worst.vectors));
    assert.match(await page.textContent('#vectors'), /Test vectors:/);
    const bin = await download(page, '#download-bin');
    await afterCheck(page, () => dropFile(page, '#verify-drop', 'WORST.BIN', bin.bytes));
    assert.match(await page.textContent('#verify-report'), /Verify: all 32768 bytes match/);

    // An input number whose digit can change without changing the token count.
    const digit = worst.text.search(/A1(?![0-9])/) + 1;
    assert.ok(digit > 0);
    const cdp = await page.context().newCDPSession(page);
    const COUNT = 30;
    await watchKeystrokes(page);
    for (const rate of [1, 6]) {
      await cdp.send('Emulation.setCPUThrottlingRate', { rate });
      const times = await timeKeystrokes(page, digit, COUNT);
      const line =
        `Keystroke on the worst-case file (27256, every pane at work, CPU slowed ${rate}x, ` +
        `${COUNT} keystrokes): to the listing's frame ${describeTimes(times, 'listingFrame')}; ` +
        `to the last check's frame ${describeTimes(times, 'doneFrame')}`;
      t.diagnostic(line);
      console.log(line);
    }
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
    assert.match(await page.textContent('#listing'), /EPROM: 27256/);
    await page.context().close();
  });

  test('a keystroke on the worst case of a 27C080', async (t) => {
    const text = chipWorstCase('W080');
    if (!text) {
      t.skip('no build/bench/make_chip_cases (cmake --build --preset bench)');
      return;
    }
    const page = await browser.newPage();
    await setText(page, text);
    await chooseType(page, '--chip=27C080');
    await comparePageWithTool(page, text, '--chip=27C080', 'w080');
    assert.equal(await page.getAttribute('#status', 'data-exit'), '0');
    // The warnings at work on each keystroke, and a dump of the whole chip.
    const bin = await download(page, '#download-bin');
    assert.equal(bin.bytes.length, 1048576);
    await afterCheck(page, () => dropFile(page, '#verify-drop', 'W080.BIN', bin.bytes));
    assert.match(await page.textContent('#verify-report'), /Verify: all 1048576 bytes match/);
    const digit = text.search(/A1(?![0-9])/) + 1;
    assert.ok(digit > 0);
    const COUNT = 15;
    await watchKeystrokes(page);
    const times = await timeKeystrokes(page, digit, COUNT);
    const line =
      `Keystroke on the 27C080's worst case (1 MiB, the warnings and a dump of the whole ` +
      `chip, ${COUNT} keystrokes): to the listing's frame ${describeTimes(times, 'listingFrame')}; ` +
      `to the last check's frame ${describeTimes(times, 'doneFrame')}`;
    t.diagnostic(line);
    console.log(line);
    assert.match(await page.textContent('#listing'), /EPROM: 27C080/);
    await page.context().close();
  });

  test('decompiling a dump, in the worker', async (t) => {
    const page = await browser.newPage();
    const timeOf = async (name, transfer) => {
      const ended = Number((await page.getAttribute('#decompile-pane', 'data-ended')) ?? 0);
      await page.dispatchEvent('#decompile-drop', 'drop', { dataTransfer: transfer });
      await page.waitForFunction(
        (n) => Number(document.getElementById('decompile-pane').dataset.ended ?? 0) > n,
        ended,
        { timeout: 60000 },
      );
      const verdict = await page.textContent('#decompile-verdict');
      const line = `From a chip, ${name}: ${verdict}`;
      t.diagnostic(line);
      console.log(line);
    };
    const fileOf = (name, bytes) =>
      page.evaluateHandle(
        ({ fileName, content }) => {
          const data = new DataTransfer();
          data.items.add(new File([new Uint8Array(content)], fileName));
          return data;
        },
        { fileName: name, content: [...bytes] },
      );
    for (const name of ['sevenseg', 'memmap', 'pladec']) {
      const hex = readFileSync(join(ROOT, 'examples', `${name}.hex`));
      await timeOf(`${name}.hex`, await fileOf(`${name}.hex`, hex));
    }
    // The noise of a 27128, the largest classic part: the slowest of them.
    const noise = await noiseDrop(page, 16384);
    await timeOf('16 KiB of noise', noise);
    await page.context().close();
  });

  test('screenshots for docs/web.md', async () => {
    const dir = process.env.TAVILORN_SCREENSHOTS ?? dirname(SITE);
    mkdirSync(dir, { recursive: true });
    const shot = async (locator, name) => {
      const path = join(dir, name);
      await locator.screenshot({ path });
      console.log(`screenshot: ${path}`);
    };
    const page = await browser.newPage({ width: 1280, height: 800 });
    await loadExample(page, 'sevenseg');
    await shot(page, 'web-page.png');

    // The editor with warnings: the status amber with the counts, the
    // statements underlined and listed.
    await setText(
      page,
      '/2716\n; an address decoder, checked with --warn\nO0 = !(A12 & A11 & !A10)\n' +
        'O1 = A1 | A2 ^ A3 & A4\nO2 = A5 ^ A6\nO9 = A5\n',
    );
    await shot(page.locator('section[aria-labelledby="editor-title"]'), 'web-editor.png');

    // Errors: each with its sentence, one past the line's limit.
    await setText(page, `/2716\nO0 = A15 & A1\nO1 = A2 |\nO2 = A3 ${'& A4 '.repeat(14)}& A5\n`);
    await page.click('#error-places li:nth-child(3) button');
    await shot(page.locator('section[aria-labelledby="editor-title"]'), 'web-errors.png');

    // The checks of the decoder: one failing vector more, and a dump with
    // two bits wrong.
    await loadExample(page, 'decoder');
    await setVectors(page, `${exampleVectors('decoder')}A5..A3=0b001 A2..A0=0 : O0=1\n`);
    const bin = await download(page, '#download-bin');
    const changed = Buffer.from(bin.bytes);
    changed[0x123] ^= 0x04;
    changed[0x7ff] ^= 0x81;
    await afterCheck(page, () => dropFile(page, '#verify-drop', 'DECODER.BIN', changed));
    assert.match(await page.textContent('#verify-report'), /Verify:/);
    await page.$eval('#vector-input', (t) => {
      t.scrollTop = t.scrollHeight;
    });
    await page.$eval('#vectors', (t) => {
      t.scrollLeft = 0;
    });
    await shot(page.locator('.stack').nth(1), 'web-checks.png');

    // From a chip: the seven-segment decoder's HEX file, given back.
    const hex = readFileSync(join(ROOT, 'examples', 'sevenseg.hex'));
    await dropFile(page, '#decompile-drop', 'sevenseg.hex', hex);
    await page.waitForSelector('#decompile-pane[data-state="done"]');
    await shot(page.locator('#decompile-pane'), 'web-chip.png');
    await page.context().close();
  });
});
