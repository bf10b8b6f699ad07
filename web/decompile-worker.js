// Decompiling a dump in a worker, with a module instance of its own:
// the decompile allocates and may take long, so the page stays responsive,
// can end it (Cancel terminates the worker), and loses nothing when it
// fails: an instance that runs out of memory aborts, and only this worker
// goes with it. One message in, { dump, name, type }; one message out, what
// core.decompile() gives, with its time in ms, or { failed: reason }.
import { loadCore } from './core.js';

const core = loadCore();

self.addEventListener('message', async ({ data }) => {
  try {
    const instance = await core;
    const started = performance.now();
    const result = instance.decompile(data.dump, data.name, data.type);
    self.postMessage({ ...result, ms: performance.now() - started });
  } catch (error) {
    self.postMessage({ failed: String(error?.message ?? error) });
  }
});
