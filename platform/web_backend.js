// The page's side of the web backend (web_backend.cpp): the listeners that
// hand the pointer and the keys to the program, the canvas it paints, and the
// waits that give the browser control. The page that runs a program hands it
// Module.canvas (640x480, the screen), Module.glyfStage (the element round
// the canvas, whose margin is the letterbox) and, if it wants the titles,
// Module.glyfOnTitle; Module.glyfOnFrame is told of each frame shown.
Module.glyfDevices = (function () {
  let attached = null;
  let waker = null;
  let image = null;
  let frames = 0;
  // A moment's yield, without the clamping of nested timeouts: a message to
  // ourselves. The channel lives while the page is attached, so that a
  // dropped module holds nothing the browser keeps alive.
  let channel = null;
  const moments = [];

  function wake() {
    if (waker) {
      const resolve = waker;
      waker = null;
      resolve();
    }
  }

  // The screen pixel under a page point, and whether the point is on the
  // canvas at all.
  function screenPoint(canvas, event) {
    const r = canvas.getBoundingClientRect();
    const fx = (event.clientX - r.left) / r.width;
    const fy = (event.clientY - r.top) / r.height;
    return {
      x: Math.floor(fx * 640),
      y: Math.floor(fy * 480),
      onScreen: fx >= 0 && fx < 1 && fy >= 0 && fy < 1,
    };
  }

  // Modifier bits as WebKeyDown takes them; Cmd on a Mac counts as Ctrl.
  function modifiers(event) {
    return (event.shiftKey ? 1 : 0) | (event.ctrlKey || event.metaKey ? 2 : 0) | (event.altKey ? 4 : 0) |
      (event.getModifierState && event.getModifierState('AltGraph') ? 8 : 0);
  }

  function attach() {
    const canvas = Module.canvas;
    if (!canvas || !canvas.getContext) return false;
    const stage = Module.glyfStage || canvas;
    const context = canvas.getContext('2d', {alpha: false});
    if (!context) return false;
    frames = 0;
    function pointer(event) {
      const p = screenPoint(canvas, event);
      // Buttons of the page's events: bit 0 left, bit 1 right, as the program takes them.
      Module._WebPointer(p.x, p.y, event.buttons & 3, p.onScreen ? 1 : 0);
      wake();
    }
    function down(event) {
      // A drag that leaves the stage still reports where it goes and when it ends.
      if (stage.setPointerCapture) {
        try { stage.setPointerCapture(event.pointerId); } catch (e) { /* not capturable: fine */ }
      }
      if (document.activeElement && document.activeElement !== document.body &&
          document.activeElement.blur) document.activeElement.blur();
      event.preventDefault();
      pointer(event);
    }
    function key(event) {
      if (event.isComposing) return;
      const t = event.target;
      if (t && (t.tagName === 'INPUT' || t.tagName === 'TEXTAREA' || t.tagName === 'SELECT')) return;
      stringToUTF8(event.key || '', Module._WebKeyName(), 64);
      stringToUTF8(event.code || '', Module._WebKeyPlace(), 64);
      if (Module._WebKeyDown(modifiers(event))) {
        event.preventDefault();
        wake();
      }
    }
    function noMenu(event) { event.preventDefault(); }
    // A canvas whose pixels the browser dropped (its context lost, as after a
    // GPU reset, then restored) is painted again whole from what the program
    // last showed, which the pixels the image views still hold.
    function restored() {
      if (!image) return;
      if (image.data.buffer !== HEAPU8.buffer) {
        const pixels = image.pixels;
        image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, 640 * 480 * 4), 640, 480);
        image.pixels = pixels;
      }
      context.putImageData(image, 0, 0);
    }
    // (Written without destructuring, which the compiler's JS optimizer of
    // this Emscripten cannot read.)
    const listeners = [
      {on: stage, type: 'pointerdown', fn: down}, {on: stage, type: 'pointermove', fn: pointer},
      {on: stage, type: 'pointerup', fn: pointer}, {on: stage, type: 'pointercancel', fn: pointer},
      {on: stage, type: 'contextmenu', fn: noMenu}, {on: window, type: 'keydown', fn: key},
      {on: canvas, type: 'contextrestored', fn: restored},
    ];
    for (const l of listeners) l.on.addEventListener(l.type, l.fn);
    channel = new MessageChannel();
    channel.port1.onmessage = function () {
      const resolve = moments.shift();
      if (resolve) resolve();
    };
    attached = {canvas, context, listeners};
    return true;
  }

  function detach() {
    if (!attached) return;
    for (const l of attached.listeners) l.on.removeEventListener(l.type, l.fn);
    channel.port1.close();
    channel = null;
    // A program still waiting for an event is left waiting: the page drops
    // it with its module when it starts another run.
    attached = null;
    image = null;
  }

  function present(pixels, first, last) {
    if (!attached) return;
    // The data is a view of the program's memory, which moves when it grows.
    if (!image || image.data.buffer !== HEAPU8.buffer || image.pixels !== pixels) {
      image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, 640 * 480 * 4), 640, 480);
      image.pixels = pixels;
    }
    attached.context.putImageData(image, 0, 0, 0, first, 640, last - first + 1);
    frames++;
    if (Module.glyfOnFrame) Module.glyfOnFrame(frames);
  }

  function title(text) {
    if (Module.glyfOnTitle) Module.glyfOnTitle(text);
    else document.title = text;
  }

  // The browser's clipboard. A text read is kept until the program copies it
  // into its memory; -1 for no text (none there, or the browser would not tell).
  let clipboardRead = '';
  function writeClipboard(text) {
    if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(text).catch(function () {});
  }
  async function readClipboard() {
    clipboardRead = '';
    if (!navigator.clipboard || !navigator.clipboard.readText) return -1;
    try {
      clipboardRead = await navigator.clipboard.readText();
    } catch (e) {
      return -1;
    }
    return lengthBytesUTF8(clipboardRead);
  }
  function copyClipboard(into, size) { stringToUTF8(clipboardRead, into, size); }

  function yieldToPage(untilAnEvent) {
    return new Promise(function (resolve) {
      if (!attached) {
        // The page has let this program go: it waits for good, costing nothing.
      } else if (untilAnEvent) {
        waker = resolve;
      } else {
        moments.push(resolve);
        channel.port2.postMessage(0);
      }
    });
  }

  return {attach, detach, present, title, yieldToPage, writeClipboard, readClipboard, copyClipboard};
})();
