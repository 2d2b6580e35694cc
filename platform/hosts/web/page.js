// The page's side of the web host: the canvas, waiting, the keyboard, game
// pads, the on-screen pad, pictures, full screen and the end of a run. The
// rules (which key gives which key text, the enlargement factor) are the C++
// side's; this file only moves events and pixels.
var glowPage = (function () {
  'use strict';
  var kWidth = 320, kHeight = 200;
  // Keys that repeat while an on-screen button is held: arrows, L, R, - and +.
  var kRepeatingButtons = [4, 5, 6, 7, 12, 13, 14, 15];
  var kRepeatDelayMs = 400, kRepeatIntervalMs = 90;
  var kPadPollMs = 16;
  var kNoticeMs = 4000;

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
  var hasPicture = false;
  var wakeProgram = null;
  var wakeTimer = 0;
  var padTimer = 0;
  var padsHeld = {};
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

  // The canvas: the largest box of 4 x 3 device pixels' steps that fits.
  function fitCanvas() {
    var area = canvas.parentElement;
    var ratio = window.devicePixelRatio || 1;
    var steps = Math.max(1, Math.floor(Math.min(area.clientWidth * ratio / 4, area.clientHeight * ratio / 3)));
    var width = steps * 4, height = steps * 3;
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    canvas.style.width = width / ratio + 'px';
    canvas.style.height = height / ratio + 'px';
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
      fitCanvas();
      watchPixelRatio();
    };
    query.addEventListener('change', changed);
  }

  function present(rgba, left, top, right, bottom) {
    sourceImage = sourceImage || new ImageData(kWidth, kHeight);
    sourceImage.data.set(rgba);
    sourceContext.putImageData(sourceImage, 0, 0, left, top, right - left, bottom - top);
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

  // Game pads: polled only while one is connected.
  function pollPads() {
    padTimer = 0;
    if (!running) return;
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

  function startPollingPads() {
    if (!padTimer) pollPads();
  }

  function onPadGone(event) {
    delete padsHeld[event.gamepad.index];
    _glow_page_pad_gone(event.gamepad.index);
  }

  // The on-screen pad: its buttons press the standard pad's buttons.
  function setUpOnScreenPad() {
    var buttons = document.querySelectorAll('[data-button]');
    for (var i = 0; i < buttons.length; i++) setUpPadButton(buttons[i]);
    var coarse = window.matchMedia && window.matchMedia('(pointer: coarse)');
    if (coarse && coarse.matches) document.body.classList.add('touch');
    window.addEventListener('touchstart', function () {
      if (!document.body.classList.contains('touch')) {
        document.body.classList.add('touch');
        fitCanvas();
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
    if (!request) notice('This browser cannot show the page in full screen', true);
    if (result && result.catch) {
      result.catch(function () { notice('The browser refused full screen', true); });
    }
  }

  // PNG: the screen as an 8-bit indexed picture with all 256 palette entries.
  var crcTable = null;
  function crc32(bytes) {
    if (!crcTable) {
      crcTable = new Int32Array(256);
      for (var n = 0; n < 256; n++) {
        var c = n;
        for (var k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
        crcTable[n] = c;
      }
    }
    var crc = -1;
    for (var i = 0; i < bytes.length; i++) crc = crcTable[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
    return (crc ^ -1) >>> 0;
  }

  function pngChunk(type, data) {
    var chunk = new Uint8Array(12 + data.length);
    var view = new DataView(chunk.buffer);
    view.setUint32(0, data.length);
    for (var i = 0; i < 4; i++) chunk[4 + i] = type.charCodeAt(i);
    chunk.set(data, 8);
    view.setUint32(8 + data.length, crc32(chunk.subarray(4, 8 + data.length)));
    return chunk;
  }

  // `boardChunk`: the board's values (the glBd chunk's data), or empty.
  function encodePng(pixels, palette, boardChunk) {
    var rows = new Uint8Array(kHeight * (kWidth + 1));  // each row after its filter byte 0
    for (var y = 0; y < kHeight; y++) rows.set(pixels.subarray(y * kWidth, (y + 1) * kWidth), y * (kWidth + 1) + 1);
    var deflated = new Blob([rows]).stream().pipeThrough(new CompressionStream('deflate'));
    return new Response(deflated).arrayBuffer().then(function (compressed) {
      var header = new Uint8Array(13);
      var view = new DataView(header.buffer);
      view.setUint32(0, kWidth);
      view.setUint32(4, kHeight);
      header[8] = 8;  // bits a pixel
      header[9] = 3;  // indexed colour
      return new Blob([new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]), pngChunk('IHDR', header),
                       pngChunk('sRGB', new Uint8Array([0])), pngChunk('PLTE', palette),
                       boardChunk.length ? pngChunk('glBd', boardChunk) : new Uint8Array(0),
                       pngChunk('IDAT', new Uint8Array(compressed)), pngChunk('IEND', new Uint8Array(0))],
                      { type: 'image/png' });
    });
  }

  function savePicture(pixels, palette, name, boardChunk) {
    if (typeof CompressionStream === 'undefined') {
      notice('Picture not saved: this browser cannot compress it', true);
      return;
    }
    encodePng(pixels, palette, boardChunk).then(function (png) {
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

  function open() {
    running = true;
    fitCanvas();
    canvas.focus();
    showFocusHint(!document.hasFocus());
    startPollingPads();
  }

  function close() {
    running = false;
    showFocusHint(false);
    clearTimeout(padTimer);
    padTimer = 0;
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
    document.getElementById('save-button').hidden = true;
    document.getElementById('open-button').hidden = true;
    document.getElementById('start-again').focus();
  }

  function reportError(line) {
    errorLines.push(String(line).replace(/^glowmarquint: error: /, ''));
  }

  window.addEventListener('keydown', onKeyDown);
  window.addEventListener('keyup', onKeyUp);
  window.addEventListener('blur', function () {
    if (running) _glow_page_focus_lost();
    showFocusHint(true);
  });
  window.addEventListener('focus', function () { showFocusHint(false); });
  window.addEventListener('resize', fitCanvas);
  document.addEventListener('fullscreenchange', onFullScreenChange);
  watchPixelRatio();
  if (window.ResizeObserver) new ResizeObserver(fitCanvas).observe(canvas.parentElement);
  window.addEventListener('gamepadconnected', startPollingPads);
  window.addEventListener('gamepaddisconnected', onPadGone);
  document.getElementById('focus-hint').addEventListener('click', function () { canvas.focus(); });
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
  document.getElementById('start-again').addEventListener('click', function () { location.reload(); });
  setUpOnScreenPad();

  return {
    open: open,
    present: present,
    sleep: sleep,
    localMilliseconds: localMilliseconds,
    savePicture: savePicture,
    toggleFullScreen: toggleFullScreen,
    notice: notice,
    endNotice: endNotice,
    wake: wake,
    isRunning: function () { return running; },
    close: close,
    runEnded: runEnded,
    reportError: reportError,
    aborted: function (what) { runEnded(1, String(what)); },
    measurements: measurements,
  };
})();
