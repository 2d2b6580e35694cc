// The page's pictures: the host (page_png.h) gives the PNG's head and its
// rows, the browser deflates the rows, and the host makes the picture's end
// of them.
var glowPng = (function () {
  'use strict';

  // Whether this browser can write pictures (it deflates them).
  function canEncode() {
    return typeof CompressionStream !== 'undefined';
  }

  // A promise of the picture as a Blob.
  function encode(head, rows) {
    var deflated = new Blob([rows]).stream().pipeThrough(new CompressionStream('deflate'));
    return new Response(deflated).arrayBuffer().then(function (compressed) {
      var bytes = new Uint8Array(compressed);
      var end = glowPage.withHeapCopy(bytes, function (pointer) {
        var at = _glow_page_picture_end(pointer, bytes.length);
        return HEAPU8.slice(at, at + _glow_page_picture_end_size());
      });
      return new Blob([head, end], { type: 'image/png' });
    });
  }

  return { canEncode: canEncode, encode: encode };
})();
