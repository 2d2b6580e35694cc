"""What the page loses when the browser crashes, printed as NAME<TAB>VALUE<TAB>UNIT
lines. Usage: web_crash_bench.py PAGE (see web_crash.bench).

Each trial types keys into a fresh browser profile, ends every process of
the browser with SIGKILL, starts the browser again on the same profile and
asks the page for its board back (Ctrl+O, then Ctrl+S: the saved picture's
board chunk says what came back). Each key is an R on the first cell, so
the cell's glyph counts the keys that came back.
"""

import os
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'web'))
import page_driver  # noqa: E402
from page_driver import Page, key_of  # noqa: E402

BLANK_GLYPH = 32
KEY_SPACING_S = 0.05
# Killed this long after the last key, as a crash in the middle of work.
CRASH_AFTER_LAST_KEY_S = 0.3
KEY_COUNTS = (40, 80, 118)
# Boards this old when the browser crashed: are they offered after it?
BOARD_AGES_S = (2.0, 2.5, 3.0, 3.5)
TRIALS = int(os.environ.get('GLOW_BENCH_RUNS', '3'))


def row(name, value, unit):
    print(f'web crash: {name}\t{value}\t{unit}', flush=True)


def start(url, folder):
    page = Page(url, 1280, 960, folder=folder)
    if not page.wait_for(lambda: page.js('return glowPage.isRunning()'), 30):
        page.close()
        raise RuntimeError('the page did not start')
    return page


def type_and_crash(url, folder, keys, wait_s):
    page = start(url, folder)
    page.press(key_of('Enter'))
    time.sleep(0.3)
    for _ in range(keys):
        page.press(key_of('R'))
        time.sleep(KEY_SPACING_S)
    time.sleep(wait_s)
    page.crash()


def keys_back(url, folder):
    """(whether the start offered a board, how many keys its board holds)."""
    page = start(url, folder)
    try:
        offered = page.wait_for(lambda: (page.notice() or '').startswith('Ctrl+O brings back'), 3) is not None
        offered = offered and (page.notice() or '').startswith('Ctrl+O brings back')
        before = set(page.downloaded())
        page.press(key_of('Ctrl+O'))
        page.press(key_of('Ctrl+S'))
        if not page.wait_for(lambda: set(page.downloaded()) - before, 20):
            return offered, 0
        (saved,) = set(page.downloaded()) - before
        chunks = dict(page_driver.png_chunks(os.path.join(page.downloads, saved)))
        board = chunks.get('glBd')
        return offered, (board[3] - BLANK_GLYPH) if board else 0
    finally:
        page.close()


def trial(url, keys, wait_s):
    with tempfile.TemporaryDirectory(prefix='glow-web-crash-') as folder:
        type_and_crash(url, folder, keys, wait_s)
        return keys_back(url, folder)


def main():
    page_file = sys.argv[1]
    reason = page_driver.why_chromium_cannot_run()
    if reason or not os.path.isfile(page_file):
        row('not measured', '-', reason or 'the page is missing (make web)')
        return 0
    url = 'file://' + os.path.abspath(page_file)
    for keys in KEY_COUNTS:
        back = [trial(url, keys, CRASH_AFTER_LAST_KEY_S)[1] for _ in range(TRIALS)]
        row(f'keys back of {keys} typed, killed {CRASH_AFTER_LAST_KEY_S} s after the last (median of {TRIALS})',
            f'{statistics.median(back):.0f} ({min(back)}-{max(back)})', 'keys')
    for age in BOARD_AGES_S:
        results = [trial(url, 10, age) for _ in range(TRIALS)]
        offered = sum(1 for was_offered, back in results if was_offered and back == 10)
        row(f'a board {age} s old when killed, offered and whole', f'{offered} of {TRIALS}', 'runs')
    return 0


if __name__ == '__main__':
    sys.exit(main())
