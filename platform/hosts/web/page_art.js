// The page's side of keeping and opening boards: the page's local storage
// holding the kept boards, the "Open picture" button and files dropped onto
// the page. Which board to keep, offer or bring back, and how a file becomes
// a board, are the C++ side's rules (web_boards.h, page_boards.h); this file
// only stores bytes and hands files over.
var glowArt = (function () {
  'use strict';
  var kPrefix = 'glowmarquint.board.';
  // Readable boards beyond these, oldest first, make room for new ones;
  // damaged ones stay for the user.
  var kMostBoardsKept = 20;
  // This page load's entries: no two loads (or tabs) share one.
  var runName = Date.now().toString(36) + '-' + Math.random().toString(36).slice(2, 8);
  var listed = [];

  function storage() {
    try {
      return window.localStorage || null;
    } catch (error) {
      return null;  // storage blocked for this page
    }
  }

  function base64OfBytes(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; i++) text += String.fromCharCode(bytes[i]);
    return btoa(text);
  }

  function bytesOfBase64(text) {
    var decoded = atob(text);
    var bytes = new Uint8Array(decoded.length);
    for (var i = 0; i < decoded.length; i++) bytes[i] = decoded.charCodeAt(i);
    return bytes;
  }

  // An entry as stored: its time (0 where unknown) and its bytes (null
  // where they cannot be read).
  function readEntry(value) {
    var entry = { keptAt: 0, bytes: null };
    try {
      var parsed = JSON.parse(value);
      var keptAt = parsed && Number(parsed.keptAt);
      if (keptAt > 0 && keptAt < 1e15) entry.keptAt = Math.floor(keptAt);
      if (parsed && typeof parsed.board === 'string') entry.bytes = bytesOfBase64(parsed.board);
    } catch (error) {
      entry.bytes = null;
    }
    return entry;
  }

  function keptKeys(store) {
    var keys = [];
    for (var i = 0; i < store.length; i++) {
      var key = store.key(i);
      if (key && key.indexOf(kPrefix) === 0) keys.push(key);
    }
    return keys;
  }

  function removeOldBoards(store) {
    var readable = [];
    keptKeys(store).forEach(function (key) {
      var entry = readEntry(store.getItem(key));
      if (entry.bytes) readable.push({ key: key, keptAt: entry.keptAt });
    });
    readable.sort(function (a, b) { return b.keptAt - a.keptAt; });
    readable.slice(kMostBoardsKept).forEach(function (old) { store.removeItem(old.key); });
  }

  // 0 when kept, 1 without storage, 2 when the storage refused it (full).
  function keepBoard(entry, bytes) {
    var store = storage();
    if (!store) return 1;
    try {
      var value = JSON.stringify({ keptAt: Date.now(), board: base64OfBytes(bytes) });
      store.setItem(kPrefix + runName + '-' + entry, value);
    } catch (error) {
      return 2;
    }
    removeOldBoards(store);
    return 0;
  }

  // Reads the kept boards afresh, newest first: how many, or -1 without storage.
  function listKeptBoards() {
    var store = storage();
    if (!store) return -1;
    listed = keptKeys(store).map(function (key) { return readEntry(store.getItem(key)); });
    listed.sort(function (a, b) { return b.keptAt - a.keptAt; });
    return listed.length;
  }

  function withName(name, call) {
    var stack = stackSave();
    try {
      return call(allocateUTF8OnStack(name));
    } finally {
      stackRestore(stack);
    }
  }

  function refuse(name, cause) {
    withName(name, function (namePointer) {
      withName(cause, function (causePointer) { _glow_page_open_refused(namePointer, causePointer); });
    });
  }

  // A picture without the board chunk: the pixels of the picture the host
  // made of it, as the browser decodes them, without colour management, so
  // that the levels stay.
  function openPixels(file) {
    var at = _glow_page_picture_to_decode();
    var picture = new Blob([HEAPU8.slice(at, at + _glow_page_picture_to_decode_size())], { type: 'image/png' });
    var decoding = typeof createImageBitmap === 'function'
      ? createImageBitmap(picture, { colorSpaceConversion: 'none', premultiplyAlpha: 'none' })
      : Promise.reject(new Error('no decoder'));
    decoding.then(function (bitmap) {
      var canvas = document.createElement('canvas');
      canvas.width = bitmap.width;
      canvas.height = bitmap.height;
      var context = canvas.getContext('2d', { willReadFrequently: true });
      context.drawImage(bitmap, 0, 0);
      var rgba = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
      if (!glowPage.isRunning()) return;
      glowPage.withHeapCopy(rgba, function (pointer) {
        withName(file.name, function (name) { _glow_page_open_pixels(pointer, bitmap.width, bitmap.height, name); });
      });
      glowPage.wake();
    }, function () {
      if (glowPage.isRunning()) refuse(file.name, 'the browser cannot read the picture');
    });
  }

  function openFile(file) {
    if (!file || !glowPage.isRunning()) return;
    // Of a larger file, enough for the host to say what it is.
    var largest = _glow_page_largest_file();
    (file.size > largest ? file.slice(0, largest + 1) : file).arrayBuffer().then(function (buffer) {
      if (!glowPage.isRunning()) return;
      var bytes = new Uint8Array(buffer);
      var needsPixels = glowPage.withHeapCopy(bytes, function (pointer) {
        return withName(file.name, function (name) { return _glow_page_open_file(pointer, bytes.length, name); });
      });
      glowPage.wake();
      if (needsPixels) openPixels(file);
    }, function () {
      if (glowPage.isRunning()) refuse(file.name, 'the browser cannot read the file');
    });
  }

  function keepNow() {
    if (glowPage.isRunning()) _glow_page_keep_now();
  }

  var input = document.getElementById('open-file');
  document.getElementById('open-button').addEventListener('click', function () {
    if (glowPage.isRunning()) input.click();
  });
  input.addEventListener('change', function () {
    openFile(input.files[0]);
    input.value = '';
  });

  function carriesFiles(event) {
    return event.dataTransfer && Array.prototype.indexOf.call(event.dataTransfer.types, 'Files') >= 0;
  }
  document.addEventListener('dragover', function (event) {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = glowPage.isRunning() ? 'copy' : 'none';
    document.body.classList.add('dropping');
  });
  document.addEventListener('dragleave', function (event) {
    if (!event.relatedTarget) document.body.classList.remove('dropping');
  });
  document.addEventListener('drop', function (event) {
    document.body.classList.remove('dropping');
    if (!carriesFiles(event)) return;
    event.preventDefault();
    openFile(event.dataTransfer.files[0]);
  });

  // Hidden or closed, the page may not run again: the board is kept now.
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') keepNow();
  });
  window.addEventListener('pagehide', keepNow);

  return {
    keepBoard: keepBoard,
    listKeptBoards: listKeptBoards,
    keptBoardTime: function (index) { return listed[index] ? listed[index].keptAt : 0; },
    keptBoardBytes: function (index) { return listed[index] ? listed[index].bytes : null; },
    openFile: openFile,
  };
})();
