"""The browser page's figures, printed as NAME<TAB>VALUE<TAB>UNIT lines.
Usage: web_bench.py PAGE (see web.bench). GLOW_WEB_IDLE_SECONDS sets the
idle measurements (20 s), GLOW_WEB_KEYS the keys timed (200)."""

import os
import statistics
import sys
import tempfile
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


def first_picture(page):
    return page.wait_for(lambda: page.js('return glowPage.measurements.firstPictureMs'), 30)


def main():
    url = 'file://' + os.path.abspath(sys.argv[1])
    reason = page_driver.why_chromium_cannot_run()
    if reason or not os.path.isfile(sys.argv[1]):
        row('not measured', '-', reason or f'{sys.argv[1]} is missing (make web)')
        return 0
    row('page size', (os.path.getsize(sys.argv[1]) + 1023) // 1024, 'KiB')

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
    row(f'key to canvas change, median of {len(latencies)}', f'{statistics.median(latencies):.2f}', 'ms')
    row(f'key to canvas change, 95th percentile', f'{latencies[int(len(latencies) * 0.95) - 1]:.2f}', 'ms')
    return 0


if __name__ == '__main__':
    sys.exit(main())
