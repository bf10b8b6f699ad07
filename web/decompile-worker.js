// Decompiling a dump in a worker, with a module instance of its own:
// the decompile allocates and may take long, so the page stays responsive,
// can end it (Cancel terminates the worker), and loses nothing when it
// fails: an instance that runs out of memory aborts, and only this worker
// goes with it. The page starts it ahead of need, its scripts loaded and
// no instance made: it says { ready } once its scripts are in. Then one
// message in, { wasm (the compiled module), dump, name, type, dontCare }; one message
// out, what core.decompile() gives, with its time in ms, or { failed: reason }.
import { loadCore } from './core.js';

self.postMessage({ ready: true });

self.addEventListener('message', async ({ data }) => {
  try {
    const instance = await loadCore(data.wasm);
    const started = performance.now();
    const result = instance.decompile(data.dump, data.name, data.type, data.dontCare);
    self.postMessage({ ...result, ms: performance.now() - started });
  } catch (error) {
    self.postMessage({ failed: String(error?.message ?? error) });
  }
});
