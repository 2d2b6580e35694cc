// Puts the page together as one self-contained file: the shell (page.html,
// its icon and title filled in) with the program's script minified in place
// of {{{ SCRIPT }}} and the WebAssembly deflated and in base64 inside it.
// Deflated, the WebAssembly takes 40 % of the room base64 alone takes, and
// gzip on the way gains almost nothing on either, so this halves the page
// for every server. The page inflates it with the browser's
// DecompressionStream (page.html: glowInflate), from a script of its own
// ahead of the program's so that it inflates while the rest is read.
//
// Usage: node page_assemble.js SHELL SCRIPT WASM OUT
'use strict';
const fs = require('fs');
const childProcess = require('child_process');
const { minify } = require('terser');

async function main() {
  const [shellPath, scriptPath, wasmPath, outPath] = process.argv.slice(2);
  const shell = fs.readFileSync(shellPath, 'utf8');
  // zopfli deflates about 6 % smaller than zlib's best.
  const wasm = childProcess.execFileSync('zopfli', ['--zlib', '-c', wasmPath], { maxBuffer: 1 << 26 }).toString('base64');
  // The top-level names stay: the page's inline scripts and the program's
  // calls find each other by them.
  const minified = await minify(fs.readFileSync(scriptPath, 'utf8'), {
    ecma: 2017, compress: { passes: 2 }, mangle: true, format: { comments: false },
  });
  if (!shell.includes('{{{ SCRIPT }}}')) throw new Error(shellPath + ' has no {{{ SCRIPT }}}');
  const script = '<script>var glowWasm = glowInflate("' + wasm + '");</script>\n<script>' +
                 minified.code.replace(/<\/script/gi, '<\\/script') + '</script>';
  fs.writeFileSync(outPath, shell.replace('{{{ SCRIPT }}}', () => script));
}

main().catch((error) => {
  console.error('page_assemble: ' + error.message);
  process.exit(1);
});
