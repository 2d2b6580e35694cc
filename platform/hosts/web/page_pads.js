// Game pads and the on-screen pad of touch screens. Both press the standard
// pad's buttons; which key a button gives is the C++ side's (the pad legend).
var glowPads = (function () {
  'use strict';
  // Keys that repeat while an on-screen button is held: arrows, L, R, - and +.
  var kRepeatingButtons = [4, 5, 6, 7, 12, 13, 14, 15];
  var kRepeatDelayMs = 400, kRepeatIntervalMs = 90;
  var kPadPollMs = 16;
  // How long after a pointer lifts its own click may still come.
  var kClickAfterPointerMs = 500;
  // Set in this browser's local storage while the visitor has game pads on.
  var kPadsStorageKey = 'glowmarquint.gamePads';

  // The page's side: isRunning(), hasKeyboard(), wake(), layOut(), notice(text).
  var page = null;
  var padTimer = 0;
  var padsHeld = {};
  var padsOn = readPadsOn();
  var listeningForPads = false;

  // Game pads: polled only while one is connected and the page listens.
  function pollPads() {
    padTimer = 0;
    if (!page.isRunning() || !listeningForPads) return;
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
    if (pressed) page.wake();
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

  // Starts or stops listening as the run, the keyboard and the tab's
  // visibility allow.
  function listenForPads() {
    var listen = page.isRunning() && padsOn && page.hasKeyboard() && document.visibilityState !== 'hidden';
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
        page.layOut();
      });
    }
    window.addEventListener('touchstart', function () {
      if (!document.body.classList.contains('touch')) {
        document.body.classList.add('touch');
        page.layOut();
      }
    }, { passive: true });
  }

  // A button is held while any finger or pointer is on it: its repeat
  // starts with the first and ends when the last lets go.
  function setUpPadButton(element) {
    var index = Number(element.dataset.button);
    var repeats = kRepeatingButtons.indexOf(index) >= 0;
    var timer = 0;
    var pointers = [];
    function press() {
      if (page.isRunning() && _glow_page_pad_button(index)) page.wake();
    }
    function release(event) {
      var at = pointers.indexOf(event.pointerId);
      if (at < 0) return;
      pointers.splice(at, 1);
      if (pointers.length) return;
      clearTimeout(timer);
      timer = 0;
      element.classList.remove('held');
    }
    element.addEventListener('pointerdown', function (event) {
      event.preventDefault();
      if (pointers.indexOf(event.pointerId) >= 0) return;
      pointers.push(event.pointerId);
      if (element.setPointerCapture) element.setPointerCapture(event.pointerId);
      if (pointers.length > 1) return;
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
    element.addEventListener('lostpointercapture', release);
    pressOnClickAlone(element, press);
    element.addEventListener('contextmenu', function (event) { event.preventDefault(); });
  }

  // A click that no pointer press made (the keyboard, a screen reader,
  // switch access, click()) presses a button that the pointer presses as it
  // goes down; the click that follows a pointer's press has pressed it
  // already. (A tap's click may never come: one during a swipe's fling
  // stops the fling instead.)
  function pressOnClickAlone(element, press) {
    var pressedByPointer = false, pointerLifted = 0;
    element.addEventListener('pointerdown', function () {
      pressedByPointer = true;
      clearTimeout(pointerLifted);
    });
    element.addEventListener('pointerup', function () {
      pointerLifted = setTimeout(function () { pressedByPointer = false; }, kClickAfterPointerMs);
    });
    element.addEventListener('click', function () {
      if (pressedByPointer) pressedByPointer = false;
      else press();
    });
  }

  // `pageSide`: see `page` above.
  function setUp(pageSide) {
    page = pageSide;
    var padButton = document.getElementById('pad-button');
    padButton.setAttribute('aria-pressed', padsOn ? 'true' : 'false');
    padButton.hidden = !navigator.getGamepads;
    padButton.addEventListener('click', function () {
      setPadsOn(!padsOn);
      page.notice(padsOn ? 'Game pads on: press a pad button' : 'Game pads off');
    });
    document.addEventListener('visibilitychange', listenForPads);
    setUpOnScreenPad();
  }

  return { setUp: setUp, update: listenForPads, pressOnClickAlone: pressOnClickAlone };
})();
