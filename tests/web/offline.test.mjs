// The page reopened offline from its service worker's cache, which holds
// every file of the site under the build's hash; and a new build, whose
// worker fills a cache of its own, leaves a tab of the old build on the old
// files and replaces the old cache once no such tab is open. The site served
// is a copy of the built one, so that a test can make a new build of it.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { ROOT, SITE, comparePageWithTool, dropFile, openBrowser, setText } from './support.mjs';

let site = null;
let dir = null;
before(async () => {
  dir = mkdtempSync(join(tmpdir(), 'tavilorn-site-'));
  cpSync(SITE, dir, { recursive: true });
  site = await openBrowser(dir);
});
after(async () => {
  await site?.close();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

const WITH_WORKER = { serviceWorkers: 'allow' };

// The cache the site's service worker names, and the build's other files.
const cacheName = () =>
  /const CACHE = '([^']+)'/.exec(readFileSync(join(dir, 'service-worker.js'), 'utf8'))[1];
const siteFiles = () => readdirSync(dir).filter((name) => name !== 'service-worker.js');

// A new build of the site: index.html marked, the worker written again as the
// build writes it.
function rebuild(mark) {
  const index = join(dir, 'index.html');
  writeFileSync(
    index,
    readFileSync(index, 'utf8').replace('</body>', `<p id="build-mark">${mark}</p></body>`),
  );
  const run = spawnSync('cmake', [
    `-DSITE=${dir}`,
    `-DTEMPLATE=${join(ROOT, 'web/service-worker.js')}`,
    '-P',
    join(ROOT, 'cmake/service-worker.cmake'),
  ]);
  assert.equal(run.status, 0, run.stderr.toString());
}

// Waits until the service worker controls the page (ready, then its claim)
// and gives the names of the caches.
const controlled = (page) =>
  page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    if (!navigator.serviceWorker.controller) {
      await new Promise((ok) =>
        navigator.serviceWorker.addEventListener('controllerchange', ok, { once: true }),
      );
    }
    return caches.keys();
  });

// Waits until the page is loaded again and ready.
async function pageReady(page) {
  await page.waitForFunction(() => document.documentElement.dataset.state !== 'loading');
  assert.equal(await page.evaluate(() => document.documentElement.dataset.state), 'ready');
}

// Decompiles the seven-segment decoder's dump with the worker started before
// and gives the verdict's kind.
async function decompileSevenseg(page) {
  await page.waitForSelector('#decompile-pane[data-worker="ready"]');
  const ended = Number((await page.getAttribute('#decompile-pane', 'data-ended')) ?? 0);
  const hex = readFileSync(join(ROOT, 'examples', 'sevenseg.hex'));
  await dropFile(page, '#decompile-drop', 'sevenseg.hex', hex);
  await page.waitForFunction(
    (n) => Number(document.getElementById('decompile-pane').dataset.ended ?? 0) > n,
    ended,
    { timeout: 60000 },
  );
  return page.getAttribute('#decompile-verdict', 'data-verdict');
}

const markShown = (page) => page.evaluate(() => document.getElementById('build-mark')?.textContent);

describe('offline', () => {
  test('reloaded offline, the page comes from its cache and runs a text and decompiles', async () => {
    const page = await site.newPage(undefined, WITH_WORKER);
    assert.deepEqual(await controlled(page), [cacheName()]);
    const kept = await page.evaluate(async (name) => {
      const requests = await (await caches.open(name)).keys();
      return requests.map((r) => new URL(r.url).pathname.slice(1)).sort();
    }, cacheName());
    assert.deepEqual(kept, ['', ...siteFiles()].sort());

    await page.context().setOffline(true);
    await page.reload();
    await pageReady(page);
    const text = 'O0 = A0 & !A1;\nO1 = A2 # A3;\n';
    await setText(page, text);
    await comparePageWithTool(page, text, '', (await page.inputValue('#name')).toLowerCase());
    // The first decompile's worker was started with the page; the next one
    // is started offline, its scripts from the cache.
    assert.equal(await decompileSevenseg(page), 'proven');
    assert.equal(await decompileSevenseg(page), 'proven');
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });

  test("a new build's worker waits for the old build's tabs, then replaces the old cache", async () => {
    const page = await site.newPage(undefined, WITH_WORKER);
    const context = page.context();
    const old = cacheName();
    assert.deepEqual(await controlled(page), [old]);

    rebuild('new');
    const renamed = cacheName();
    assert.notEqual(renamed, old);
    const state = await page.evaluate(async () => {
      const registration = await navigator.serviceWorker.ready;
      await registration.update();
      const worker = registration.installing ?? registration.waiting;
      while (worker.state === 'installing') {
        await new Promise((ok) => worker.addEventListener('statechange', ok, { once: true }));
      }
      return worker.state;
    });
    assert.equal(state, 'installed');
    // The open tab still gets the old build's files.
    assert.deepEqual((await page.evaluate(() => caches.keys())).sort(), [old, renamed].sort());
    const index = await page.evaluate(() => fetch('index.html').then((r) => r.text()));
    assert.doesNotMatch(index, /build-mark/);
    await page.close();

    // With no tab of the old build open, a new tab is the new build's, and
    // only its cache is left; offline, it reopens from there.
    const next = await context.newPage();
    next.errors = [];
    await next.goto(site.site.url);
    await pageReady(next);
    assert.equal(await markShown(next), 'new');
    assert.deepEqual(await controlled(next), [renamed]);
    await context.setOffline(true);
    await next.reload();
    await pageReady(next);
    assert.equal(await markShown(next), 'new');
    await context.close();
  });
});
