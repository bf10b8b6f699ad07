// The "From a chip" pane: a dump dropped or opened comes back as the
// command line's --decompile gives it, with the verdict and the notes; the
// equations go into the editor (after the page's dialog when the work was
// edited) and run to the very image of the dump; a dump of no part's size
// shows the message; the decompile runs in a worker the page can cancel, and
// a worker that fails leaves the page's own core working.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, test } from 'node:test';

import {
  browserForThisFile,
  CLI,
  ROOT,
  afterRun,
  download,
  dropFile,
  imageOfHex,
  loadExample,
  setText,
  noiseDrop,
} from './support.mjs';

const browser = browserForThisFile();

// The command line's --decompile of the dump (bytes) under its name, with
// the type argument ('' for none) and any further options.
function decompileCli(name, bytes, argument = '', ...options) {
  const dir = mkdtempSync(join(tmpdir(), 'tavilorn-decompile-'));
  try {
    writeFileSync(join(dir, name), bytes);
    const args = [`--decompile=${name}`, ...(argument ? [argument] : []), ...options];
    const run = spawnSync(CLI, args, { cwd: dir, timeout: 60000 });
    if (run.error) throw run.error;
    return { status: run.status, stdout: run.stdout.toString(), stderr: run.stderr.toString() };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// Waits until the pane is in that state (done, failed, cancelled, running).
const paneIn = (page, state) =>
  page.waitForSelector(`#decompile-pane[data-state="${state}"]`, { timeout: 60000 });

// Waits until the worker for the next decompile has loaded its scripts.
const workerReady = (page) => page.waitForSelector('#decompile-pane[data-worker="ready"]');

// Does action and waits for the decompile it starts to end.
async function afterDecompile(page, action) {
  const ended = Number((await page.getAttribute('#decompile-pane', 'data-ended')) ?? 0);
  await action();
  await page.waitForFunction(
    (n) => Number(document.getElementById('decompile-pane').dataset.ended ?? 0) > n,
    ended,
    { timeout: 60000 },
  );
}

// What the pane shows.
const shown = (page) =>
  page.evaluate(() => ({
    text: document.getElementById('decompile-text').textContent,
    notes: document.getElementById('decompile-notes').textContent,
    status: document.getElementById('decompile-notes').dataset.status,
    verdict: document.getElementById('decompile-verdict').textContent,
    kind: document.getElementById('decompile-verdict').dataset.verdict,
  }));

const exampleHex = (name) => readFileSync(join(ROOT, 'examples', `${name}.hex`));

// A 27C512's dump whose equations fit: On = A(n+8) ^ An.
const WIDE = Buffer.from(Array.from({ length: 65536 }, (_, a) => ((a >> 8) ^ a) & 0xff));

describe('from a chip', () => {
  test('dumps come back as the command line gives them, and run to the same image', async () => {
    const page = await browser.newPage();
    const cases = [
      { name: 'sevenseg.hex', bytes: exampleHex('sevenseg'), type: '0', runType: '0' },
      { name: 'memmap.hex', bytes: exampleHex('memmap'), type: '0', runType: '0' },
      // A part with no type line: the selector follows it.
      { name: 'wide.bin', bytes: WIDE, type: '0', runType: '--chip=27C512' },
    ];
    for (const c of cases) {
      await afterDecompile(page, () => dropFile(page, '#decompile-drop', c.name, c.bytes));
      assert.equal(await page.getAttribute('#decompile-pane', 'data-state'), 'done');
      const tool = decompileCli(c.name, c.bytes);
      const pane = await shown(page);
      assert.equal(tool.status, 0, c.name);
      assert.equal(pane.text, tool.stdout, c.name);
      assert.equal(pane.notes, tool.stderr, c.name);
      assert.equal(pane.kind, 'proven', c.name);
      const size = c.bytes.length === 65536 ? 65536 : tool.stdout.match(/(\d+) bytes,/)[1];
      assert.match(pane.verdict, new RegExp(`compile to the same ${size} bytes`), c.name);

      // Into the editor (nothing edited: no question), run as the dump's chip.
      await afterRun(page, () => page.click('#decompile-use'));
      assert.equal(await page.inputValue('#equations'), tool.stdout);
      const runType =
        c.runType === '0'
          ? '0'
          : await page.$eval(`#type option[data-argument="${c.runType}"]`, (o) => o.value);
      assert.equal(await page.inputValue('#type'), runType, c.name);
      assert.equal(await page.inputValue('#name'), c.name.split('.')[0].toUpperCase());
      assert.equal(await page.getAttribute('#status', 'data-exit'), '0', c.name);
      // The BIN file of the equations is the dump's image.
      const bin = await download(page, '#download-bin');
      const image = c.name.endsWith('.hex') ? imageOfHex(c.bytes) : c.bytes;
      assert.deepEqual(bin.bytes, image, c.name);
    }
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });

  test('edited work is replaced only after the dialog, and Ctrl+Z brings it back', async () => {
    const page = await browser.newPage();
    await loadExample(page, 'decoder');
    const mine = '/ mine\nO0 = A0 & A1\n';
    await setText(page, mine);
    const dir = mkdtempSync(join(tmpdir(), 'tavilorn-dump-'));
    try {
      // Opened with the file field, as the chip's own name.
      const path = join(dir, 'SEVENSEG.HEX');
      writeFileSync(path, exampleHex('sevenseg'));
      await afterDecompile(page, () => page.setInputFiles('#decompile-file', path));
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
    assert.match(await page.textContent('#decompile-dump-name'), /^SEVENSEG\.HEX, \d+ bytes$/);
    await page.click('#decompile-use');
    await page.waitForSelector('#confirm-replace[open]');
    assert.match(await page.textContent('#confirm-replace'), /the equations of SEVENSEG\.HEX/);
    await page.click('#keep-text');
    assert.equal(await page.inputValue('#equations'), mine);

    // Replaced, from the keyboard: the button, then the dialog's answer.
    await page.focus('#decompile-use');
    await page.keyboard.press('Enter');
    await page.waitForSelector('#confirm-replace[open]');
    await afterRun(page, () => page.click('#replace-text'));
    const text = await page.inputValue('#equations');
    assert.match(text, /^; From the dump SEVENSEG\.HEX\n/);
    await afterRun(page, async () => {
      await page.focus('#equations');
      await page.keyboard.press('Control+z');
    });
    assert.equal(await page.inputValue('#equations'), mine);
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });

  test('a dump of no part, or of another part than the one chosen, shows the message', async () => {
    const page = await browser.newPage();
    const messageShown = async (name, bytes, argument) => {
      const tool = decompileCli(name, bytes, argument);
      const pane = await shown(page);
      assert.equal(pane.notes, tool.stderr, name);
      assert.match(pane.notes, /The dump holds \d+ bytes/, name);
      assert.equal(pane.status, String(tool.status));
      assert.equal(pane.text, '');
      assert.equal(pane.kind, 'failed');
      assert.equal(await page.isDisabled('#decompile-use'), true);
    };
    const odd = Buffer.alloc(3000);
    await afterDecompile(page, () => dropFile(page, '#decompile-drop', 'odd.bin', odd));
    await messageShown('odd.bin', odd, '');

    // A chip chosen decompiles the dump there again, as that chip: a binary
    // dump must have its size (a HEX dump that ends below it reads 0xFF).
    const bin = Buffer.from(imageOfHex(exampleHex('sevenseg')));
    await afterDecompile(page, () => dropFile(page, '#decompile-drop', 'sevenseg.bin', bin));
    assert.equal((await shown(page)).kind, 'proven');
    const chip = await page.$eval('#type option[data-argument="--chip=27C512"]', (o) => o.value);
    await afterDecompile(page, () => page.selectOption('#decompile-chip', chip));
    await messageShown('sevenseg.bin', bin, '--chip=27C512');
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });

  test('the don\u2019t-care field is --dont-care: its header and notes, its refusals', async () => {
    const page = await browser.newPage();
    // A PROM decoding a CPU's A11..A15: nothing is at its addresses 8..23
    // and 25..27, which the programmer left 0xFF.
    const decode = Buffer.from(
      Array.from({ length: 32 }, (_, a) => {
        if (a < 8) return a < 4 ? 0xfe : 0xfd;
        if (a === 24) return 0xfb;
        return a >= 28 ? 0xf7 : 0xff;
      }),
    );
    await afterDecompile(page, () => dropFile(page, '#decompile-drop', 'decode.bin', decode));
    const cases = [
      { ranges: '8..23,25..27', kind: 'proven' },
      { ranges: '12-', kind: 'failed' },
      { ranges: '0x10..0x20', kind: 'failed' },
      // Emptied: no don't-cares.
      { ranges: '', kind: 'proven' },
    ];
    for (const c of cases) {
      await afterDecompile(page, async () => {
        await page.fill('#decompile-dont-care', c.ranges);
        await page.press('#decompile-dont-care', 'Enter');
      });
      const tool = decompileCli(
        'decode.bin',
        decode,
        '',
        ...(c.ranges ? [`--dont-care=${c.ranges}`] : []),
      );
      const pane = await shown(page);
      assert.equal(pane.text, tool.stdout, c.ranges);
      assert.equal(pane.notes, tool.stderr, c.ranges);
      assert.equal(pane.status, String(tool.status), c.ranges);
      assert.equal(pane.kind, c.kind, c.ranges);
    }
    assert.match((await shown(page)).text, /O2 = A2 \| !A4/);
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });

  test('a long decompile is cancelled, a failed worker leaves the page working', async () => {
    const page = await browser.newPage();
    // The page's workers, in the order the page starts them: the first never
    // answers a dump (a decompile that takes as long as the test wants, and
    // no longer: nothing here waits on time), the next dies of its decompile.
    const workers = [
      'self.postMessage({ ready: true }); self.onmessage = () => {};',
      "self.postMessage({ ready: true }); self.onmessage = () => { throw new Error('out of memory'); };",
    ];
    let started = 0;
    await page.route('**/decompile-worker.js', (route) =>
      route.fulfill({
        contentType: 'text/javascript',
        body: workers[Math.min(started++, workers.length - 1)],
      }),
    );
    await page.reload();
    await workerReady(page);
    const noise = await noiseDrop(page, 1 << 20);
    await page.dispatchEvent('#decompile-drop', 'drop', { dataTransfer: noise });
    await paneIn(page, 'running');
    // The page's own core answers while the worker works.
    await setText(page, 'O0 = A0\n');
    assert.equal(await page.getAttribute('#status', 'data-exit'), '0');
    await page.click('#decompile-cancel');
    await paneIn(page, 'cancelled');
    assert.equal(await page.isHidden('#decompile-cancel'), true);

    await workerReady(page);
    await page.click('#decompile-run');
    await paneIn(page, 'failed');
    assert.match(await page.textContent('#decompile-verdict'), /failed .*out of memory/);
    await setText(page, 'O1 = A1\n');
    assert.equal(await page.getAttribute('#status', 'data-exit'), '0');
    assert.match(await page.textContent('#listing'), /O1/);
    await page.context().close();
  });

  test('offline, the worker started with the page decompiles; one that cannot load says so', async () => {
    const page = await browser.newPage();
    await workerReady(page);
    await page.context().setOffline(true);
    const bytes = exampleHex('sevenseg');
    await afterDecompile(page, () => dropFile(page, '#decompile-drop', 'sevenseg.hex', bytes));
    const pane = await shown(page);
    assert.equal(pane.kind, 'proven', pane.verdict);
    assert.equal(pane.text, decompileCli('sevenseg.hex', bytes).stdout);
    // The next worker, started offline, could not load its script: said as
    // that, not as memory.
    await page.waitForSelector('#decompile-pane[data-worker="failed"]');
    await afterDecompile(page, () => page.click('#decompile-run'));
    const failed = await shown(page);
    assert.equal(failed.kind, 'failed');
    assert.match(failed.verdict, /could not start: its worker did not load/);
    assert.doesNotMatch(failed.verdict, /memory/);
    await page.context().close();
  });
});
