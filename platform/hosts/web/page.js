// The page's side of the web host: the canvas, waiting, the keyboard,
// notices, saving pictures, full screen and the end of a run (page_layout.js
// places the parts, page_pads.js has the game pads and the on-screen pad,
// page_hand.js the pointer and the pickers, page_png.js writes the
// pictures). The rules (which key gives which key text, the enlargement
// factor) are the C++ side's; this file only moves events and pixels.
var glowPage = (function () {
  'use strict';
  var kWidth = 320, kHeight = 200;
  var kNoticeMs = 3000;  // kNoticeTime, as every host's notices last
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

  // The canvas gets the size and place that the layout gives the picture
  // (and the open pickers theirs).
  function layOut() {
    glowLayout.layOut();
    draw();
    if (window.glowHand) glowHand.drawPickers();
  }

  // Enlarged by a whole factor with hard edges, then smoothly scaled once
  // (or, on a canvas too small for that, scaled with hard edges alone); only
  // the part that shows the screen's pixels from `left` to `right` and `top`
  // to `bottom`, or all of it.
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
    if (factor && enlarged.width !== kWidth * factor) {
      enlarged.width = kWidth * factor;
      enlarged.height = kHeight * factor;
      left = 0, top = 0, right = kWidth, bottom = kHeight;
    }
    if (factor) {
      enlargedContext.imageSmoothingEnabled = false;
      enlargedContext.drawImage(source, left, top, right - left, bottom - top,
                                left * factor, top * factor, (right - left) * factor, (bottom - top) * factor);
    }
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
    context.imageSmoothingEnabled = factor > 0;
    context.imageSmoothingQuality = 'low';
    context.drawImage(factor ? enlarged : source, 0, 0, canvas.width, canvas.height);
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

  // Keys go to the editor (or the open pickers) unless a button of the page
  // has the keyboard.
  function forTheEditor(event) {
    return event.target === canvas || event.target.id === 'picker' || event.target === document.body ||
           event.target === document.documentElement;
  }

  // The tools' first button (the last with Shift), else the pad's.
  function focusTools(backwards) {
    var buttons = Array.prototype.filter.call(document.querySelectorAll('#tools button, .pad button'),
                                              function (button) { return button.offsetWidth > 0; });
    if (buttons.length) buttons[backwards ? buttons.length - 1 : 0].focus();
  }

  function onKeyDown(event) {
    if (!running || !forTheEditor(event)) return;
    if (withStrings(_glow_page_leaves_picture, event.key, event.code, modifiers(event))) {
      event.preventDefault();
      focusTools(event.shiftKey);
      return;
    }
    if (!withStrings(_glow_page_key_down, event.key, event.code, modifiers(event))) return;
    event.preventDefault();
    if (keyPressedAt === null) keyPressedAt = event.timeStamp;
    wake();
  }

  function onKeyUp(event) {
    if (!running || !forTheEditor(event)) return;
    if (withStrings(_glow_page_key_up, event.key, event.code, modifiers(event))) wake();
  }

  function showFocusHint(shown) {
    document.getElementById('focus-hint').hidden = !shown || !running;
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

  // Whether the browser will let the page download: false in a sandboxed
  // frame without allow-downloads, where a download vanishes without a word;
  // null where the page cannot tell (a sandboxed frame of an opaque origin,
  // whose frame element it cannot read).
  function downloadsAllowed() {
    if (!inFrame) return true;
    var frame = null;
    try {
      frame = window.frameElement;
    } catch (error) {
      frame = null;
    }
    if (frame) return !frame.hasAttribute('sandbox') || frame.sandbox.contains('allow-downloads');
    if (window.origin === 'null' && location.protocol !== 'file:') return null;
    return true;
  }

  // `head`: the picture up to its pixels, `rows`: the rows to deflate (the
  // host's, page_png.js).
  function savePicture(head, rows, name) {
    if (!glowPng.canEncode()) {
      notice('This browser cannot save pictures', true);
      return;
    }
    var allowed = downloadsAllowed();
    if (allowed === false) {
      notice('Picture not saved: the frame this page is in does not allow downloads', true);
      return;
    }
    glowPng.encode(head, rows).then(function (png) {
      var link = document.createElement('a');
      link.href = URL.createObjectURL(png);
      link.download = name;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(function () { URL.revokeObjectURL(link.href); }, 60000);
      if (allowed) notice('Saved ' + name);
      else notice('Sent ' + name + ' to the downloads; a sandboxed frame may drop it', true);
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
    glowPads.update();
  }

  function close() {
    running = false;
    showFocusHint(false);
    glowPads.update();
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
    // Only full screen still does something.
    Array.prototype.forEach.call(document.querySelectorAll('#tools button'), function (button) {
      button.hidden = button.id !== 'full-screen-button';
    });
    document.getElementById('pickers').hidden = true;
    glowLayout.showPickers(null);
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
    glowPads.update();
  });
  window.addEventListener('focus', function () {
    hasKeyboard = true;
    showFocusHint(false);
    glowPads.update();
  });
  window.addEventListener('resize', layOut);
  document.addEventListener('fullscreenchange', onFullScreenChange);
  watchPixelRatio();
  if (window.ResizeObserver) new ResizeObserver(layOut).observe(document.documentElement);
  if (document.fonts && document.fonts.ready) document.fonts.ready.then(layOut);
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
  // Escape on a tool or a pad button gives the keyboard back to the picture.
  var buttonsAround = document.querySelectorAll('#tools, .pad');
  for (var b = 0; b < buttonsAround.length; b++) {
    buttonsAround[b].addEventListener('keydown', function (event) {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      canvas.focus();
    });
  }
  setUpStartAgain();
  glowPads.setUp({
    isRunning: function () { return running; },
    hasKeyboard: function () { return hasKeyboard; },
    wake: wake,
    layOut: layOut,
    notice: notice,
  });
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
    layOut: layOut,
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
