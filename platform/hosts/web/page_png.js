// The page's pictures: the screen as an 8-bit indexed PNG with all 256
// palette entries and, where given, the board chunk, as the desktop hosts
// write them.
var glowPng = (function () {
  'use strict';
  var kWidth = 320, kHeight = 200;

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

  // Whether this browser can write pictures (it deflates them).
  function canEncode() {
    return typeof CompressionStream !== 'undefined';
  }

  // A promise of the picture as a Blob. `boardChunk`: the board's values
  // (the glBd chunk's data), or empty.
  function encode(pixels, palette, boardChunk) {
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

  return { canEncode: canEncode, encode: encode };
})();
