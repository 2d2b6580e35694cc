"""The browser page's figures for boards, printed as NAME<TAB>VALUE<TAB>UNIT
lines. Usage: web_boards_bench.py PAGE REPLAY_TOOL (see web_boards.bench)."""

import os
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'web'))
import page_driver  # noqa: E402
from page_driver import Page, key_of  # noqa: E402

RUNS = 20

# Every cell a different glyph and colour: the longest typing there is.
FULL_BOARD = ''.join(f'0.60 key {token}\n' for token in
                     ['R'] * 3 + ['+'] * 2 + ['A'] + [step for _ in range(39) for step in ('Right', 'B', 'R', '+')])


def row(name, value, unit):
    print(f'web: {name}\t{value}\t{unit}', flush=True)


def main():
    page_file, replay_tool = sys.argv[1], sys.argv[2]
    reason = page_driver.why_chromium_cannot_run()
    if reason or not os.path.isfile(page_file) or not os.path.isfile(replay_tool):
        row('boards not measured', '-', reason or 'the page or the replay tool is missing (make build web)')
        return 0
    with tempfile.TemporaryDirectory(prefix='glow-web-boards-') as folder:
        script = '0.50 key Enter\n' + FULL_BOARD + '2.00 snapshot full.png\n2.00 snapshot full.ans\n'
        page_driver.replay(replay_tool, script, folder)
        with Page('file://' + os.path.abspath(page_file), 1280, 960) as page:
            page.wait_for(lambda: page.js('return glowPage.isRunning()'))
            # Keeping beside 19 boards kept before, as a page used for long has them.
            keep_ms = page.js('''
                const bytes = new Uint8Array(1843).fill(15); bytes[0] = 1; bytes[1] = 40; bytes[2] = 23;
                for (let i = 0; i < 19; i++) glowArt.keepBoard(1000 + i, bytes);
                const times = [];
                for (let i = 0; i < arguments[0]; i++) {
                  const start = performance.now();
                  glowArt.keepBoard(1, bytes);
                  times.push(performance.now() - start);
                }
                return times;''', RUNS)
            page.press(key_of('Enter'))
            opens = {}
            for name in ('full.png', 'full.ans'):
                times = []
                for _ in range(5):
                    page.press(key_of('X'))
                    time.sleep(0.3)
                    before = page.js('return glowPage.measurements.presents')
                    start = time.monotonic()
                    page.choose_file('#open-file', os.path.join(folder, name))
                    # Done when the page has drawn and gone quiet for a moment.
                    page.wait_for(lambda: page.js('return glowPage.measurements.presents') > before, 10, 0.002)
                    last = page.js('return glowPage.measurements.presents')
                    while True:
                        time.sleep(0.05)
                        now = page.js('return glowPage.measurements.presents')
                        if now == last:
                            break
                        last = now
                    times.append((time.monotonic() - start - 0.05) * 1000)
                opens[name] = statistics.median(times)
    row(f'keep one board beside 19 others (median of {RUNS})', f'{statistics.median(keep_ms):.2f}', 'ms')
    row('open a full board from a saved picture, to the screen (median of 5)', f'{opens["full.png"]:.0f}', 'ms')
    row('open a full board from ANSI art, to the screen (median of 5)', f'{opens["full.ans"]:.0f}', 'ms')
    return 0


if __name__ == '__main__':
    sys.exit(main())
