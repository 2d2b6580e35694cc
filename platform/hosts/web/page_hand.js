// The hand on the page: the pointer on the picture (mouse, pen and touch),
// the glyph and colour pickers, the undo, redo, pickers and words buttons,
// and the live region that says the board in words and the picker's
// choice. Which cell a point shows, what a stroke, a long press or a pick
// does, and what the pickers show are the C++ side's (web_host.cpp); this
// file moves events and pixels.
var glowHand = (function () {
  'use strict';
  // What glow_page_pointer and glow_page_picker are told.
  var kMainPressed = 0, kSecondPressed = 1, kMoved = 2, kLetGo = 3, kHeld = 4, kLost = 5;
  var kPickerPointer = 0, kOtherPicker = 1, kClosePickers = 2;
  var canvas = document.getElementById('screen');
  var pickers = document.getElementById('pickers');
  var pickerCanvas = null;  // made when the pickers first open
  var pickerSource = document.createElement('canvas');
  var wordsLine = document.getElementById('words-line');
  var stroke = null;  // the pointer that paints
  var fingers = [];   // the touches on the picture
  var holdTimer = 0;
  var colourShown = false;

  function wakeIf(queued) {
    if (queued) glowPage.wake();
  }

  // The pointer's event for the host, where it is on the canvas in its
  // device pixels.
  function onCanvas(event, what) {
    var box = canvas.getBoundingClientRect();
    return _glow_page_pointer(what, (event.clientX - box.left) * canvas.width / box.width,
                              (event.clientY - box.top) * canvas.height / box.height, canvas.width, canvas.height);
  }

  function endStroke(lost) {
    clearTimeout(holdTimer);
    if (stroke === null) return;
    stroke = null;
    wakeIf(_glow_page_pointer(lost ? kLost : kLetGo, 0, 0, 0, 0));
  }

  // The main button, a finger or a pen's tip paints; the second button (a
  // pen's barrel button) copies; a second finger makes the gesture a pinch
  // or a swipe, which paints nothing more.
  function onPointerDown(event) {
    if (event.pointerType === 'touch') fingers.push(event.pointerId);
    if (!glowPage.isRunning()) return;
    event.preventDefault();
    canvas.focus();
    if (fingers.length > 1) {
      endStroke(true);
      return;
    }
    if (stroke !== null || (event.button !== 0 && event.button !== 2)) return;
    var second = event.button === 2;
    var queued = onCanvas(event, second ? kSecondPressed : kMainPressed);
    if (!second) {
      stroke = event.pointerId;
      canvas.setPointerCapture(event.pointerId);
      if (event.pointerType === 'touch') {
        holdTimer = setTimeout(function () { wakeIf(_glow_page_pointer(kHeld, 0, 0, 0, 0)); },
                               _glow_page_long_press_ms());
      }
    }
    wakeIf(queued);
  }

  function onPointerMove(event) {
    if (event.pointerId !== stroke) return;
    wakeIf(onCanvas(event, kMoved));
  }

  function onPointerGone(event) {
    var finger = fingers.indexOf(event.pointerId);
    if (finger >= 0) fingers.splice(finger, 1);
    if (event.pointerId === stroke) endStroke(event.type !== 'pointerup');
  }

  canvas.addEventListener('pointerdown', onPointerDown);
  canvas.addEventListener('pointermove', onPointerMove);
  ['pointerup', 'pointercancel', 'lostpointercapture'].forEach(function (type) {
    canvas.addEventListener(type, onPointerGone);
  });
  canvas.addEventListener('contextmenu', function (event) { event.preventDefault(); });

  // The open picker's picture, focusable: its keys are the pickers'.
  function makePickerCanvas() {
    pickerCanvas = document.createElement('canvas');
    pickerCanvas.id = 'picker';
    pickerCanvas.tabIndex = 0;
    pickerCanvas.setAttribute('role', 'application');
    pickerCanvas.title = 'Arrows choose, Enter takes, Tab goes to the other picker, Escape closes';
    pickerCanvas.addEventListener('pointerdown', function (event) {
      if (!glowPage.isRunning() || event.button !== 0) return;
      event.preventDefault();
      var box = pickerCanvas.getBoundingClientRect();
      wakeIf(_glow_page_picker(kPickerPointer, Math.floor((event.clientX - box.left) * pickerSource.width / box.width),
                               Math.floor((event.clientY - box.top) * pickerSource.height / box.height)));
    });
    pickerCanvas.addEventListener('contextmenu', function (event) { event.preventDefault(); });
    pickers.appendChild(pickerCanvas);
  }

  // The host's picture of the open picker (RGBA, copied), or null once the
  // pickers closed; `room`: the height kept for the tallest picker.
  function showPickers(rgba, width, height, colours, room) {
    var wasOpen = !pickers.hidden;
    var sameSize = wasOpen && rgba && pickerSource.width === width && pickerSource.height === height;
    pickers.hidden = !rgba;
    if (rgba) {
      if (!pickerCanvas) makePickerCanvas();
      pickerSource.width = width;
      pickerSource.height = height;
      pickerSource.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
      colourShown = !!colours;
      pickerCanvas.setAttribute('aria-label', colours ? 'Colour picker' : 'Glyph picker');
      document.getElementById('glyph-tab').setAttribute('aria-pressed', colours ? 'false' : 'true');
      document.getElementById('colour-tab').setAttribute('aria-pressed', colours ? 'true' : 'false');
    }
    // A new choice in the same picker is drawn in the same place.
    if (sameSize) {
      drawPickers();
      return;
    }
    glowLayout.showPickers(rgba ? { width: width, height: height, room: room } : null);
    glowPage.layOut();
    var focused = document.activeElement;
    if (rgba && !wasOpen && (focused === canvas || focused === document.body ||
                             focused === document.getElementById('pickers-button'))) {
      pickerCanvas.focus();
    }
    if (!rgba && pickers.contains(focused)) canvas.focus();
  }

  // Each picker pixel a whole block of canvas pixels, as the layout sized it.
  function drawPickers() {
    if (pickers.hidden || !pickerCanvas || !pickerCanvas.width) return;
    var context = pickerCanvas.getContext('2d');
    context.imageSmoothingEnabled = false;
    context.drawImage(pickerSource, 0, 0, pickerCanvas.width, pickerCanvas.height);
  }

  pressOnPointer('glyph-tab', function () {
    if (colourShown) _glow_page_picker(kOtherPicker, 0, 0);
  });
  pressOnPointer('colour-tab', function () {
    if (!colourShown) _glow_page_picker(kOtherPicker, 0, 0);
  });
  pressOnPointer('picker-close', function () { _glow_page_picker(kClosePickers, 0, 0); });
  // Escape on the pickers' buttons closes them (on their picture it is the
  // pickers' own key).
  document.getElementById('picker-bar').addEventListener('keydown', function (event) {
    if (event.key !== 'Escape') return;
    event.preventDefault();
    _glow_page_picker(kClosePickers, 0, 0);
    canvas.focus();
  });
  document.querySelectorAll('#picker-bar button').forEach(function (button) {
    button.addEventListener('mousedown', function (event) { event.preventDefault(); });
  });

  // The buttons of the hand press as the pointer goes down on them, as the
  // pad's do, and on a click alone.
  function pressOnPointer(id, press) {
    var element = document.getElementById(id);
    element.addEventListener('pointerdown', function (event) {
      if (event.button === 0) press();
    });
    glowPads.pressOnClickAlone(element, press);
  }

  // The tools that do what a host key does (glow_page_tool's numbers).
  ['undo-button', 'redo-button', 'pickers-button', 'words-button'].forEach(function (id, tool) {
    pressOnPointer(id, function () {
      if (glowPage.isRunning()) wakeIf(_glow_page_tool(tool));
    });
  });

  // A line said again is changed by a space no one hears, so that screen
  // readers say it again.
  function say(text) {
    wordsLine.textContent = wordsLine.textContent === text ? text + '\u00a0' : text;
  }

  return {
    showPickers: showPickers,
    drawPickers: drawPickers,
    say: say,
    wordsShown: function (on) {
      document.getElementById('words-button').setAttribute('aria-pressed', on ? 'true' : 'false');
    },
    // #words in the page's address: the board in words from the start.
    wordsAsked: function () { return location.hash.slice(1).split(/[&,]/).indexOf('words') >= 0; },
  };
})();
