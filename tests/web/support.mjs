// What the browser tests share: where things are, the command-line tool run
// on a text, an Intel HEX reader of their own, a pane's streams, and the
// browser with the site served.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { after, before } from 'node:test';
import { fileURLToPath } from 'node:url';

import assert from 'node:assert/strict';

import { chromium } from 'playwright-core';

import { serve } from './server.mjs';

export const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const SITE = process.env.TAVILORN_SITE ?? join(ROOT, 'build/wasm/web');
export const CLI = process.env.TAVILORN_CLI ?? join(ROOT, 'build/default/tavilorn');
export const MAKE_WORST_CASE =
  process.env.TAVILORN_MAKE_WORST_CASE ?? join(ROOT, 'build/bench/make_worst_case');
export const MAKE_CHIP_CASES =
  process.env.TAVILORN_MAKE_CHIP_CASES ?? join(ROOT, 'build/bench/make_chip_cases');
export const CHROMIUM = process.env.CHROMIUM ?? '/usr/bin/chromium';
export const MARKER_SHOWN = '\u21a8';

// The examples and the command line that makes each one's HEX file, read from
// the list the unit tests use.
const EXAMPLE_LIST = 'tests/support/examples.h';
export function exampleFiles() {
  const header = readFileSync(join(ROOT, EXAMPLE_LIST), 'utf8');
  const list = header.slice(header.indexOf('example_files()'));
  const files = [...list.matchAll(/\{"(\w+)", "([^"]*)", (\d+)\}/g)].map((m) => ({
    name: m[1],
    argument: m[2],
    size: Number(m[3]),
  }));
  if (files.length === 0) throw new Error(`no examples found in ${EXAMPLE_LIST}`);
  return files;
}

export const exampleText = (name) => readFileSync(join(ROOT, 'examples', `${name}.equ`), 'utf8');
export const exampleVectors = (name) => readFileSync(join(ROOT, 'examples', `${name}.vec`), 'utf8');

// The tool run on the text (a string, written as UTF-8, or bytes) as NAME.equ
// in a directory of its own, with the options and the argument ('' or a type)
// before the name; files ({ name: content }) are written beside it first.
export function runCli(text, argument = '', name = 'page', { options = [], files = {} } = {}) {
  const dir = mkdtempSync(join(tmpdir(), 'tavilorn-web-'));
  try {
    writeFileSync(join(dir, `${name}.equ`), text);
    for (const [file, content] of Object.entries(files)) writeFileSync(join(dir, file), content);
    const args = [...options, ...(argument ? [argument] : []), name];
    const run = spawnSync(CLI, args, { cwd: dir, timeout: 20000 });
    if (run.error) throw run.error;
    const made = (extension) => {
      const path = join(dir, `${name.toUpperCase()}.${extension}`);
      return existsSync(path) ? readFileSync(path) : null;
    };
    return {
      status: run.status,
      stdout: run.stdout.toString('utf8'),
      stderr: run.stderr.toString('utf8'),
      hex: made('HEX') ?? Buffer.alloc(0),
      bin: made('BIN'), // null unless --bin made it
    };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// What a pane shows, split by stream: the text nodes are standard output,
// the .stderr spans standard error; and the status it shows.
export async function paneStreams(page, selector) {
  return page.$eval(selector, (pane) => {
    const streams = { stdout: '', stderr: '', text: pane.textContent, status: pane.dataset.status };
    for (const node of pane.childNodes) {
      const stderr = node.nodeType === Node.ELEMENT_NODE && node.classList.contains('stderr');
      streams[stderr ? 'stderr' : 'stdout'] += node.textContent;
    }
    return streams;
  });
}

// The image an Intel HEX file holds: data records from address 0 up, each
// checked, then the end record. Above 64 KiB each segment opens with its
// extended linear address record (type 04), which must name that segment.
export function imageOfHex(hex) {
  const lines = hex.toString('latin1').split('\r\n');
  const bytes = [];
  let segment = 0;
  for (const line of lines) {
    if (line === '') continue;
    if (!/^:([0-9A-F]{2})+$/.test(line)) throw new Error(`not a record: ${line}`);
    const record = Buffer.from(line.slice(1), 'hex');
    const sum = record.reduce((a, b) => a + b, 0);
    if (sum % 256 !== 0) throw new Error(`checksum wrong: ${line}`);
    const [count, high, low, type] = record;
    if (type === 1) break;
    if (type === 4) {
      segment = record.readUInt16BE(4) * 65536;
      if (count !== 2 || segment !== bytes.length) throw new Error(`segment out of order: ${line}`);
      continue;
    }
    if (type !== 0) throw new Error(`unexpected record type: ${line}`);
    if (segment + ((high << 8) | low) !== bytes.length) {
      throw new Error(`address out of order: ${line}`);
    }
    bytes.push(...record.subarray(4, 4 + count));
  }
  return Buffer.from(bytes);
}

// The served site and the browser, for one test file, once the site and the
// tool are there.
export async function startBrowser() {
  for (const [what, path] of [
    ['the site (cmake --build --preset wasm)', join(SITE, 'index.html')],
    ['the tool (cmake --build --preset default)', CLI],
  ]) {
    if (!existsSync(path)) throw new Error(`${what} is missing: ${path}`);
  }
  return openBrowser();
}

// A drop of one file, noise.bin, made in the page: length bytes of a fixed
// pseudo-random sequence, a dump no equation of the tool fits.
export const noiseDrop = (page, length) =>
  page.evaluateHandle((n) => {
    const bytes = new Uint8Array(n);
    let seed = 1;
    for (let a = 0; a < n; a += 1) {
      seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
      bytes[a] = seed >>> 16;
    }
    const data = new DataTransfer();
    data.items.add(new File([bytes], 'noise.bin'));
    return data;
  }, length);

// The served site and the browser for the test file that calls this at its
// top: started before its tests, closed after them. Its newPage is
// openBrowser's.
export function browserForThisFile() {
  let started = null;
  before(async () => {
    started = await startBrowser();
  });
  after(async () => {
    await started?.close();
  });
  return { newPage: (viewport) => started.newPage(viewport) };
}

// The served site (root, the built one unless told) and the browser. A page
// runs without the service worker unless asked (serviceWorkers: 'allow'), so
// that what it fetches comes from the server, as each test arranges it.
export async function openBrowser(root = SITE) {
  const site = await serve(root);
  const browser = await chromium.launch({ executablePath: CHROMIUM, timeout: 30000 });
  return {
    site,
    browser,
    async newPage(viewport = { width: 1280, height: 1000 }, { serviceWorkers = 'block' } = {}) {
      const context = await browser.newContext({ viewport, acceptDownloads: true, serviceWorkers });
      const page = await context.newPage();
      const errors = [];
      page.on('pageerror', (error) => errors.push(error.message));
      page.on('requestfailed', (r) => errors.push(`${r.url()}: ${r.failure()?.errorText}`));
      page.on('response', (r) => {
        if (r.status() >= 400) errors.push(`${r.url()}: HTTP ${r.status()}`);
      });
      page.errors = errors;
      await page.goto(site.url);
      await page.waitForFunction(() => document.documentElement.dataset.state !== 'loading');
      const state = await page.evaluate(() => document.documentElement.dataset.state);
      if (state !== 'ready')
        throw new Error(`page ${state}: ${await page.textContent('#load-state')}`);
      return page;
    },
    async close() {
      await browser.close();
      await site.close();
    },
  };
}

// Does action and waits for the run it starts (the status's run count), and
// for any run still waiting behind it, so that the page shows the text's run.
export async function afterRun(page, action) {
  const before = Number(await page.getAttribute('#status', 'data-run'));
  await action();
  await page.waitForFunction(
    (n) => {
      const status = document.getElementById('status');
      return Number(status.dataset.run) > n && status.dataset.pending === '0';
    },
    before,
    { timeout: 10000 },
  );
}

// Does action, which changes the input of a check without a run (the
// vectors, the name, the dump), and waits until the page shows the change
// (the status's count of such changes), and for anything still waiting
// behind it.
export async function afterCheck(page, action) {
  const before = Number(await page.getAttribute('#status', 'data-checked'));
  await action();
  await page.waitForFunction(
    (n) => {
      const status = document.getElementById('status');
      return Number(status.dataset.checked) > n && status.dataset.pending === '0';
    },
    before,
    { timeout: 10000 },
  );
}

// Chooses the example; if the page asks before replacing edited work, the
// answer is to replace it.
export async function loadExample(page, name) {
  await afterRun(page, async () => {
    await page.selectOption('#example', name);
    if (await page.isVisible('#confirm-replace')) await page.click('#replace-text');
  });
  await page.waitForFunction(
    (n) => document.getElementById('name').value === n,
    name.toUpperCase(),
  );
}

// Chooses the type of a command-line argument ('' for the file's own).
export async function chooseType(page, argument) {
  const value = argument
    ? await page.$eval(`#type option[data-argument="${argument}"]`, (o) => o.value)
    : '0';
  if ((await page.inputValue('#type')) === value) return;
  await afterRun(page, () => page.selectOption('#type', value));
}

export async function setText(page, text) {
  await afterRun(page, () => page.fill('#equations', text));
}

// Types the vectors into their box, and the name into its field.
export async function setVectors(page, text) {
  await afterCheck(page, () => page.fill('#vector-input', text));
}
export async function setName(page, name) {
  await afterCheck(page, () => page.fill('#name', name));
}

// The bytes of the file a download button gives, and its suggested name.
export async function download(page, selector) {
  const [file] = await Promise.all([page.waitForEvent('download'), page.click(selector)]);
  const path = await file.path();
  return { name: file.suggestedFilename(), bytes: readFileSync(path) };
}

// The page's run of what is in the editor, next to the tool's run of the same
// text with the same type argument.
export async function comparePageWithTool(page, text, argument, name) {
  const tool = runCli(text, argument, name.toLowerCase());
  assert.equal(await page.textContent('#listing'), tool.stdout, 'listing (standard output)');
  assert.equal(
    await page.textContent('#messages'),
    tool.stderr.replaceAll('\x17', MARKER_SHOWN),
    'messages (standard error)',
  );
  assert.equal(await page.getAttribute('#status', 'data-exit'), String(tool.status), 'exit status');
  return tool;
}

// Drops the file (name, bytes) on the element, as a file dragged from the desktop.
export async function dropFile(page, selector, name, bytes) {
  const transfer = await page.evaluateHandle(
    ({ fileName, content }) => {
      const data = new DataTransfer();
      data.items.add(new File([new Uint8Array(content)], fileName));
      return data;
    },
    { fileName: name, content: [...bytes] },
  );
  await page.dispatchEvent(selector, 'dragover', { dataTransfer: transfer });
  await page.dispatchEvent(selector, 'drop', { dataTransfer: transfer });
}

// Waits until the pane shows text and nothing is still to come.
export const waitForPane = (page, selector, text) =>
  page.waitForFunction(
    ([s, t]) =>
      document.querySelector(s).textContent.includes(t) &&
      document.getElementById('status').dataset.pending === '0',
    [selector, text],
  );

// Puts text into a text field at once, as a paste does: one input event.
export async function paste(page, selector, text) {
  await page.$eval(
    selector,
    (field, value) => {
      field.value = value;
      field.dispatchEvent(new Event('input', { bubbles: true }));
    },
    text,
  );
}

// The worst-case file and its vectors over the whole chip, made by
// build/bench/make_worst_case; null without it.
export function worstCase() {
  if (!existsSync(MAKE_WORST_CASE)) return null;
  const dir = mkdtempSync(join(tmpdir(), 'tavilorn-worst-'));
  try {
    const made = spawnSync(MAKE_WORST_CASE, [dir], { timeout: 20000 });
    if (made.status !== 0) throw new Error(`make_worst_case: ${made.stderr}`);
    return {
      text: readFileSync(join(dir, 'WORST.EQU'), 'latin1'),
      vectors: readFileSync(join(dir, 'WHOLE.VEC'), 'latin1'),
    };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// The worst-case file made for a part by build/bench/make_chip_cases (file
// W080 for the 27C080); null without it.
export function chipWorstCase(file) {
  if (!existsSync(MAKE_CHIP_CASES)) return null;
  const dir = mkdtempSync(join(tmpdir(), 'tavilorn-chips-'));
  try {
    const made = spawnSync(MAKE_CHIP_CASES, [dir], { timeout: 20000 });
    if (made.status !== 0) throw new Error(`make_chip_cases: ${made.stderr}`);
    return readFileSync(join(dir, `${file}.EQU`), 'latin1');
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// A check's pane against the tool run with the check's option: the pane shows
// what the option adds to the plain run's output (plain), stream by stream,
// and the option's exit status.
export async function comparePaneWithTool(page, selector, plain, tool) {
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
