"""The browser page's figures, printed as NAME<TAB>VALUE<TAB>UNIT lines.
Usage: web_bench.py PAGE (see web.bench). GLOW_WEB_IDLE_SECONDS sets the
idle measurements (20 s), GLOW_WEB_KEYS the keys timed (200)."""

import gzip
import http.server
import os
import re
import statistics
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'web'))
import page_driver  # noqa: E402
from page_driver import Page, key_of  # noqa: E402

SECONDS = float(os.environ.get('GLOW_WEB_IDLE_SECONDS', '20'))
KEYS = int(os.environ.get('GLOW_WEB_KEYS', '200'))

STILL_CANVAS = '''<!doctype html><html><body style="margin:0;background:#000">
<canvas id="screen" width="1200" height="900"></canvas><script>
const c = document.getElementById('screen').getContext('2d');
c.fillStyle = '#35a'; c.fillRect(100, 100, 1000, 700);
</script></body></html>'''

# What the editor's blink costs at the least: the same canvas with one 8 x 8
# block toggled at every half second.
BLINKING_BLOCK = STILL_CANVAS.replace('</script>', '''
let lit = false;
(function blink() {
  lit = !lit;
  c.fillStyle = lit ? '#fff' : '#35a';
  c.fillRect(600, 400, 8, 8);
  setTimeout(blink, 500 - Date.now() % 500 + 1);
})();
</script>''')

# The visitor has turned game pads on: the page listens for them, and
# Chromium polls the system's pads for it.
PADS_ON = "localStorage.setItem('glowmarquint.gamePads', 'on');"


def row(name, value, unit):
    print(f'web: {name}\t{value}\t{unit}', flush=True)


def idle_cpu_percent(page, seconds):
    before_cpu, before = page.browser_cpu_seconds(), time.monotonic()
    time.sleep(seconds)
    return 100.0 * (page.browser_cpu_seconds() - before_cpu) / (time.monotonic() - before)


def first_picture(page, timeout=30):
    return page.wait_for(lambda: page.js('return glowPage.measurements.firstPictureMs'), timeout)


# Chromium DevTools' "Slow 3G": 2 s of latency and 50,000 bytes a second.
SLOW_3G = {'offline': False, 'latency': 2000, 'downloadThroughput': 50000, 'uploadThroughput': 50000}


def serve(path):
    """A web server on this machine for the page alone, at /page.html as it
    is and at /page.gz.html gzipped (Content-Encoding), as servers send it."""
    with open(path, 'rb') as file:
        plain = file.read()
    bodies = {'/page.html': (plain, None), '/page.gz.html': (gzip.compress(plain, 9), 'gzip')}

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            body, encoding = bodies.get(self.path, (None, None))
            if body is None:
                self.send_error(404)
                return
            self.send_response(200)
            self.send_header('Content-Type', 'text/html')
            self.send_header('Cache-Control', 'no-store')
            if encoding:
                self.send_header('Content-Encoding', encoding)
            self.send_header('Content-Length', str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *arguments):
            pass

    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f'http://127.0.0.1:{server.server_address[1]}'


def throttled_first_pictures(page, url, cpu_rate, network=None, loads=3):
    """Milliseconds from the start of each load to the first picture, with
    the browser's CPU slowed `cpu_rate` times and the network emulated."""
    page.cdp('Network.enable')
    page.cdp('Network.setCacheDisabled', cacheDisabled=True)
    if network:
        page.cdp('Network.emulateNetworkConditions', **network)
    page.cdp('Emulation.setCPUThrottlingRate', rate=cpu_rate)
    times = []
    for _ in range(loads):
        page.driver.get(url)
        times.append(first_picture(page, 120))
    page.cdp('Emulation.setCPUThrottlingRate', rate=1)
    page.cdp('Network.emulateNetworkConditions', offline=False, latency=0, downloadThroughput=-1,
             uploadThroughput=-1)
    return times


def main():
    url = 'file://' + os.path.abspath(sys.argv[1])
    reason = page_driver.why_chromium_cannot_run()
    if reason or not os.path.isfile(sys.argv[1]):
        row('not measured', '-', reason or f'{sys.argv[1]} is missing (make web)')
        return 0
    with open(sys.argv[1], 'rb') as file:
        whole = file.read()
    row('page size', (len(whole) + 1023) // 1024, 'KiB')
    row('page size, gzipped (gzip -9)', (len(gzip.compress(whole, 9)) + 1023) // 1024, 'KiB')
    inline = re.search(rb'base64,([A-Za-z0-9+/=]{1000,})', whole)
    if inline:
        row('WebAssembly inline in the page, as base64', (len(inline.group(1)) + 1023) // 1024, 'KiB')

    references = {}
    for name, text in (('still', STILL_CANVAS), ('blinking', BLINKING_BLOCK)):
        with tempfile.NamedTemporaryFile('w', suffix='.html') as reference:
            reference.write(text)
            reference.flush()
            with Page('file://' + reference.name, 1280, 960) as page:
                time.sleep(2)
                references[name] = idle_cpu_percent(page, SECONDS)

    with Page(url, 1280, 960) as page:
        loads = [first_picture(page)]
        for _ in range(4):
            page.driver.get(url)
            loads.append(first_picture(page))
        page.press(key_of('Enter'))
        time.sleep(2)
        editor_cpu = idle_cpu_percent(page, SECONDS)

        page.js('glowPage.measurements.keyToPictureMs.length = 0')
        for i in range(KEYS):
            count = page.js('return glowPage.measurements.keyToPictureMs.length')
            page.press(key_of('R' if i % 2 == 0 else 'L'))
            page.wait_for(lambda: page.js('return glowPage.measurements.keyToPictureMs.length') > count, 10, 0.002)
        latencies = sorted(page.js('return glowPage.measurements.keyToPictureMs'))

    server, address = serve(sys.argv[1])
    try:
        with Page(url, 1280, 960) as page:
            slowed = throttled_first_pictures(page, url, 4, loads=5)
        with Page(address + '/page.html', 1280, 960) as page:
            slow_link = throttled_first_pictures(page, address + '/page.html', 6, SLOW_3G)
            slow_link_gzipped = throttled_first_pictures(page, address + '/page.gz.html', 6, SLOW_3G)
    finally:
        server.shutdown()
        server.server_close()

    with Page(url, 1280, 960, before_load=PADS_ON) as page:
        page.press(key_of('Enter'))
        time.sleep(2)
        pads_cpu = idle_cpu_percent(page, SECONDS)

    row(f'idle CPU of the browser, editor blinking ({SECONDS:g} s)', f'{editor_cpu:.2f}', '% of a core')
    row(f'idle CPU of the browser, a canvas blinking one block ({SECONDS:g} s)', f'{references["blinking"]:.2f}',
        '% of a core')
    row(f'idle CPU of the browser, a still canvas ({SECONDS:g} s)', f'{references["still"]:.2f}', '% of a core')
    row(f'idle CPU of the browser, editor blinking, game pads on ({SECONDS:g} s)', f'{pads_cpu:.2f}',
        '% of a core')
    row('load to first picture (median of 5)', f'{statistics.median(loads):.0f}', 'ms')
    row('load to first picture, CPU slowed 4x (median of 5)', f'{statistics.median(slowed):.0f}', 'ms')
    row('load to first picture, slow 3G and CPU slowed 6x (median of 3)',
        f'{statistics.median(slow_link) / 1000:.2f}', 's')
    row('load to first picture, slow 3G and CPU slowed 6x, gzipped (median of 3)',
        f'{statistics.median(slow_link_gzipped) / 1000:.2f}', 's')
    row(f'key to canvas change, median of {len(latencies)}', f'{statistics.median(latencies):.2f}', 'ms')
    row(f'key to canvas change, 95th percentile', f'{latencies[int(len(latencies) * 0.95) - 1]:.2f}', 'ms')
    return 0


if __name__ == '__main__':
    sys.exit(main())
