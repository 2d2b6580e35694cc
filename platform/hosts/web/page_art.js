// The page's side of keeping and opening boards: the browser's IndexedDB
// holding the kept boards, the "Open picture" button and files dropped onto
// the page. Which board to keep, offer or bring back, and how a file becomes
// a board, are the C++ side's rules (platform/keeping/, platform/boards/board_files.h); this
// file only stores bytes and hands files over.
//
// Every kept board is read into memory before the program starts, so that
// the C++ side never waits for the browser; each one it keeps is written at
// once in a transaction the browser puts on the disk before it calls it
// done, so that a crash of the browser a moment later loses nothing written.
var glowArt = (function () {
  'use strict';
  var kDatabase = 'glowmarquint';
  var kBoards = 'boards';
  // Where earlier pages kept their boards: read once, moved into the database.
  var kLocalStoragePrefix = 'glowmarquint.board.';
  // Each page's run holds a lock of this name while it goes: its boards are
  // never pruned by another tab.
  var kRunLockPrefix = 'glowmarquint.run.';
  // The longest the start waits for the database, which a tab of an older
  // page that holds it open may keep from opening.
  var kLongestOpeningMs = 5000;
  var kNoStorage = 1, kStorageFull = 2, kRefused = 3;

  var database = null;
  var available = true;
  var kept = [];  // every kept board: { key, run, sequence, number, keptAt, board (bytes or null) }
  var liveRuns = {};
  var failure = 0;
  var hiding = false;  // the page is being hidden or closed
  // This page load's run: no two loads (or tabs) share one.
  var run = { name: Date.now().toString(36) + '-' + Math.random().toString(36).slice(2, 8), sequence: 1 };

  function recordOf(value) {
    var record = value && typeof value === 'object' ? value : {};
    var keptAt = Number(record.keptAt);
    return {
      key: String(record.key),
      run: typeof record.run === 'string' ? record.run : String(record.key),
      sequence: Number(record.sequence) >= 0 ? Math.floor(Number(record.sequence)) : 0,
      number: Number(record.number) >= 1 ? Math.floor(Number(record.number)) : 1,
      keptAt: keptAt > 0 && keptAt < 1e15 ? Math.floor(keptAt) : 0,
      board: record.board instanceof Uint8Array ? record.board : null,
    };
  }

  function isFull(error) { return !!error && error.name === 'QuotaExceededError'; }

  function write(record, onFailure) {
    try {
      var transaction = database.transaction(kBoards, 'readwrite', { durability: 'strict' });
      transaction.objectStore(kBoards).put(record);
      transaction.onabort = function () { onFailure(transaction.error); };
    } catch (error) {
      onFailure(error);
    }
  }

  function takeFailure(error) {
    failure = isFull(error) ? kStorageFull : kRefused;
    glowPage.wake();
  }

  function localStorageOrNull() {
    try {
      return window.localStorage || null;
    } catch (error) {
      return null;  // storage blocked for this page
    }
  }

  function base64Of(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; i++) text += String.fromCharCode(bytes[i]);
    return btoa(text);
  }

  // A board kept as the page is hidden or closed goes into local storage
  // too: the browser may end the page before its database has the board,
  // but it keeps what local storage was given. The next load takes it in.
  function keepInLocalStorage(record) {
    var store = localStorageOrNull();
    if (!store) return;
    try {
      store.setItem(kLocalStoragePrefix + record.key, JSON.stringify({
        key: record.key, run: record.run, sequence: record.sequence, number: record.number,
        keptAt: record.keptAt, board: base64Of(record.board) }));
    } catch (error) {
      // Full: the database may still have it.
    }
  }

  // What local storage holds of boards: kept as a page was hidden, or by an
  // earlier page (which kept them there alone; of no run's sequence, they
  // come before every run of the database). Into the database with them,
  // where the database has nothing newer; damaged ones too, as they are.
  function takeFromLocalStorage() {
    var store = localStorageOrNull();
    if (!store) return;
    var keys = [];
    for (var i = 0; i < store.length; i++) {
      var key = store.key(i);
      if (key && key.indexOf(kLocalStoragePrefix) === 0) keys.push(key);
    }
    keys.forEach(function (key) {
      var value = {};
      try {
        value = JSON.parse(store.getItem(key)) || {};
      } catch (error) {
        value = {};
      }
      var bytes = null;
      try {
        if (typeof value.board === 'string') bytes = Uint8Array.from(atob(value.board), function (c) { return c.charCodeAt(0); });
      } catch (error) {
        bytes = null;
      }
      var earlier = 'earlier.' + key.slice(kLocalStoragePrefix.length);
      var record = recordOf({ key: value.run ? value.key : earlier, run: value.run || earlier,
                              sequence: value.run ? value.sequence : 0, number: value.run ? value.number : 1,
                              keptAt: value.keptAt, board: bytes });
      var held = kept.filter(function (other) { return other.key === record.key; })[0];
      if (!held || held.keptAt < record.keptAt) {
        kept = kept.filter(function (other) { return other !== held; });
        kept.push(record);
        write(record, function () {});
      }
      store.removeItem(key);
    });
  }

  function refreshLiveRuns() {
    if (!navigator.locks || !navigator.locks.query) return;
    navigator.locks.query().then(function (state) {
      var live = {};
      (state.held || []).forEach(function (lock) {
        if (lock.name && lock.name.indexOf(kRunLockPrefix) === 0) live[lock.name.slice(kRunLockPrefix.length)] = true;
      });
      live[run.name] = true;
      liveRuns = live;
    }, function () {});
  }

  // Reads every kept board, then lets the program start.
  function openDatabase(ready) {
    var opening;
    try {
      opening = window.indexedDB.open(kDatabase, 1);
    } catch (error) {
      available = false;
      ready();
      return;
    }
    var givenUp = setTimeout(function () {
      available = false;
      ready();
    }, kLongestOpeningMs);
    opening.onupgradeneeded = function () { opening.result.createObjectStore(kBoards, { keyPath: 'key' }); };
    opening.onerror = function () {
      clearTimeout(givenUp);
      available = false;
      ready();
    };
    opening.onsuccess = function () {
      database = opening.result;
      // A newer page asks for the database: this one lets it have it.
      database.onversionchange = function () { database.close(); };
      var reading = database.transaction(kBoards, 'readonly').objectStore(kBoards).getAll();
      reading.onsuccess = function () {
        clearTimeout(givenUp);
        kept = reading.result.map(recordOf);
        takeFromLocalStorage();
        kept.forEach(function (record) { run.sequence = Math.max(run.sequence, record.sequence + 1); });
        ready();
      };
      reading.onerror = opening.onerror;
    };
  }

  // In memory at once, and on the disk once the browser has committed it;
  // a failure comes back through takeFailure.
  function keepBoard(number, bytes) {
    if (!database) {
      failure = kNoStorage;
      return;
    }
    var record = { key: run.name + '-' + number, run: run.name, sequence: run.sequence, number: number,
                   keptAt: Date.now(), board: bytes };
    kept = kept.filter(function (other) { return other.key !== record.key; });
    kept.push(record);
    write(record, takeFailure);
    if (hiding) keepInLocalStorage(record);
    refreshLiveRuns();
  }

  function removeBoard(key) {
    kept = kept.filter(function (record) { return record.key !== key; });
    if (!database) return;
    try {
      database.transaction(kBoards, 'readwrite').objectStore(kBoards).delete(key);
    } catch (error) {
      // Gone at the next pruning.
    }
  }

  if (navigator.locks && navigator.locks.request) {
    navigator.locks.request(kRunLockPrefix + run.name, function () { return new Promise(function () {}); })
      .catch(function () {});
  }
  addRunDependency('glowmarquint kept boards');
  openDatabase(function () {
    refreshLiveRuns();
    removeRunDependency('glowmarquint kept boards');
  });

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
    if (!file) return;
    if (!glowPage.isRunning()) {
      // Chosen while the page starts (it reads its kept boards first):
      // opened once the program runs.
      if (!glowPage.started()) setTimeout(function () { openFile(file); }, 50);
      return;
    }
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
    if (!glowPage.isRunning()) return;
    hiding = true;
    try {
      _glow_page_keep_now();
    } finally {
      hiding = false;
    }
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

  // Whether the page has told its news in this browser, and remembering
  // that it has; told where nothing can be remembered.
  var kNewsToldPrefix = 'glowmarquint.started.';
  function newsTold(host) {
    var store = localStorageOrNull();
    try {
      return !store || store.getItem(kNewsToldPrefix + host) !== null;
    } catch (error) {
      return true;  // blocked
    }
  }
  function rememberNewsTold(host) {
    var store = localStorageOrNull();
    try {
      if (store) store.setItem(kNewsToldPrefix + host, '1');
    } catch (error) {
      // Full: told again next time.
    }
  }

  return {
    newsTold: newsTold,
    rememberNewsTold: rememberNewsTold,
    keptBoardCount: function () { return available ? kept.length : -1; },
    keptBoardNumber: function (index, field) {
      var record = kept[index];
      if (!record) return 0;
      return [record.sequence, record.number, record.keptAt, liveRuns[record.run] ? 1 : 0][field] || 0;
    },
    keptBoardText: function (index, field) { return kept[index] ? [kept[index].key, kept[index].run][field] : ''; },
    keptBoardBytes: function (index) { return kept[index] ? kept[index].board : null; },
    keepBoard: keepBoard,
    removeBoard: removeBoard,
    takeFailure: function () {
      var taken = failure;
      failure = 0;
      return taken;
    },
    openFile: openFile,
  };
})();
