// The page's side of the game (platform/web/web_backend.cpp calls it):
// the canvas and its events (keys, mouse, touch, the bar's keys, the name
// field), the speaker, the files kept in localStorage, what the page says
// to the player, the close of the tab, the recording of the run and the
// replays the player opens, and window.tiefgrab, the hook the tests read.
var Page = {
  canvas: null,
  context: null,
  events: [],        // [kind, a, b], as web_backend.cpp's Event names them
  wakeUp: null,      // resumes the game's current wait
  wakesOnInput: false,
  closing: false,
  exited: false,
  exitCode: null,
  audio: null,
  moveAt: null,      // when a pointer move not yet shown arrived
  buttonsDown: 0,    // the buttons as the game was last told them
  buttonsAt: [0, 0], // and where
  moveDelays: [],    // pointer move to canvas, in ms (the benchmark reads them)
  // Event kinds, as web_backend.cpp's Event enum numbers them.
  KeyChar: 1, KeyExtended: 2, KeyText: 3, PointerMove: 4, PointerButtons: 5, CloseRequest: 6,
  StorePrefix: 'tiefgrab/',
  Files: ['KWB.DAT', 'KWB.Hai'],
  // Every run is recorded, to be saved once it has ended; a replay the
  // player opens comes with the page loaded anew.
  RecordingFile: '/tiefgrab.tgr',
  ReplayFile: '/replay.tgr',
  ReplayKey: 'tiefgrab/replay',
  replay: null,      // the replay to play (base64), taken at load
  lastError: '',     // the program's last line on standard error

  // Local time of day in milliseconds.
  dayMs: function () {
    var d = new Date();
    return ((d.getHours() * 60 + d.getMinutes()) * 60 + d.getSeconds()) * 1000 + d.getMilliseconds();
  },

  queue: function (kind, a, b) {
    Page.events.push([kind, a | 0, b | 0]);
    if (Page.wakeUp && (Page.wakesOnInput || kind === Page.CloseRequest)) Page.wakeUp();
  },

  nextEvent: function (a, b) {
    var e = Page.events.shift();
    if (!e) return 0;
    HEAP32[a >> 2] = e[1];
    HEAP32[b >> 2] = e[2];
    return e[0];
  },

  // Resolves after ms, or earlier when input arrives and wake is set, or
  // at once when the page closes. Timers count whole milliseconds (rounded
  // up, so a pass never comes early); a wait shorter than the browser's
  // smallest timer (a 1 ms blip) is made of message round trips.
  wait: function (ms, wake) {
    return new Promise(function (resolve) {
      var end = performance.now() + ms, timer = 0, channel = null;
      var done = function () {
        if (timer) clearTimeout(timer);
        if (channel) channel.port1.onmessage = null;
        timer = 0;
        channel = null;
        Page.wakeUp = null;
        resolve();
      };
      var step = function () {
        var left = end - performance.now();
        if (left <= 0 || Page.closing) return done();
        if (left >= 4) {
          channel = null;
          timer = setTimeout(step, Math.ceil(left));
        } else {
          if (!channel) {
            channel = new MessageChannel();
            channel.port1.onmessage = step;
          }
          channel.port2.postMessage(0);
        }
      };
      Page.wakeUp = done;
      Page.wakesOnInput = !!wake;
      if (Page.events.length && wake) return done();
      step();
    });
  },

  // A frame at the screen's own size (w x h) goes to a canvas of that size,
  // and its changed rectangles from there onto the shown canvas, enlarged
  // to a whole multiple without smoothing (the browser then scales that
  // canvas to its place on the page smoothly: sharp pixels at any size).
  native: {},        // the canvases at the screen's own size, by width
  put: function (pixels, w, h, rects, count) {
    var n = Page.native[w];
    if (!n) {
      n = Page.native[w] = { canvas: document.createElement('canvas'), image: null, at: 0, buffer: null };
      n.canvas.width = w;
      n.canvas.height = h;
      n.context = n.canvas.getContext('2d', { alpha: false });
    }
    if (!n.image || n.buffer !== HEAPU8.buffer || n.at !== pixels) {
      n.image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, w * h * 4), w, h);
      n.buffer = HEAPU8.buffer;
      n.at = pixels;
    }
    // One copy of the rectangles' bounds (a copy has a cost of its own:
    // the hourglass's stream changes a dozen rows at once), then each
    // rectangle enlarged.
    var sx = Page.canvas.width / w, sy = Page.canvas.height / h, x0 = w, y0 = h, x1 = 0, y1 = 0, i, r;
    for (i = 0; i < count; i++) {
      r = (rects >> 2) + 4 * i;
      x0 = Math.min(x0, HEAP32[r]);
      y0 = Math.min(y0, HEAP32[r + 1]);
      x1 = Math.max(x1, HEAP32[r] + HEAP32[r + 2]);
      y1 = Math.max(y1, HEAP32[r + 1] + HEAP32[r + 3]);
    }
    if (count > 0) n.context.putImageData(n.image, 0, 0, x0, y0, x1 - x0, y1 - y0);
    for (i = 0; i < count; i++) {
      r = (rects >> 2) + 4 * i;
      var x = HEAP32[r], y = HEAP32[r + 1], rw = HEAP32[r + 2], rh = HEAP32[r + 3];
      Page.context.drawImage(n.canvas, x, y, rw, rh, x * sx, y * sy, rw * sx, rh * sy);
    }
    if (Page.frames.length < 100000) Page.frames.push(performance.now());
    if (Page.moveAt !== null && count > 0) {
      if (Page.moveDelays.length < 10000) Page.moveDelays.push(performance.now() - Page.moveAt);
      Page.moveAt = null;
    }
  },

  // Screen units of a pointer event.
  screenPoint: function (e) {
    var r = Page.canvas.getBoundingClientRect();
    return [Math.floor((e.clientX - r.left) * 320 / (r.width || 1)),
            Math.floor((e.clientY - r.top) * 200 / (r.height || 1))];
  },

  // The speaker: a square wave with a ramp of about a millisecond at each
  // start and stop. The game's clock maps to the audio clock with a short
  // lead; a tone that would come too late (or the clocks drifted) sets the
  // mapping anew. The audio stops after two seconds of silence, and while
  // the tab is hidden (the game's clock goes on).
  Volume: 0.12,
  Lead: 0.012,
  startAudio: function () {
    if (Page.audio) return;
    var Ctx = window.AudioContext || window.webkitAudioContext;
    if (!Ctx) return;
    var ctx = new Ctx({ latencyHint: 'interactive' });
    var osc = ctx.createOscillator(), gain = ctx.createGain();
    osc.type = 'square';
    gain.gain.value = 0;
    osc.connect(gain);
    gain.connect(ctx.destination);
    osc.start();
    Page.audio = { ctx: ctx, osc: osc, gain: gain, offset: null, idle: 0, sounding: false };
    ctx.suspend();
  },

  // For the tests: the tones asked for (in Hz, 0: silence) and the frames
  // shown, each at the moment the game made it (performance.now()).
  tones: [],
  frames: [],
  tone: function (when, hz, requestedHz) {
    if (Page.tones.length < 100000) Page.tones.push([performance.now(), requestedHz]);
    var a = Page.audio;
    if (!a) return;  // before the first key or click the browser allows no sound
    if (a.idle) clearTimeout(a.idle);
    a.idle = 0;
    a.sounding = hz > 0;
    if (hz > 0 && a.ctx.state !== 'running' && !document.hidden) a.ctx.resume();
    var now = a.ctx.currentTime, t = a.offset === null ? -1 : when - a.offset;
    if (t < now + 0.002 || t > now + 0.25) {
      a.offset = when - (now + Page.Lead);
      t = now + Page.Lead;
    }
    if (hz > 0) {
      a.osc.frequency.setValueAtTime(Math.min(hz, a.ctx.sampleRate / 2), t);
      a.gain.gain.setTargetAtTime(Page.Volume, t, 0.00025);
    } else {
      a.gain.gain.setTargetAtTime(0, t, 0.00025);
      a.idle = setTimeout(function () {
        a.idle = 0;
        a.offset = null;
        a.ctx.suspend();
      }, 2000);
    }
  },

  visibilityChange: function () {
    var a = Page.audio;
    if (!a || Page.exited) return;
    if (document.hidden) a.ctx.suspend();
    else if (a.sounding) a.ctx.resume();
  },

  toBase64: function (bytes) {
    var s = '';
    for (var i = 0; i < bytes.length; i++) s += String.fromCharCode(bytes[i]);
    return btoa(s);
  },

  // What the page says to the player beside the game (the bar's notice).
  Says: {
    NoStorage: 'Dieser Browser lässt die Seite nichts speichern: Einstellungen und Highscores gehen beim ' +
               'Schließen verloren.',
    StorageFull: 'Der Speicher des Browsers für diese Seite ist voll: Einstellungen und Highscores werden ' +
                 'nicht gespeichert.',
    NotKept: 'Der Speicher des Browsers für diese Seite ist voll: %s wurde nicht gespeichert.',
    Replaying: 'Eine Aufnahme läuft: eine Taste beendet sie.',
    ReplayTooLarge: 'Die Aufnahme ist zu groß für diesen Browser.',
    NoRecording: 'Es gibt keine Aufnahme.'
  },
  notice: function (text) {
    document.getElementById('notice').textContent = text;
  },
  storageFailed: function (e, name) {
    if (e && e.name === 'QuotaExceededError') Page.notice(name ? Page.Says.NotKept.replace('%s', name) : Page.Says.StorageFull);
    else Page.notice(Page.Says.NoStorage);
  },

  // A file the game replaced, kept at once: a closing tab has no time
  // left for anything asynchronous. What was kept before stays when the
  // browser refuses the new one.
  store: function (name, data, size) {
    var n = UTF8ToString(name);
    try {
      localStorage.setItem(Page.StorePrefix + n, Page.toBase64(HEAPU8.subarray(data, data + size)));
    } catch (e) {
      Page.storageFailed(e, n);
    }
  },

  // The files kept from an earlier visit, into the game's folder; a browser
  // that keeps nothing for the page (or has no room left) is named at once.
  restoreFiles: function () {
    try {
      var probe = Page.StorePrefix + 'probe';
      localStorage.setItem(probe, '');
      localStorage.removeItem(probe);
    } catch (e) {
      Page.storageFailed(e, null);
    }
    Page.Files.forEach(function (n) {
      var b64 = null;
      try {
        b64 = localStorage.getItem(Page.StorePrefix + n);
      } catch (e) {}
      if (b64 === null) return;
      try {
        var s = atob(b64), bytes = new Uint8Array(s.length);
        for (var i = 0; i < s.length; i++) bytes[i] = s.charCodeAt(i);
        FS.writeFile(n, bytes);
      } catch (e) {
        console.warn('tiefgrab: the kept ' + n + ' is damaged and was left out');
      }
    });
  },

  // One tab at a time keeps the files: a second tab of the game in the same
  // browser is told so, as a second copy in one folder is. The lock lasts as
  // long as the page that holds it.
  filesHeld: false,
  claimFiles: function () {
    if (Page.replay !== null) return;  // a replay touches no file
    if (!navigator.locks || !window.AbortController) return;
    addRunDependency('tiefgrab-files');
    // A page reloaded waits a moment for its old self to let go.
    var abort = new AbortController(), timer = setTimeout(function () { abort.abort(); }, 1500);
    navigator.locks.request('tiefgrab-files', { signal: abort.signal }, function () {
      clearTimeout(timer);
      removeRunDependency('tiefgrab-files');
      return new Promise(function () {});
    }).catch(function () {
      Page.filesHeld = true;
      removeRunDependency('tiefgrab-files');
    });
  },

  ended: function (code) {
    Page.exited = true;
    Page.exitCode = code;
    if (Page.audio) {
      clearTimeout(Page.audio.idle);  // a closed context is not suspended
      Page.audio.ctx.close();
    }
    var again = document.getElementById('again');
    if (again) again.hidden = false;
    if (Page.replay === null) document.getElementById('save').hidden = false;
    else Page.notice(code !== 0 ? Page.lastError : '');  // the replay's end
  },

  // The run's recording as a download.
  saveRecording: function () {
    var bytes;
    try {
      bytes = FS.readFile(Page.RecordingFile);
    } catch (e) {
      return Page.notice(Page.Says.NoRecording);
    }
    var d = new Date(), two = function (n) { return (n < 10 ? '0' : '') + n; };
    var a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    a.download = 'tiefgrab-' + d.getFullYear() + '-' + two(d.getMonth() + 1) + '-' + two(d.getDate()) + '-' +
                 two(d.getHours()) + two(d.getMinutes()) + '.tgr';
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(a.href); }, 10000);
  },

  // A replay file the player chose: the page loads anew to play it.
  openReplay: function (file) {
    if (!file) return;
    var reader = new FileReader();
    reader.onload = function () {
      try {
        sessionStorage.setItem(Page.ReplayKey, Page.toBase64(new Uint8Array(reader.result)));
      } catch (e) {
        return Page.notice(Page.Says.ReplayTooLarge);
      }
      location.reload();
    };
    reader.readAsArrayBuffer(file);
  },
  takeReplay: function () {
    try {
      Page.replay = sessionStorage.getItem(Page.ReplayKey);
      sessionStorage.removeItem(Page.ReplayKey);
    } catch (e) {
      Page.replay = null;
    }
  },
  writeReplay: function () {
    if (Page.replay === null) return;
    var s = atob(Page.replay), bytes = new Uint8Array(s.length);
    for (var i = 0; i < s.length; i++) bytes[i] = s.charCodeAt(i);
    FS.writeFile(Page.ReplayFile, bytes);
  },

  toggleFullscreen: function () {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (document.documentElement.requestFullscreen) document.documentElement.requestFullscreen();
    Page.focusInput();
  },

  // The screen's mode and what the game reads the keys for (as
  // web_backend.cpp tells them).
  graphics: false,
  use: 0,
  KeyUse: { Keys: 0, Line: 1, AnyKey: 2 },
  mode: function (graphics) {
    Page.graphics = !!graphics;
  },
  // A name is read: the text field takes it (a phone opens its keyboard
  // for it), starting with what the keys typed ahead made of it. A layer
  // key is taken: on a touch screen the field brings the keyboard too.
  keyUse: function (use, line) {
    var box = document.getElementById('entry'), f = Page.field;
    Page.use = use;
    Page.line = line;
    f.value = line;
    box.hidden = !(use === Page.KeyUse.Line || use === Page.KeyUse.AnyKey && Page.touched);
    document.getElementById('entry-label').textContent = use === Page.KeyUse.Line ? 'Name' : 'Taste';
    if (!box.hidden) f.focus();
    else if (document.activeElement === f) Page.canvas.focus();
    Page.showLayerKeys();
  },

  // The name being read, as the game has it. The field's text becomes
  // value: Backspaces back to where the two part, then the new characters;
  // the field keeps only what the game takes (its code page, 126 at most).
  line: '',
  field: null,
  setLine: function (value) {
    var kept = '';
    for (var ch of value) if (kept.length < 126 && Module._tiefgrab_cp437(ch.codePointAt(0))) kept += ch;
    var same = 0;
    while (same < Page.line.length && same < kept.length && Page.line[same] === kept[same]) same++;
    for (var i = Page.line.length; i > same; i--) Page.queue(Page.KeyChar, 8, 0);
    for (var j = same; j < kept.length; j++) Page.queue(Page.KeyText, kept.charCodeAt(j), 0);
    Page.line = kept;
    if (Page.field.value !== kept) Page.field.value = kept;
  },
  fieldInput: function (e) {
    if (e.isComposing) return;  // the text comes whole at the composition's end
    var f = Page.field;
    if (Page.use === Page.KeyUse.Line) return Page.setLine(f.value);
    for (var ch of f.value) Page.queue(Page.KeyText, ch.codePointAt(0), 0);
    f.value = '';
  },
  // Return, Escape and Backspace; the field follows what they do to a name.
  controlKey: function (code) {
    if (Page.use === Page.KeyUse.Line) {
      if (code === 8) return Page.setLine(Page.line.slice(0, -1));
      if (code === 27) Page.line = Page.field.value = '';
    }
    Page.queue(Page.KeyChar, code, 0);
  },

  // The player's layer keys as the game keeps them: pairs of a character and
  // '.', or 0 and a scan code.
  layerKeys: function () {
    var s = window.tiefgrab.state();
    return [s.KeyDeeper, s.KeyHigher];
  },
  // A function key is the browser's (F5 reloads), unless the player chose it
  // as a layer key or the game is taking whatever key comes next.
  gameTakes: function (scan) {
    if (Page.use === Page.KeyUse.AnyKey) return true;
    return Page.layerKeys().some(function (k) { return k[0] === 0 && k[1] === scan; });
  },

  // Keys as the BIOS delivers them: the game's control keys as codes, the
  // cursor and function keys as extended keys, the rest as characters. Tab
  // moves the focus, as on any page: the game never reads it.
  Codes: { Enter: 13, Escape: 27, Backspace: 8 },
  Extended: {
    F1: 59, F2: 60, F3: 61, F4: 62, F5: 63, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68,
    Home: 71, ArrowUp: 72, PageUp: 73, ArrowLeft: 75, ArrowRight: 77, End: 79, ArrowDown: 80,
    PageDown: 81, Insert: 82, Delete: 83
  },
  keyDown: function (e) {
    Page.startAudio();
    if (e.key === 'Enter' && e.altKey) {
      e.preventDefault();
      if (!e.repeat) Page.toggleFullscreen();
      return;
    }
    var altGr = e.getModifierState && e.getModifierState('AltGraph');
    if ((e.ctrlKey || e.metaKey || e.altKey) && !altGr) return;  // the browser's own shortcuts
    if (e.isComposing || e.target.tagName === 'BUTTON' && (e.key === 'Enter' || e.key === ' ')) return;
    var code = Page.Codes[e.key], ext = Page.Extended[e.key], inField = e.target === Page.field;
    if (ext !== undefined && /^F[0-9]+$/.test(e.key) && !Page.gameTakes(ext)) return;
    // In the field its input brings the text and deletions.
    var fieldKeeps = Page.use === Page.KeyUse.Line ? code !== 13 && code !== 27 : code === undefined && ext === undefined;
    if (inField && fieldKeeps) return;
    if (code !== undefined) Page.controlKey(code);
    else if (ext !== undefined) Page.queue(Page.KeyExtended, ext, 0);
    else if ([...e.key].length !== 1) return;
    else if (Page.use === Page.KeyUse.Line) Page.setLine(Page.line + e.key);
    else Page.queue(Page.KeyText, e.key.codePointAt(0), 0);
    e.preventDefault();
  },

  pointerEvent: function (e) {
    if (e.pointerType === 'touch') return Page.touchEvent(e);
    if (e.type === 'pointerdown') {
      Page.startAudio();
      Page.focusInput();
      Page.canvas.setPointerCapture(e.pointerId);
    }
    var p = Page.screenPoint(e);
    if (e.type === 'pointermove' && Page.moveAt === null) Page.moveAt = e.timeStamp;
    // A move tells the buttons too: a second button pressed to a held one
    // comes as a move, and so does a button let go outside the page.
    if ((e.type === 'pointermove' || e.type === 'pointerenter') && (e.buttons & 3) === Page.buttonsDown)
      Page.queue(Page.PointerMove, p[0], p[1]);
    else if (e.type !== 'pointercancel') Page.buttons(p, e.buttons & 3);
    e.preventDefault();
  },
  buttons: function (p, b) {
    Page.buttonsDown = b;
    Page.buttonsAt = p;
    Page.queue(Page.PointerButtons, (Math.max(0, p[0]) << 16) | (Math.max(0, p[1]) & 0xFFFF), b);
  },
  // The keys go to the name field while it is shown, else to the canvas.
  focusInput: function () {
    (document.getElementById('entry').hidden ? Page.canvas : Page.field).focus();
  },

  // Touch. A tap counts where the game waits for a key or a click: on the
  // text screen it is Return, on the graphics screen a left click, made
  // when the finger lifts. A finger held still for 0.4 s (a ring grows
  // round it) marks: the right button instead. So does a second finger.
  // A finger that slides away only moves the cursor.
  LongPressMs: 400,
  SlidePx: 16,
  touch: null,       // the press of the first finger, while any is down
  touched: false,
  touchEvent: function (e) {
    var t = Page.touch, p = Page.screenPoint(e);
    e.preventDefault();
    if (e.type === 'pointerdown') {
      Page.startAudio();
      Page.touchSeen();
      if (t) {
        t.fingers[e.pointerId] = true;
        Page.settle(t, true);
        return;
      }
      t = Page.touch = { id: e.pointerId, x: e.clientX, y: e.clientY, point: p, done: false, fingers: {} };
      t.fingers[e.pointerId] = true;
      Page.queue(Page.PointerMove, p[0], p[1]);
      Page.ring(e.clientX, e.clientY, 'growing');
      t.timer = setTimeout(function () { Page.settle(t, true); }, Page.LongPressMs);
      return;
    }
    if (!t || !t.fingers[e.pointerId]) return;
    if (e.type === 'pointermove') {
      if (e.pointerId !== t.id) return;
      t.point = p;
      Page.queue(Page.PointerMove, p[0], p[1]);
      if (Math.hypot(e.clientX - t.x, e.clientY - t.y) > Page.SlidePx) Page.settle(t, false);
      else Page.ring(e.clientX, e.clientY, null);
      return;
    }
    // pointerup, pointercancel
    if (e.pointerId === t.id && e.type === 'pointerup' && !t.done) Page.tap(t.point, 1);
    Page.settle(t, false);
    delete t.fingers[e.pointerId];
    if (Object.keys(t.fingers).length === 0) Page.touch = null;
  },
  // The press is decided: marked (mark), or over without a mark.
  settle: function (t, mark) {
    clearTimeout(t.timer);
    if (!t.done && mark) {
      Page.tap(t.point, 2);
      Page.ring(null, null, 'done');
    } else {
      Page.ring(null, null, null);
    }
    t.done = true;
  },
  tap: function (p, button) {
    if (!document.getElementById('entry').hidden) Page.field.focus();  // the phone's keyboard
    else if (!Page.graphics) Page.controlKey(13);
    else {
      Page.buttons(p, button);
      Page.buttons(p, 0);
    }
  },
  ring: function (x, y, state) {
    var r = document.getElementById('ring');
    if (x !== null) {
      r.style.left = x + 'px';
      r.style.top = y + 'px';
    }
    if (state === 'growing') {
      r.className = '';
      void r.offsetWidth;  // the animation starts anew
      r.className = 'growing';
    } else if (state === 'done') {
      r.className = 'done';  // until the finger lifts
    } else if (x === null) {
      r.className = '';
    }
  },
  // A touch screen gets the keys the game asks for in the bar.
  touchSeen: function () {
    if (!Page.touched) {
      Page.touched = true;
      document.body.classList.add('touch');
    }
    Page.showLayerKeys();
  },

  // The bar's keys: Escape, Return and the player's two layer keys, named
  // as the options name them.
  keyName: function (k) {
    if (k[0] !== 0) return String.fromCharCode(k[0]);
    return { 72: '\u2191', 75: '\u2190', 77: '\u2192', 80: '\u2193' }[k[1]] || 'F' + (k[1] - 58);
  },
  showLayerKeys: function () {
    if (!Page.touched || !window.tiefgrab) return;
    var k = Page.layerKeys();
    document.getElementById('deeper').textContent = 'Ebene tiefer (' + Page.keyName(k[0]) + ')';
    document.getElementById('higher').textContent = 'Ebene h\u00f6her (' + Page.keyName(k[1]) + ')';
  },
  barKey: function (e) {
    var b = e.currentTarget;
    Page.startAudio();
    if (b.dataset.key) {
      Page.controlKey(Number(b.dataset.key));
    } else {
      var k = Page.layerKeys()[b.id === 'deeper' ? 0 : 1];
      if (k[0] === 0) Page.queue(Page.KeyExtended, k[1], 0);
      else Page.queue(Page.KeyChar, k[0], 0);
    }
    Page.focusInput();
  },

  // The page loses the focus: a button held now is let go where the page
  // never hears of it, so it counts as up; the next pointer event tells.
  blur: function () {
    if (Page.buttonsDown) Page.buttons(Page.buttonsAt, 0);
  },

  // The tab closes or reloads: the game ends as on the window's close,
  // its files kept before the page goes.
  pageHide: function () {
    if (Page.exited) return;
    Page.closing = true;
    Page.queue(Page.CloseRequest, 0, 0);  // also ends the wait the game is in
  },

  setUp: function () {
    var c = Page.canvas = document.getElementById('screen');
    // A desynchronized canvas goes to the screen without the page's
    // compositor: a frame costs about half (measured in software mode).
    Page.context = c.getContext('2d', { alpha: false, desynchronized: true });
    Page.context.imageSmoothingEnabled = false;
    window.addEventListener('keydown', Page.keyDown);
    ['pointermove', 'pointerdown', 'pointerup', 'pointercancel', 'pointerenter'].forEach(function (t) {
      c.addEventListener(t, Page.pointerEvent);
    });
    var f = Page.field = document.getElementById('field');
    f.addEventListener('input', Page.fieldInput);
    f.addEventListener('compositionend', Page.fieldInput);
    document.getElementById('entry').addEventListener('submit', function (e) {
      e.preventDefault();
      Page.controlKey(13);
    });
    document.querySelectorAll('#keys button').forEach(function (b) {
      b.addEventListener('click', Page.barKey);
      b.addEventListener('pointerdown', function (e) { e.preventDefault(); });  // the focus stays
    });
    document.addEventListener('contextmenu', function (e) { e.preventDefault(); });
    document.addEventListener('wheel', function (e) { e.preventDefault(); }, { passive: false });
    window.addEventListener('pagehide', Page.pageHide);
    document.addEventListener('visibilitychange', Page.visibilityChange);
    window.addEventListener('blur', Page.blur);
    document.getElementById('fullscreen').addEventListener('click', Page.toggleFullscreen);
    document.getElementById('save').addEventListener('click', Page.saveRecording);
    var chooser = document.getElementById('replay-file');
    document.getElementById('open').addEventListener('click', function () { chooser.click(); });
    chooser.addEventListener('change', function () { Page.openReplay(chooser.files[0]); });
    if (Page.replay !== null) Page.notice(Page.Says.Replaying);
    c.focus();
    window.tiefgrab = {
      state: function () { return JSON.parse(UTF8ToString(Module._tiefgrab_state())); },
      files: function () {
        var out = {};
        Page.Files.forEach(function (n) {
          var v = null;
          try { v = localStorage.getItem(Page.StorePrefix + n); } catch (e) {}
          if (v !== null) out[n] = v;
        });
        return out;
      },
      moveDelays: function (reset) {
        if (reset) {
          Page.moveDelays = [];
          Page.moveAt = null;
        }
        return Page.moveDelays.slice();
      },
      tones: function () { return Page.tones.slice(); },
      frames: function () { return Page.frames.slice(); },
      lines: function () { return Page.lines.slice(); },
      // The speaker's changes of a recorded or replayed run, "ms hz" a line.
      speaker: function () { return UTF8ToString(Module._tiefgrab_speaker_log()); },
      get replaying() { return Page.replay !== null; },
      get sound() { return Page.audio ? Page.audio.ctx.state : 'none'; },
      get keyUse() { return Page.use; },
      get exited() { return Page.exited; },
      get exitCode() { return Page.exitCode; }
    };
  }
};

// The lines the program writes to its console, for the tests too.
Page.lines = [];
Module.print = function (text) {
  if (Page.lines.length < 1000) Page.lines.push(text);
  console.log(text);
};
Page.takeReplay();
Module.arguments = Page.replay !== null ? ['--replay', Page.ReplayFile] : ['--record', Page.RecordingFile];
Module.printErr = function (text) {
  console.warn(text);
  Page.lastError = text;
};
Module.preRun = (Module.preRun || []).concat([Page.setUp, Page.claimFiles, Page.restoreFiles, Page.writeReplay]);
Module.onExit = function (code) { if (!Page.exited) Page.ended(code); };
