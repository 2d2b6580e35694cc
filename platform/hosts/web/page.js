// The page's side of the web host: the canvas, waiting, the keyboard, game
// pads, the on-screen pad, pictures, full screen and the end of a run
// (page_layout.js places the parts). The rules (which key gives which key
// text, the enlargement factor) are the C++ side's; this file only moves
// events and pixels.
var glowPage = (function () {
  'use strict';
  var kWidth = 320, kHeight = 200;
  // Keys that repeat while an on-screen button is held: arrows, L, R, - and +.
  var kRepeatingButtons = [4, 5, 6, 7, 12, 13, 14, 15];
  var kRepeatDelayMs = 400, kRepeatIntervalMs = 90;
  var kPadPollMs = 16;
  var kNoticeMs = 4000;
  // Set in this browser's local storage while the visitor has game pads on.
  var kPadsStorageKey = 'glowmarquint.gamePads';
  var inFrame = (function () {
    try {
      return window.self !== window.top;
    } catch (error) {
      return true;
    }
  })();

  var canvas = document.getElementById('screen');
  var context = canvas.getContext('2d', { alpha: false });
  var source = document.createElement('canvas');
  source.width = kWidth;
  source.height = kHeight;
  // Kept in memory: the pixels only go in, and a canvas on the graphics
  // device would cost an upload through it at every blink.
  var sourceContext = source.getContext('2d', { willReadFrequently: true });
  var enlarged = document.createElement('canvas');
  var enlargedContext = enlarged.getContext('2d');
  var sourceImage = null;

  var running = false;
  var started = false;
  var hasPicture = false;
  var wakeProgram = null;
  var wakeTimer = 0;
  var padTimer = 0;
  var padsHeld = {};
  var padsOn = readPadsOn();
  var listeningForPads = false;
  var hasKeyboard = document.hasFocus();
  var noticeTimer = 0;
  var errorLines = [];
  var keyPressedAt = null;
  var measurements = { firstPictureMs: null, keyToPictureMs: [], presents: 0 };

  // Milliseconds since local midnight, from the same clock as the waits.
  function localMilliseconds() {
    var now = new Date();
    return ((now.getHours() * 60 + now.getMinutes()) * 60 + now.getSeconds()) * 1000 + now.getMilliseconds();
  }

  function sleep(wakeUp, wakeWithinMs) {
    wakeProgram = wakeUp;
    // One millisecond past the boundary, so that the clock reads the new half second.
    var sleepMs = 500 - localMilliseconds() % 500 + 1;
    if (wakeWithinMs >= 0) sleepMs = Math.min(sleepMs, wakeWithinMs);
    wakeTimer = setTimeout(wake, sleepMs);
  }

  function wake() {
    if (!wakeProgram) return;
    clearTimeout(wakeTimer);
    var wakeUp = wakeProgram;
    wakeProgram = null;
    wakeUp();
  }

  // The canvas gets the size and place that the layout gives the picture.
  function layOut() {
    glowLayout.layOut();
    draw();
  }

  // Enlarged by a whole factor with hard edges, then smoothly scaled once;
  // only the part that shows the screen's pixels from `left` to `right` and
  // `top` to `bottom`, or all of it.
  function draw(left, top, right, bottom) {
    if (!hasPicture) {
      context.fillStyle = '#000';
      context.fillRect(0, 0, canvas.width, canvas.height);
      return;
    }
    if (left === undefined) {
      left = 0, top = 0, right = kWidth, bottom = kHeight;
    }
    var factor = _glow_page_prescale_factor(canvas.width, canvas.height);
    if (enlarged.width !== kWidth * factor) {
      enlarged.width = kWidth * factor;
      enlarged.height = kHeight * factor;
      left = 0, top = 0, right = kWidth, bottom = kHeight;
    }
    enlargedContext.imageSmoothingEnabled = false;
    enlargedContext.drawImage(source, left, top, right - left, bottom - top,
                              left * factor, top * factor, (right - left) * factor, (bottom - top) * factor);
    // The smooth scale blends each picture pixel with its neighbours: the
    // area drawn reaches a pixel beyond the changed one on every side.
    var scaleX = canvas.width / kWidth, scaleY = canvas.height / kHeight;
    var x = Math.max(0, Math.floor((left - 1) * scaleX)), y = Math.max(0, Math.floor((top - 1) * scaleY));
    var width = Math.min(canvas.width, Math.ceil((right + 1) * scaleX)) - x;
    var height = Math.min(canvas.height, Math.ceil((bottom + 1) * scaleY)) - y;
    context.save();
    context.beginPath();
    context.rect(x, y, width, height);
    context.clip();
    context.imageSmoothingEnabled = true;
    context.imageSmoothingQuality = 'low';
    context.drawImage(enlarged, 0, 0, canvas.width, canvas.height);
    context.restore();
  }

  // A new device pixel ratio (the page moved to another display, or was
  // zoomed) gives the canvas a new size in device pixels.
  function watchPixelRatio() {
    if (!window.matchMedia) return;
    var query = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
    var changed = function () {
      query.removeEventListener('change', changed);
      layOut();
      watchPixelRatio();
    };
    query.addEventListener('change', changed);
  }

  function present(rgba, left, top, right, bottom) {
    sourceImage = sourceImage || new ImageData(kWidth, kHeight);
    sourceImage.data.set(rgba);
    sourceContext.putImageData(sourceImage, 0, 0, left, top, right - left, bottom - top);
    if (!hasPicture) document.getElementById('starting').hidden = true;
    hasPicture = true;
    draw(left, top, right, bottom);
    var now = performance.now();
    measurements.presents++;
    if (measurements.firstPictureMs === null) measurements.firstPictureMs = now;
    if (keyPressedAt !== null) {
      measurements.keyToPictureMs.push(now - keyPressedAt);
      keyPressedAt = null;
    }
  }

  function withStrings(call, first, second, number) {
    var stack = stackSave();
    try {
      return call(allocateUTF8OnStack(first), allocateUTF8OnStack(second), number);
    } finally {
      stackRestore(stack);
    }
  }

  function modifiers(event) {
    return (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
           (event.getModifierState && event.getModifierState('AltGraph') ? 8 : 0) |
           (event.metaKey ? 16 : 0) | (event.repeat ? 32 : 0) |
           (event.getModifierState && event.getModifierState('CapsLock') ? 64 : 0);
  }

  function onKeyDown(event) {
    if (!running) return;
    if (!withStrings(_glow_page_key_down, event.key, event.code, modifiers(event))) return;
    event.preventDefault();
    if (keyPressedAt === null) keyPressedAt = event.timeStamp;
    wake();
  }

  function onKeyUp(event) {
    if (!running) return;
    if (withStrings(_glow_page_key_up, event.key, event.code, modifiers(event))) wake();
  }

  function showFocusHint(shown) {
    document.getElementById('focus-hint').hidden = !shown || !running;
  }

  // Game pads: polled only while one is connected and the page listens.
  function pollPads() {
    padTimer = 0;
    if (!running || !listeningForPads) return;
    var pads = navigator.getGamepads ? navigator.getGamepads() : [];
    var connected = false, pressed = false;
    for (var i = 0; i < pads.length; i++) {
      var pad = pads[i];
      if (!pad || !pad.connected) continue;
      connected = true;
      if (pad.mapping !== 'standard') continue;
      var held = padsHeld[pad.index] || (padsHeld[pad.index] = []);
      for (var b = 0; b < pad.buttons.length; b++) {
        var button = pad.buttons[b];
        if (b === 6 || b === 7) {
          pressed = _glow_page_pad_trigger(pad.index, b, button.value) || pressed;
        } else {
          if (button.pressed && !held[b]) pressed = _glow_page_pad_button(b) || pressed;
          held[b] = button.pressed;
        }
      }
      if (pad.axes.length >= 2) pressed = _glow_page_pad_stick(pad.index, pad.axes[0], pad.axes[1]) || pressed;
    }
    if (pressed) wake();
    if (connected) padTimer = setTimeout(pollPads, kPadPollMs);
  }

  function onPadConnected() {
    if (!padTimer) pollPads();
  }

  function onPadGone(event) {
    delete padsHeld[event.gamepad.index];
    _glow_page_pad_gone(event.gamepad.index);
  }

  // A browser polls the system's game pads for as long as a visible page
  // listens for them, at a cost that an idle page would otherwise not have.
  // So the page listens only while the visitor has pads on (the tool bar's
  // button, remembered in this browser) and the page has the keyboard.
  function readPadsOn() {
    try {
      return window.localStorage.getItem(kPadsStorageKey) === 'on';
    } catch (error) {
      return false;  // storage off: pads are on for this visit only
    }
  }

  function setPadsOn(on) {
    padsOn = on;
    try {
      if (on) window.localStorage.setItem(kPadsStorageKey, 'on');
      else window.localStorage.removeItem(kPadsStorageKey);
    } catch (error) {
      // Kept for this visit only.
    }
    document.getElementById('pad-button').setAttribute('aria-pressed', on ? 'true' : 'false');
    listenForPads();
  }

  function listenForPads() {
    var listen = running && padsOn && hasKeyboard && document.visibilityState !== 'hidden';
    if (listen === listeningForPads) return;
    listeningForPads = listen;
    if (listen) {
      window.addEventListener('gamepadconnected', onPadConnected);
      window.addEventListener('gamepaddisconnected', onPadGone);
      onPadConnected();  // a pad that the browser already shows the page
    } else {
      window.removeEventListener('gamepadconnected', onPadConnected);
      window.removeEventListener('gamepaddisconnected', onPadGone);
      clearTimeout(padTimer);
      padTimer = 0;
    }
  }

  // The on-screen pad: its buttons press the standard pad's buttons.
  function setUpOnScreenPad() {
    var buttons = document.querySelectorAll('[data-button]');
    for (var i = 0; i < buttons.length; i++) setUpPadButton(buttons[i]);
    // A touch screen as the main pointer gets the pad, and so does any
    // screen once it has been touched.
    var coarse = window.matchMedia && window.matchMedia('(pointer: coarse)');
    if (coarse) {
      document.body.classList.toggle('touch', coarse.matches);
      coarse.addEventListener('change', function () {
        document.body.classList.toggle('touch', coarse.matches);
        layOut();
      });
    }
    window.addEventListener('touchstart', function () {
      if (!document.body.classList.contains('touch')) {
        document.body.classList.add('touch');
        layOut();
      }
    }, { passive: true });
  }

  function setUpPadButton(element) {
    var index = Number(element.dataset.button);
    var repeats = kRepeatingButtons.indexOf(index) >= 0;
    var timer = 0;
    function press() {
      if (running && _glow_page_pad_button(index)) wake();
    }
    function release() {
      clearTimeout(timer);
      timer = 0;
      element.classList.remove('held');
    }
    element.addEventListener('pointerdown', function (event) {
      event.preventDefault();
      if (element.setPointerCapture) element.setPointerCapture(event.pointerId);
      element.classList.add('held');
      press();
      if (!repeats) return;
      timer = setTimeout(function again() {
        press();
        timer = setTimeout(again, kRepeatIntervalMs);
      }, kRepeatDelayMs);
    });
    element.addEventListener('pointerup', release);
    element.addEventListener('pointercancel', release);
    element.addEventListener('contextmenu', function (event) { event.preventDefault(); });
  }

  function notice(text, failed, lastingMs) {
    var element = document.getElementById('notice');
    element.textContent = text;
    element.title = text;  // all of it, where a long one is cut
    element.classList.toggle('failed', !!failed);
    element.hidden = false;
    clearTimeout(noticeTimer);
    noticeTimer = setTimeout(endNotice, lastingMs || kNoticeMs);
  }

  function endNotice() {
    clearTimeout(noticeTimer);
    document.getElementById('notice').hidden = true;
  }

  function fullScreenElement() {
    return document.fullscreenElement || document.webkitFullscreenElement || null;
  }

  // In full screen Escape is the editor's key: the browser then leaves full
  // screen when Escape is held (Keyboard Lock, where the browser has it).
  function onFullScreenChange() {
    var keyboard = navigator.keyboard;
    if (!keyboard || !keyboard.lock) return;
    if (fullScreenElement()) keyboard.lock(['Escape']).catch(function () {});
    else keyboard.unlock();
  }

  function toggleFullScreen() {
    var root = document.documentElement;
    if (fullScreenElement()) {
      (document.exitFullscreen || document.webkitExitFullscreen).call(document);
      return;
    }
    var request = root.requestFullscreen || root.webkitRequestFullscreen;
    var result = request ? request.call(root) : null;
    if (!request) notice('No full screen in this browser', true);
    if (result && result.catch) {
      result.catch(function () { notice('The browser refused full screen', true); });
    }
  }

  // PNG: the host gives the picture's head and its rows; the browser
  // deflates the rows and the host makes the picture's end of them.
  function encodePng(head, rows) {
    var deflated = new Blob([rows]).stream().pipeThrough(new CompressionStream('deflate'));
    return new Response(deflated).arrayBuffer().then(function (compressed) {
      var bytes = new Uint8Array(compressed);
      var end = withHeapCopy(bytes, function (pointer) {
        var at = _glow_page_picture_end(pointer, bytes.length);
        return HEAPU8.slice(at, at + _glow_page_picture_end_size());
      });
      return new Blob([head, end], { type: 'image/png' });
    });
  }

  function savePicture(head, rows, name) {
    if (typeof CompressionStream === 'undefined') {
      notice('This browser cannot save pictures', true);
      return;
    }
    encodePng(head, rows).then(function (png) {
      var link = document.createElement('a');
      link.href = URL.createObjectURL(png);
      link.download = name;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(function () { URL.revokeObjectURL(link.href); }, 60000);
      notice('Saved ' + name);
    }, function (error) {
      notice('Picture not saved: ' + error, true);
    });
  }

  // The bytes copied into the program's memory for `call(pointer)`.
  function withHeapCopy(bytes, call) {
    var pointer = _malloc(Math.max(1, bytes.length));
    if (!pointer) throw new Error('no memory for the bytes');
    try {
      HEAPU8.set(bytes, pointer);
      return call(pointer);
    } finally {
      _free(pointer);
    }
  }

  // In another site's frame the page waits for a click before it takes the
  // keyboard, so that it takes no keys that the visitor meant for the site.
  function open() {
    running = true;
    started = true;
    layOut();
    if (!inFrame) canvas.focus();
    hasKeyboard = document.hasFocus();
    showFocusHint(!hasKeyboard);
    listenForPads();
  }

  function close() {
    running = false;
    showFocusHint(false);
    listenForPads();
    wakeProgram = null;
    clearTimeout(wakeTimer);
  }

  function runEnded(exitStatus, why) {
    close();
    var text = 'The program has ended.';
    if (why) text = 'The program stopped: ' + why;
    else if (exitStatus !== 0) text = 'The program stopped' + (errorLines.length ? ': ' + errorLines.join(' ') : '.');
    document.getElementById('ended-text').textContent = text;
    document.getElementById('ended').hidden = false;
    document.getElementById('starting').hidden = true;
    document.getElementById('save-button').hidden = true;
    document.getElementById('pad-button').hidden = true;
    document.getElementById('open-button').hidden = true;
    layOut();
    if (document.hasFocus()) document.getElementById('start-again').focus();
  }

  // A key held down from the farewell screen does not start the program
  // again through its repeats: the button takes a key only pressed anew.
  function setUpStartAgain() {
    var button = document.getElementById('start-again');
    var pressedHere = false;
    button.addEventListener('keydown', function (event) {
      if (event.repeat) event.preventDefault();
      else pressedHere = true;
    });
    button.addEventListener('keyup', function (event) {
      if (!pressedHere) event.preventDefault();
      pressedHere = false;
    });
    button.addEventListener('click', function () { location.reload(); });
  }

  function reportError(line) {
    errorLines.push(String(line).replace(/^glowmarquint: error: /, ''));
  }

  window.addEventListener('keydown', onKeyDown);
  window.addEventListener('keyup', onKeyUp);
  window.addEventListener('blur', function () {
    hasKeyboard = false;
    if (running) _glow_page_focus_lost();
    showFocusHint(true);
    listenForPads();
  });
  window.addEventListener('focus', function () {
    hasKeyboard = true;
    showFocusHint(false);
    listenForPads();
  });
  document.addEventListener('visibilitychange', listenForPads);
  window.addEventListener('resize', layOut);
  document.addEventListener('fullscreenchange', onFullScreenChange);
  watchPixelRatio();
  if (window.ResizeObserver) new ResizeObserver(layOut).observe(document.documentElement);
  if (document.fonts && document.fonts.ready) document.fonts.ready.then(layOut);
  document.getElementById('focus-hint').addEventListener('click', function () { canvas.focus(); });
  var padButton = document.getElementById('pad-button');
  padButton.setAttribute('aria-pressed', padsOn ? 'true' : 'false');
  padButton.hidden = !navigator.getGamepads;
  padButton.addEventListener('click', function () {
    setPadsOn(!padsOn);
    notice(padsOn ? 'Game pads on: press a pad button' : 'Game pads off');
  });
  document.getElementById('save-button').addEventListener('click', function () {
    if (running) {
      _glow_page_save();
      wake();
    }
  });
  var fullScreenButton = document.getElementById('full-screen-button');
  fullScreenButton.hidden = !(document.fullscreenEnabled || document.webkitFullscreenEnabled);
  fullScreenButton.addEventListener('click', toggleFullScreen);
  var toolButtons = document.querySelectorAll('#tools button');
  for (var t = 0; t < toolButtons.length; t++) {
    // The tools keep the keyboard focus where it is.
    toolButtons[t].addEventListener('mousedown', function (event) { event.preventDefault(); });
  }
  setUpStartAgain();
  setUpOnScreenPad();
  layOut();

  return {
    open: open,
    present: present,
    sleep: sleep,
    localMilliseconds: localMilliseconds,
    savePicture: savePicture,
    withHeapCopy: withHeapCopy,
    toggleFullScreen: toggleFullScreen,
    notice: notice,
    endNotice: endNotice,
    wake: wake,
    isRunning: function () { return running; },
    close: close,
    runEnded: runEnded,
    reportError: reportError,
    aborted: function (what) { runEnded(1, String(what)); },
    started: function () { return started; },
    layout: glowLayout.current,
    measurements: measurements,
  };
})();
