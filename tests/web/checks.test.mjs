// The further checks in the page against the command line: a differing and
// an identical dump against --verify, failing and malformed vectors against
// --test, the warnings and notes against --warn.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, test } from 'node:test';

import {
  afterCheck,
  browserForThisFile,
  chooseType,
  comparePageWithTool,
  comparePaneWithTool,
  download,
  dropFile,
  exampleText,
  loadExample,
  paneStreams,
  runCli,
  setName,
  setText,
  setVectors,
} from './support.mjs';

const browser = browserForThisFile();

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
      await afterCheck(page, () => page.setInputFiles('#verify-file', differing));
      assert.match(await page.textContent('#verify-report'), /Verify:/);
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
    await afterCheck(page, () => dropFile(page, '#verify-drop', 'DECODER.HEX', hex.bytes));
    assert.match(await page.textContent('#verify-report'), /all 2048 bytes match/);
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
    await setName(page, 'dec');
    await setVectors(page, FAILING_VECTORS);
    assert.match(await page.textContent('#vectors'), /Test vectors:/);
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
    await setVectors(page, '');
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
