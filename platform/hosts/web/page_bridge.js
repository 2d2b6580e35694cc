// The web host's calls into the page (page.js holds the page's side).
mergeInto(LibraryManager.library, {
  glow_page_open: function () { glowPage.open(); },
  glow_page_present: function (rgba, left, top, right, bottom) {
    glowPage.present(HEAPU8.subarray(rgba, rgba + 320 * 200 * 4), left, top, right, bottom);
  },
  // Gives control back to the browser until the page wakes the program
  // (input) or the local clock's half-second count changes.
  glow_page_wait: function () {
    return Asyncify.handleSleep(function (wakeUp) { glowPage.sleep(wakeUp); });
  },
  glow_page_local_milliseconds: function () { return glowPage.localMilliseconds(); },
  glow_page_save_picture: function (pixels, palette, name) {
    glowPage.savePicture(HEAPU8.slice(pixels, pixels + 320 * 200), HEAPU8.slice(palette, palette + 768),
                         UTF8ToString(name));
  },
  glow_page_toggle_full_screen: function () { glowPage.toggleFullScreen(); },
  glow_page_close: function () { glowPage.close(); },
  glow_page_run_ended: function (exitStatus) { glowPage.runEnded(exitStatus); },
});
