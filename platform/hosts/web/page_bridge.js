// The web host's calls into the page (page.js holds the page's side).
mergeInto(LibraryManager.library, {
  glow_page_open: function () { glowPage.open(); },
  glow_page_present: function (rgba, left, top, right, bottom) {
    glowPage.present(HEAPU8.subarray(rgba, rgba + 320 * 200 * 4), left, top, right, bottom);
  },
  // Gives control back to the browser until the page wakes the program
  // (input) or the local clock's half-second count changes.
  // Sooner when `wakeWithinMs` is not negative (the board is due to be kept).
  glow_page_wait: function (wakeWithinMs) {
    return Asyncify.handleSleep(function (wakeUp) { glowPage.sleep(wakeUp, wakeWithinMs); });
  },
  glow_page_local_milliseconds: function () { return glowPage.localMilliseconds(); },
  glow_page_save_picture: function (head, headSize, rows, rowsSize, name) {
    glowPage.savePicture(HEAPU8.slice(head, head + headSize), HEAPU8.slice(rows, rows + rowsSize),
                         UTF8ToString(name));
  },
  glow_page_notice: function (text, failed, lastingMs) { glowPage.notice(UTF8ToString(text), failed, lastingMs); },
  glow_page_end_notice: function () { glowPage.endNotice(); },
  glow_page_kept_board_count: function () { return glowArt.keptBoardCount(); },
  glow_page_kept_board_number: function (index, field) { return glowArt.keptBoardNumber(index, field); },
  glow_page_kept_board_text: function (index, field, buffer, capacity) {
    var bytes = new TextEncoder().encode(glowArt.keptBoardText(index, field));
    if (bytes.length <= capacity) HEAPU8.set(bytes, buffer);
    return bytes.length;
  },
  glow_page_kept_board_bytes: function (index, buffer, capacity) {
    var bytes = glowArt.keptBoardBytes(index);
    if (!bytes) return -1;
    if (bytes.length <= capacity) HEAPU8.set(bytes, buffer);
    return bytes.length;
  },
  glow_page_keep_board: function (number, data, size) {
    glowArt.keepBoard(number, HEAPU8.slice(data, data + size));
  },
  glow_page_remove_kept_board: function (key) { glowArt.removeBoard(UTF8ToString(key)); },
  glow_page_keep_failure: function () { return glowArt.takeFailure(); },
  glow_page_news_told: function (host) { return glowArt.newsTold(UTF8ToString(host)) ? 1 : 0; },
  glow_page_remember_news_told: function (host) { glowArt.rememberNewsTold(UTF8ToString(host)); },
  glow_page_toggle_full_screen: function () { glowPage.toggleFullScreen(); },
  glow_page_show_pickers: function (rgba, width, height, colours, room) {
    glowHand.showPickers(rgba ? HEAPU8.slice(rgba, rgba + width * height * 4) : null, width, height, colours, room);
  },
  glow_page_say: function (text) { glowHand.say(UTF8ToString(text)); },
  glow_page_words_asked: function () { return glowHand.wordsAsked() ? 1 : 0; },
  glow_page_words_shown: function (on) { glowHand.wordsShown(on); },
  glow_page_close: function () { glowPage.close(); },
  glow_page_run_ended: function (exitStatus) { glowPage.runEnded(exitStatus); },
});
