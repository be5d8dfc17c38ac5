// The page that runs the editors: it opens a font (the file picker, a file
// dropped on the page, or a sample, also by ?font=half or ?font=wide), starts
// slimglyf or wideglyf by the font's code type on the font put into that
// program's memory file system, shows the program's console lines, and hands
// every save over to the user: written back into the opened file where the
// browser lets a page do so (the original first kept as the backup the
// editors make), else as a download, with the untouched original always to
// be had as well. Each run is a fresh instance of the program's module.
'use strict';

(function () {
  const Samples = {half: 'half8x16.fnt', wide: 'wide16.fnt'};
  const Factories = {slimglyf: 'Slimglyf', wideglyf: 'Wideglyf'};
  // The folder of the memory file system the font is edited in; the program
  // runs there, so its screen names the font as the user knows it.
  const Folder = '/fonts';

  const canvas = document.getElementById('screen');
  const stage = document.getElementById('stage');
  const statusLine = document.getElementById('status');
  const consoleLines = document.getElementById('console');
  const files = document.getElementById('files');
  const picker = document.getElementById('picker');

  let run = null;  // the run on the page: its module, font and save state
  let runs = 0;
  const loading = {};  // each program's load (loadFactory)

  // A sample the address asks for is fetched, with its program, before the
  // rest of the page is set up, which its fetches do not need.
  const asked = new URLSearchParams(location.search).get('font');
  if (asked) openSample(asked);

  function say(text) { statusLine.textContent = text; }

  function printLine(text) {
    consoleLines.textContent += text + '\n';
    consoleLines.scrollTop = consoleLines.scrollHeight;
  }

  // --- the screen at the zoom chosen, letterboxed --------------------------------

  // The zoom the user chose, remembered by the browser for the next visit: a
  // number of CSS pixels a screen pixel takes, or "fit".
  const zoomChoice = document.getElementById('zoom');
  const ZoomKey = 'glyfZoom';
  const Zooms = Array.from(zoomChoice.options, function (o) { return o.value; });
  function storedZoom() {
    try {
      const stored = window.localStorage.getItem(ZoomKey);
      return Zooms.includes(stored) ? stored : 'fit';
    } catch (e) {
      return 'fit';  // storage refused: the default, every visit
    }
  }
  zoomChoice.value = storedZoom();

  // "fit": the largest whole number of the display's own pixels a screen
  // pixel can take, so that every screen pixel is a solid square at any pixel
  // density. Either way the screen's corner is on a display pixel, and a
  // screen larger than the stage scrolls.
  function fitScreen() {
    const ratio = window.devicePixelRatio || 1;
    const width = stage.clientWidth * ratio, height = stage.clientHeight * ratio;
    const zoom = zoomChoice.value;
    const scale = zoom === 'fit' ? Math.max(1, Math.floor(Math.min(width / 640, height / 480))) : Number(zoom) * ratio;
    const at = stage.getBoundingClientRect();
    const left = Math.round(at.left * ratio + Math.max(0, width - 640 * scale) / 2) / ratio - at.left;
    const top = Math.round(at.top * ratio + Math.max(0, height - 480 * scale) / 2) / ratio - at.top;
    canvas.style.width = (640 * scale / ratio) + 'px';
    canvas.style.height = (480 * scale / ratio) + 'px';
    canvas.style.left = left + 'px';
    canvas.style.top = top + 'px';
  }
  new ResizeObserver(fitScreen).observe(stage);
  window.addEventListener('resize', fitScreen);
  zoomChoice.addEventListener('change', function () {
    try {
      window.localStorage.setItem(ZoomKey, zoomChoice.value);
    } catch (e) { /* not remembered: this visit keeps it all the same */ }
    fitScreen();
    // The keys are the editor's again.
    zoomChoice.blur();
  });

  // --- handing bytes to the user ------------------------------------------------

  const links = {};
  let writeBackButton = null;  // the step of a write-back that waits for the user
  const blobOf = (bytes) => new Blob([bytes], {type: 'application/octet-stream'});
  // A link in the bar that downloads bytes (or a file as it is) under a name;
  // one per role.
  function offer(role, label, name, bytes) {
    if (links[role]) {
      URL.revokeObjectURL(links[role].href);
      links[role].remove();
    }
    const a = document.createElement('a');
    a.href = URL.createObjectURL(bytes instanceof Blob ? bytes : blobOf(bytes));
    a.download = name;
    a.textContent = label;
    a.id = 'download-' + role;
    files.appendChild(a);
    links[role] = a;
    return a;
  }

  // The untouched original, under the name the editors keep it by, from the
  // bytes the page read (the opened file may be written since, by the page's
  // own write-back or another program). Its link, a copy of the bytes handed
  // to the browser, takes a few milliseconds that the first frame does not
  // wait for: it is made in the first idle moment after the first frame, or
  // when the run ends or cannot start, or at the first save, whichever comes
  // first.
  function offerOriginal(current) {
    if (current.originalOffered || current !== run) return;
    current.originalOffered = true;
    const name = backupNameFor(current.name);
    offer('original', 'download the original (' + name + ')', name, current.original);
  }

  function clearOffers() {
    for (const role of Object.keys(links)) {
      URL.revokeObjectURL(links[role].href);
      links[role].remove();
      delete links[role];
    }
    if (writeBackButton) writeBackButton.remove();
    writeBackButton = null;
  }

  function reasonOf(e) { return (e && (e.message || e.name)) || String(e); }

  // The name the editors give a font's backup: its extension, if the name has
  // one, replaced by ".bak".
  function backupNameFor(name) {
    for (let i = name.length - 1; i >= 0 && name[i] !== '\\' && name[i] !== '/'; i--)
      if (name[i] === '.') return name.slice(0, i) + '.bak';
    return name + '.bak';
  }

  // --- writing back into the opened file ---------------------------------------

  // The browser lets a page ask for leave to write, or show a save picker,
  // only for a few seconds after the user clicked or typed. Once that moment
  // has passed, a button in the bar takes the step when the user clicks it.
  function whenUserActs(current, step) {
    if (!navigator.userActivation || navigator.userActivation.isActive) return Promise.resolve();
    return new Promise(function (resolve) {
      const button = document.createElement('button');
      button.type = 'button';
      button.id = 'write-back';
      button.textContent = 'Write back into ' + current.name;
      button.addEventListener('click', function () {
        button.remove();
        if (writeBackButton === button) writeBackButton = null;
        resolve();
      });
      if (writeBackButton) writeBackButton.remove();
      writeBackButton = button;
      files.appendChild(button);
      say(current.program + ': saved in the page; to ' + step + ', click "Write back into ' + current.name + '".');
    });
  }

  // A step the browser takes only just after the user acted. The moment can
  // lapse between the check and the step on a loaded machine, and the browser
  // then refuses the step: the button asks for a click, and the step is
  // taken again, rather than the write-back given up for the run.
  async function asTheUser(current, step, act) {
    await whenUserActs(current, step);
    try {
      return await act();
    } catch (e) {
      const lapsed = e && e.name === 'SecurityError' && navigator.userActivation && !navigator.userActivation.isActive;
      if (!lapsed) throw e;
      await whenUserActs(current, step);
      return act();
    }
  }

  async function mayWrite(current, handle, step) {
    const mode = {mode: 'readwrite'};
    if (!handle.queryPermission || (await handle.queryPermission(mode)) === 'granted') return;
    const answer = await asTheUser(current, step, function () { return handle.requestPermission(mode); });
    if (answer !== 'granted') throw new Error('no leave to write ' + handle.name);
  }

  // The opened file is overwritten only while it is the file that was read:
  // a change made on disk since would be lost without a word.
  async function checkUnchanged(current) {
    const file = await current.handle.getFile();
    if (file.lastModified !== current.stamp.lastModified || file.size !== current.stamp.size)
      throw new Error('font changed on disk');
  }

  async function writeInto(handle, bytes) {
    const writable = await handle.createWritable();
    await writable.write(bytes);
    await writable.close();
  }

  async function writeBack(current, bytes) {
    // Leave to write is asked first, while the click that saved still counts
    // as the user's: the backup's picker may be open for longer than that.
    await mayWrite(current, current.handle, 'write the font back');
    await checkUnchanged(current);
    // The opened file is replaced only once its original is kept.
    if (current.backupName && !current.backupHandle) {
      const backup = await asTheUser(current, 'choose where the original is kept', function () {
        return window.showSaveFilePicker({suggestedName: current.backupName, startIn: current.handle});
      });
      if (backup.isSameEntry && (await backup.isSameEntry(current.handle))) {
        // The browser empties the file a save picker is answered with: the
        // font, checked unchanged just before, gets its own bytes back.
        await writeInto(backup, current.original);
        throw new Error('the original cannot be kept in the font itself');
      }
      await mayWrite(current, backup, 'keep the original');
      await writeInto(backup, current.original);
      current.backupHandle = backup;
      await checkUnchanged(current);
    }
    await writeInto(current.handle, bytes);
    const file = await current.handle.getFile();
    current.stamp = {lastModified: file.lastModified, size: file.size};
  }

  // The editor has saved: the font in the memory file system is the new one.
  // Its bytes are taken now, and handed over after those of any save before.
  function handOver(current) {
    const bytes = current.module.FS.readFile(current.name);
    offerOriginal(current);
    current.saves++;
    current.handingOver++;
    current.handing = current.handing.then(function () { return handBytesOver(current, bytes); })
      .finally(function () { current.handingOver--; });
  }

  async function handBytesOver(current, bytes) {
    if (current.handle) {
      try {
        await writeBack(current, bytes);
        say(current.program + ': saved into ' + current.name +
            (current.backupHandle ? ', the original kept as ' + current.backupHandle.name : '') + '.');
        return;
      } catch (e) {
        // Without a backup, without leave to write, or over a file changed
        // since, the file stays as it is, and so for the rest of the run.
        current.handle = null;
        say(current.program + ': ' + current.name + ' was not written back (' + reasonOf(e) +
            '): download the saved font instead.');
      }
    } else {
      say(current.program + ': saved; the new ' + current.name + ' is downloaded.');
    }
    offer('saved', 'download the saved ' + current.name, current.name, bytes);
    links.saved.click();
  }

  // --- a run of a program -----------------------------------------------------------

  // A program's code, compiled once for every run of it: fetched and
  // compiled as it arrives, while its script loads. A server that does not
  // give .wasm its type stops the compile as it arrives; the bytes are then
  // compiled once they are all there.
  function compileProgram(program) {
    const url = program + '.wasm';
    return fetch(url, {credentials: 'same-origin'}).then(function (response) {
      if (!response.ok) throw new Error('cannot load ' + url + ' (' + response.status + ')');
      if (!WebAssembly.compileStreaming) return response.arrayBuffer().then(WebAssembly.compile);
      const held = response.clone();
      return WebAssembly.compileStreaming(response).catch(function (e) {
        console.warn(url + ': compiling as it arrives failed (' + reasonOf(e) + '); falling back to compiling its bytes');
        return held.arrayBuffer().then(WebAssembly.compile);
      });
    });
  }

  // The program's module factory and its compiled code.
  function loadFactory(program) {
    if (!loading[program]) {
      const script = new Promise(function (resolve, reject) {
        const element = document.createElement('script');
        element.src = program + '.js';
        element.onload = function () { resolve(window[Factories[program]]); };
        element.onerror = function () {
          element.remove();
          reject(new Error('cannot load ' + program + '.js'));
        };
        document.head.appendChild(element);
      });
      loading[program] = Promise.all([script, compileProgram(program)]).then(function (both) {
        return {factory: both[0], code: both[1]};
      }, function (e) {
        // A failed load is not kept: the next font of its kind tries again.
        delete loading[program];
        throw e;
      });
    }
    return loading[program];
  }

  // A fresh instance of the program: its module, on the code compiled once.
  function startModule(loaded, options) {
    let failed;
    const failure = new Promise(function (resolve, reject) { failed = reject; });
    options.instantiateWasm = function (imports, receive) {
      WebAssembly.instantiate(loaded.code, imports).then(function (instance) { receive(instance, loaded.code); }, failed);
      return {};
    };
    return Promise.race([loaded.factory(options), failure]);
  }

  function onTitle(current, title) {
    if (current !== run) return;
    document.title = title;
    // The mark stands after the font's name, before the hint at the end.
    const marked = / \* \(F1: keys\)$/.test(title);
    // The mark goes only when a save has written the font.
    if (current.marked && !marked) handOver(current);
    current.marked = marked;
  }

  // Leaves the run on the page to itself: its module stops taking events.
  function dropRun() {
    if (run && run.module && run.module.glyfDevices) run.module.glyfDevices.detach();
    run = null;
  }

  function lineOf(current, text, elsewhere) {
    if (current.started && current === run) printLine(text);
    else elsewhere.call(console, text);
  }

  // Code type 1 is a 2-byte-code font; slimglyf tells what else is not its own.
  function programFor(bytes) { return bytes.length > 16 && bytes[16] === 1 ? 'wideglyf' : 'slimglyf'; }

  // Changes not yet saved, or saves not yet handed over.
  function unsaved(current) { return current !== null && (current.marked || current.handingOver > 0); }

  // A font to edit: NAME and its BYTES; HANDLE and STAMP (its time and size)
  // where it can be written back into; SAMPLE the sample it is, if one;
  // OPENED the moment the user opened it.
  async function startFont(name, bytes, handle, stamp, sample, opened) {
    if (unsaved(run) && !window.confirm('Discard the unsaved changes to ' + run.name + '?')) return;
    dropRun();
    clearOffers();
    // The address opens what is on the page: a sample's link, or the bare page.
    history.replaceState(null, '', sample ? '?font=' + sample : location.pathname);
    name = (name || 'font.fnt').replace(/[\/\0]/g, '_');
    const program = programFor(bytes);
    // A font named as its own backup would be would have none; any other is
    // not overwritten until its original is kept.
    const backupName = backupNameFor(name) !== name ? backupNameFor(name) : null;
    const current = {
      program, name, handle, stamp, original: bytes, marked: false, saves: 0, handing: Promise.resolve(),
      handingOver: 0, module: null, number: ++runs, started: false,
      status: null, backupName, backupHandle: null, frames: 0, firstFrame: null, opened, originalOffered: false,
    };
    run = current;
    // Nothing of the font before stays on the stage, dimmed or not.
    canvas.hidden = true;
    document.body.classList.remove('ended');
    consoleLines.textContent = '';
    say(program + ': opening ' + name + '…');
    let module;
    try {
      module = await startModule(await loadFactory(program), {
        canvas, glyfStage: stage,
        // Until the program runs, the lines are the loader's own (how the
        // module was compiled): they go to the browser's console.
        print: function (text) { lineOf(current, text, console.log); },
        printErr: function (text) { lineOf(current, text, console.warn); },
        glyfOnTitle: function (title) { onTitle(current, title); },
        glyfOnFrame: function (n) {
          current.frames = n;
          if (current.firstFrame === null) {
            current.firstFrame = performance.now();
            canvas.hidden = false;
            fitScreen();
            (window.requestIdleCallback || setTimeout)(function () { offerOriginal(current); });
          }
        },
      });
    } catch (e) {
      offerOriginal(current);
      say(program + ' could not be loaded: ' + (e.message || e));
      return;
    }
    if (current !== run) return;
    current.module = module;
    module.FS.mkdir(Folder);
    module.FS.chdir(Folder);
    // The font in the program's file system is the very bytes kept as the
    // original, not a copy (the system layer keeps them unwritten).
    module.glyfPutFile(name, bytes);
    say(program + ': editing ' + name + (handle ? '' : ' (saves are downloaded)') + '.');
    if (document.activeElement && document.activeElement.blur) document.activeElement.blur();
    current.started = true;
    const status = await module.ccall('GlyfRun', 'number', ['string'], [name], {async: true});
    if (current !== run) return;
    offerOriginal(current);
    current.status = status;
    current.marked = false;
    document.body.classList.add('ended');
    document.title = 'slimglyf and wideglyf: bitmap font editors';
    say(current.frames > 0 ? program + ' has ended. Open another font to go on.'
      : program + ' did not open ' + name + '. Open another font.');
  }

  // --- where fonts come from -----------------------------------------------------------

  async function openFile(file, handle) {
    const opened = performance.now();
    let bytes;
    try {
      const whole = file.arrayBuffer();
      whole.catch(function () { /* said below */ });
      // The program the font's code type asks for loads while the rest is read.
      loadFactory(programFor(new Uint8Array(await file.slice(0, 17).arrayBuffer()))).catch(function () {});
      bytes = new Uint8Array(await whole);
    } catch (e) {
      say(file.name + ' could not be read (' + reasonOf(e) + ').');
      return;
    }
    await startFont(file.name, bytes, handle || null, {lastModified: file.lastModified, size: file.size}, null, opened);
  }

  async function openSample(which) {
    const opened = performance.now();
    const name = Samples[which];
    if (!name) return;
    // The program the sample needs loads while the sample does.
    loadFactory(which === 'wide' ? 'wideglyf' : 'slimglyf').catch(function () {});
    let bytes;
    try {
      const response = await fetch('fonts/' + name);
      if (!response.ok) throw new Error(response.status + ' ' + response.statusText);
      bytes = new Uint8Array(await response.arrayBuffer());
    } catch (e) {
      say('the sample ' + name + ' could not be loaded (' + reasonOf(e) + ').');
      return;
    }
    await startFont(name, bytes, null, null, which, opened);
  }

  document.getElementById('open').addEventListener('click', async function () {
    if (!window.showOpenFilePicker) {
      picker.click();
      return;
    }
    let handle;
    try {
      [handle] = await window.showOpenFilePicker();
    } catch (e) {
      return;  // the user closed the picker
    }
    let file;
    try {
      file = await handle.getFile();
    } catch (e) {
      say(handle.name + ' could not be read (' + reasonOf(e) + ').');
      return;
    }
    await openFile(file, handle);
  });
  picker.addEventListener('change', function () {
    if (picker.files.length > 0) openFile(picker.files[0], null);
    picker.value = '';
  });

  for (const link of document.querySelectorAll('a[data-font]')) {
    link.addEventListener('click', function (event) {
      event.preventDefault();
      openSample(link.dataset.font);
    });
  }

  document.addEventListener('dragover', function (event) {
    event.preventDefault();
    document.body.classList.add('dropping');
  });
  document.addEventListener('dragleave', function (event) {
    if (event.target === document.documentElement || !event.relatedTarget) document.body.classList.remove('dropping');
  });
  document.addEventListener('drop', function (event) {
    event.preventDefault();
    document.body.classList.remove('dropping');
    const item = event.dataTransfer.items && event.dataTransfer.items[0];
    const file = event.dataTransfer.files[0];
    if (!file) return;
    // Where the browser gives the dropped file's handle, saves go back into it.
    const handle = item && item.getAsFileSystemHandle ? item.getAsFileSystemHandle() : null;
    Promise.resolve(handle).then(function (h) { return h && h.kind === 'file' ? h : null; }, function () { return null; })
      .then(function (h) { openFile(file, h); });
  });

  window.addEventListener('beforeunload', function (event) {
    if (unsaved(run)) {
      event.preventDefault();
      event.returnValue = '';
    }
  });

  // What tests and benchmarks look at.
  window.glyfPage = {
    get run() {
      return run && {
        program: run.program, name: run.name, status: run.status, frames: run.frames, firstFrame: run.firstFrame,
        opened: run.opened, unsaved: run.marked, handingOver: run.handingOver, saves: run.saves, number: run.number,
      };
    },
    readFile(name) { return run && run.module ? Array.from(run.module.FS.readFile(name)) : null; },
    listFolder() { return run && run.module ? run.module.FS.readdir(Folder) : null; },
  };
})();
