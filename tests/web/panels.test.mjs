// The outputs panel (a cell's address and byte, the chip map's ticks,
// keyboard and the line that follows it), the examples offline, and the
// contrast of every text on the page in the states it shows.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import {
  browserForThisFile,
  download,
  exampleFiles,
  exampleText,
  exampleVectors,
  loadExample,
  setName,
  setText,
} from './support.mjs';

const browser = browserForThisFile();

const hex = (n, digits) => `0x${n.toString(16).toUpperCase().padStart(digits, '0')}`;

describe('the maps', () => {
  test('a cell shows its address and byte; the chip map has ticks, keys and a line that follows', async () => {
    const page = await browser.newPage();
    await loadExample(page, 'decoder');
    const image = (await download(page, '#download-bin')).bytes;
    const cell = await page.$eval('#kmap tbody tr:nth-child(2) td:nth-of-type(3)', (c) =>
      parseInt(c.dataset.address, 16),
    );
    await page.click('#kmap tbody tr:nth-child(2) td:nth-of-type(3)');
    const byte = image[cell];
    assert.match(
      await page.textContent('.cell-line'),
      new RegExp(
        `^${hex(cell, 4)}: byte ${hex(byte, 2)}, O7\\.\\.O0 = ${byte
          .toString(2)
          .padStart(8, '0')
          .replace(/(....)(....)/, '$1 $2')}; O0 = ${byte & 1}$`,
      ),
    );

    // A 2716: 64 columns of 32 rows; ticks at the quarters, in addresses.
    const ticks = (axis) =>
      page.$$eval(`.ticks-${axis} .tick`, (all) => all.map((t) => t.textContent));
    assert.deepEqual(await ticks('top'), ['0x0000', '0x0010', '0x0020', '0x0030', '0x003F']);
    assert.deepEqual(await ticks('left'), ['0x0000', '0x0200', '0x0400', '0x0600', '0x07C0']);

    const line = () => page.textContent('#chip-hover');
    const at = (address, output) =>
      `${hex(address, 4)}: O${output} = ${(image[address] >> output) & 1} (byte ${hex(image[address], 2)})`;
    // The pointer: its address while over the map, none once it left.
    const box = await page.$eval('#chip-map', (c) => c.getBoundingClientRect().toJSON());
    await page.mouse.move(box.x + (box.width * 5.5) / 64, box.y + (box.height * 2.5) / 32);
    assert.equal(await line(), at(2 * 64 + 5, 0));
    await page.mouse.move(box.x - 30, box.y - 30);
    assert.match(await line(), /^Point at the map/);
    assert.equal(await page.isHidden('.chip-cursor'), true);

    // The keyboard moves the cursor, which stays; the line says where it
    // is and follows the output chosen and the run.
    await page.focus('#chip-map');
    assert.equal(await line(), at(0, 0));
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    assert.equal(await line(), at(0x81, 0));
    await page.keyboard.press('End');
    assert.equal(await line(), at(0xbf, 0));
    assert.equal(await page.isHidden('.chip-cursor'), false);
    await page.check('#map-output-O3');
    assert.equal(await line(), at(0xbf, 3));
    await setText(page, 'O3 = 0\n');
    assert.equal(await line(), '0x00BF: O3 = 0 (byte 0xF7)');
    await page.context().close();
  });
});

describe('offline', () => {
  test('every example is in the page, chosen without the network, and runs complete for its part', async () => {
    const page = await browser.newPage();
    const asked = [];
    page.on('request', (r) => asked.push(r.url()));
    await page.context().setOffline(true);
    // The part a --chip example is made for, as the command line makes its HEX file.
    const parts = new Map(
      exampleFiles()
        .filter((e) => e.argument.startsWith('--chip='))
        .map((e) => [e.name, e.argument]),
    );
    assert.ok(parts.size > 0, 'examples made for a part');
    const names = await page.$$eval('#example option', (all) =>
      all.map((o) => o.value).filter((v) => v !== ''),
    );
    assert.deepEqual(
      [...names].sort(),
      exampleFiles()
        .map((e) => e.name)
        .sort(),
    );
    // sevenseg is loaded at start: another first, so that each one is chosen.
    for (const name of names.filter((n) => n !== 'sevenseg').concat('sevenseg')) {
      await loadExample(page, name);
      assert.equal(await page.inputValue('#equations'), exampleText(name));
      assert.equal(await page.inputValue('#vector-input'), exampleVectors(name));
      assert.equal(await page.getAttribute('#status', 'data-exit'), '0', `${name}: exit status`);
      const type = await page.$eval('#type', (s) => s.selectedOptions[0].dataset.argument ?? '');
      assert.equal(type, parts.get(name) ?? '', `${name}: the type`);
    }
    assert.deepEqual(asked, []);
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });
});

// Every text the page shows, with the contrast of its colour against what
// lies behind it: [{ what, text, ratio }]. Colours are composited over the
// backgrounds behind them, and the ancestors' opacity counts.
function contrasts() {
  const rgba = (colour) => {
    const parts = colour.match(/[\d.]+/g).map(Number);
    return [parts[0], parts[1], parts[2], parts.length > 3 ? parts[3] : 1];
  };
  const over = (top, bottom) => {
    const a = top[3];
    return [0, 1, 2].map((i) => top[i] * a + bottom[i] * (1 - a)).concat(1);
  };
  const luminance = (c) => {
    const f = (v) => {
      const s = v / 255;
      return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
    };
    return 0.2126 * f(c[0]) + 0.7152 * f(c[1]) + 0.0722 * f(c[2]);
  };
  const backdrop = (element) => {
    const layers = [];
    for (let e = element; e; e = e.parentElement)
      layers.push(rgba(getComputedStyle(e).backgroundColor));
    return layers.reverse().reduce((below, layer) => over(layer, below), [255, 255, 255, 1]);
  };
  const opacity = (element) => {
    let product = 1;
    for (let e = element; e; e = e.parentElement) product *= Number(getComputedStyle(e).opacity);
    return product;
  };
  const ratio = (colour, element) => {
    const ink = rgba(colour);
    ink[3] *= opacity(element);
    const behind = backdrop(element);
    const [a, b] = [luminance(over(ink, behind)), luminance(behind)];
    return (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
  };
  const shown = (e) =>
    e.getClientRects().length > 0 && getComputedStyle(e).visibility === 'visible';
  const what = (e) =>
    `${e.tagName.toLowerCase()}${e.id ? `#${e.id}` : ''}${e.className && typeof e.className === 'string' ? `.${e.className.trim().split(/\s+/).join('.')}` : ''}${e.disabled ? ':disabled' : ''}`;
  const found = [];
  for (const e of document.querySelectorAll('body *')) {
    if (!shown(e) || e.closest('[aria-hidden="true"]') || e.closest('dialog:not([open])')) continue;
    const own = [...e.childNodes].some(
      (n) => n.nodeType === Node.TEXT_NODE && n.textContent.trim(),
    );
    const control = /^(SELECT|INPUT|BUTTON|TEXTAREA)$/.test(e.tagName) && e.type !== 'file';
    if (own || control) {
      found.push({
        what: what(e),
        text: (e.value || e.textContent).trim().slice(0, 40),
        ratio: ratio(getComputedStyle(e).color, e),
      });
    }
    if (e.matches('.output:empty') && getComputedStyle(e, '::before').content !== 'none') {
      found.push({
        what: `${what(e)}::before`,
        text: e.dataset.empty,
        ratio: ratio(getComputedStyle(e, '::before').color, e),
      });
    }
    if (e.matches('textarea[placeholder]') && e.value === '') {
      found.push({
        what: `${what(e)}::placeholder`,
        text: e.placeholder,
        ratio: ratio(getComputedStyle(e, '::placeholder').color, e),
      });
    }
  }
  return found;
}

describe('contrast', () => {
  // In the light theme and in the dark one, as the system's setting chooses.
  for (const scheme of ['light', 'dark']) {
    test(`every text has a contrast of 4.5:1 at least, in every state shown (${scheme})`, async (t) => {
      const page = await browser.newPage({ width: 1280, height: 900 });
      await page.emulateMedia({ colorScheme: scheme });
      const paper = await page.evaluate(() => {
        const [r, g, b] = getComputedStyle(document.documentElement).backgroundColor.match(/\d+/g);
        return (Number(r) + Number(g) + Number(b)) / 3;
      });
      assert.ok(scheme === 'dark' ? paper < 64 : paper > 192, `the page's paper, ${paper}`);
      const measured = [];
      // Once the colours' transitions have ended, so that each is measured as shown.
      const measure = async (state) => {
        await page.evaluate(() => Promise.all(document.getAnimations().map((a) => a.finished)));
        for (const m of await page.evaluate(contrasts)) measured.push({ ...m, state });
      };
      await loadExample(page, 'sevenseg');
      await page.click('#kmap tbody td');
      await measure('an example');
      await setText(page, `${exampleText('sevenseg')}O6 = A1 &\n`); // an error: stale maps, no files
      await measure('an error');
      await setText(page, '/2716\nO1 = A1 | A2 ^ A3 & A4\nO9 = A5\n'); // warnings
      await setName(page, 'addressdecoder');
      await measure('warnings, a name too long');
      await page.selectOption('#example', 'glue');
      await measure('the dialog');
      await page.click('#keep-text');
      await setText(page, '');
      await measure('empty');

      const low = measured.filter((m) => m.ratio < 4.5);
      const kinds = new Map();
      for (const m of measured) {
        const kind = m.what.replace(/#map-[a-z]+-A\d+/, '#map-…').replace(/\.(lit|dark)/, '.$1');
        if (!kinds.has(kind) || kinds.get(kind) > m.ratio) kinds.set(kind, m.ratio);
      }
      const lowest = [...kinds].sort((a, b) => a[1] - b[1]).slice(0, 8);
      const line = `Lowest contrasts: ${lowest.map(([k, r]) => `${k} ${r.toFixed(2)}:1`).join(', ')}`;
      t.diagnostic(line);
      console.log(line);
      assert.deepEqual(low, []);
      for (const kind of ['td.dark', 'td.lit', 'button#download-hex:disabled', 'p#status.status']) {
        assert.ok(kinds.has(kind), `${kind} was measured`);
      }
      await page.context().close();
    });
  }
});
