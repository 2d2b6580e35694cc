#!/usr/bin/python3
"""The browser page in real headless Chromium: its screens read from the
canvas equal the replay tool's, keys typed on two layouts give the same
board, the on-screen pad and a game pad press the legend's keys, the saved
picture equals the replay tool's snapshot, and the run ends with the
farewell key.

Usage: page_test.py --page build-web/glowmarquint.html --replay build/glowmarquint-replay
                    [--output DIR] [unittest arguments...]
       page_test.py --list
Exits 77 (skipped) where Chromium cannot run.
"""

import argparse
import base64
import functools
import http.server
import os
import sys
import tempfile
import threading
import re
import time
import unittest

import png

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import page_driver  # noqa: E402
from page_driver import GERMAN_CHARACTERS, SCREEN_WIDTH, Page  # noqa: E402

SKIPPED = 77
ARGUMENTS = None

# The edit of the tests: up the glyph twice, right, up, colour up, right,
# down, glyph up, colour down twice.
EDIT = ['R', 'R', 'Right', 'R', '+', 'Right', 'Down', 'r', '-', '-']

# The same run on the replay tool, each screen in both phases of the blink.
REPLAY_SCRIPT = '''
0.50 snapshot title-a.png
1.00 snapshot title-b.png
1.20 key Enter
''' + ''.join(f'1.30 key {token}\n' for token in EDIT) + '''
2.00 snapshot edit-a.png
2.50 snapshot edit-b.png
2.60 key Esc
3.00 snapshot farewell-a.png
3.50 snapshot farewell-b.png
'''

# A board with colours beyond the 16 and glyphs beyond the letters, left in
# the output view so that its picture shows no cursor.
ART = EDIT + ['Down', 'Right'] + ['+'] * 8 + ['R'] * 30 + ['Right'] + ['R'] * 5 + ['-'] * 3 + ['Space']
ART_SCRIPT = '0.50 key Enter\n' + ''.join(f'0.60 key {token}\n' for token in ART) + '''
2.00 snapshot art.png
2.00 snapshot art.ans
'''
# The board of a file typed in after the title key, in both blink phases.
OPENED_SCRIPT = '''
0.50 key Enter
3.00 snapshot opened-a.png
3.50 snapshot opened-b.png
3.60 key X
4.00 snapshot blank-a.png
4.50 snapshot blank-b.png
'''

_screens = {}
_art = {}
_art_screens = {}


def art_files():
    """A folder with the replay tool's files of ART: art.png (with the board
    chunk), art-pixels.png (without it) and art.ans; and the screens that
    opening it gives, as 'opened' among the expected screens."""
    if not _art:
        folder = tempfile.mkdtemp(prefix='glow-web-art-')
        page_driver.replay(ARGUMENTS.replay, ART_SCRIPT, folder)
        page_driver.write_png_without(os.path.join(folder, 'art.png'), os.path.join(folder, 'art-pixels.png'),
                                      'glBd')
        page_driver.replay(ARGUMENTS.replay, OPENED_SCRIPT, folder, ['--open', 'art.png'])
        for screen, files in (('opened', ['opened-a', 'opened-b']), ('edit-blank', ['blank-a', 'blank-b']),
                              ('art', ['art'])):
            phases = []
            for name in files:
                pixels, palette = page_driver.read_png(os.path.join(folder, f'{name}.png'))
                phases.append({'colours': [palette[p] for p in pixels], 'pixels': pixels, 'palette': palette})
            _art_screens[screen] = phases
        _art['folder'] = folder
    return _art['folder']


def expected_screens(name):
    """The replay tool's screen `name` in both blink phases: two lists of
    (r, g, b) a pixel, and the pictures' indexed forms."""
    if not _screens:
        with tempfile.TemporaryDirectory(prefix='glow-web-expected-') as folder:
            page_driver.replay(ARGUMENTS.replay, REPLAY_SCRIPT, folder)
            for screen in ('title', 'edit', 'farewell'):
                phases = []
                for phase in 'ab':
                    pixels, palette = page_driver.read_png(os.path.join(folder, f'{screen}-{phase}.png'))
                    phases.append({'colours': [palette[p] for p in pixels], 'pixels': pixels, 'palette': palette})
                _screens[screen] = phases
    return _screens[name]


def differences(actual, expected):
    return [i for i, (a, e) in enumerate(zip(actual, expected)) if a != e]


class PageTest(unittest.TestCase):
    def open(self, **options):
        page = Page('file://' + os.path.abspath(ARGUMENTS.page), **options)
        self.addCleanup(page.close)
        return page

    def assertShows(self, page, screen, timeout=30.0):
        """Waits until the canvas shows `screen` (in either blink phase)."""
        phases = _art_screens[screen] if screen in _art_screens else expected_screens(screen)
        seen = []

        def shows():
            colours = page.canvas_colours()
            seen[:] = [colours]
            return colours is not None and any(colours == phase['colours'] for phase in phases)

        if page.wait_for(shows, timeout):
            return
        actual = seen[0]
        if actual is None:
            self.fail(f'the canvas never got a size while waiting for the {screen} screen')
        closest = min(phases, key=lambda phase: len(differences(actual, phase['colours'])))
        wrong = differences(actual, closest['colours'])
        folder = os.path.join(ARGUMENTS.output, self.id().rsplit('.', 1)[-1])
        os.makedirs(folder, exist_ok=True)
        page_driver.write_rgb_png(os.path.join(folder, f'{screen}-canvas.png'), actual)
        page_driver.write_rgb_png(os.path.join(folder, f'{screen}-expected.png'), closest['colours'])
        listed = ', '.join(f'({i % SCREEN_WIDTH}, {i // SCREEN_WIDTH}) {actual[i]} not {closest["colours"][i]}'
                           for i in wrong[:5])
        self.fail(f'the canvas does not show the {screen} screen: {len(wrong)} pixels differ, first {listed}; '
                  f'pictures in {folder}')

    def assertEnded(self, page):
        ended = page.wait_for(lambda: page.js(
            "const e = document.getElementById('ended');"
            "return !e.hidden && document.getElementById('ended-text').textContent;"), 30)
        self.assertEqual(ended, 'The program has ended.')

    def test_a_run_from_the_title_to_its_end_and_again(self):
        page = self.open()
        self.assertEqual(page.js("return document.querySelectorAll('canvas').length"), 1)
        self.assertTrue(page.js("return document.activeElement === document.getElementById('screen')"),
                        'the page should have the keyboard focus on its picture when it opens')
        self.assertShows(page, 'title')
        page.type_tokens(['Enter'] + EDIT)
        self.assertShows(page, 'edit')
        page.type_tokens(['Esc'])
        self.assertShows(page, 'farewell')
        page.type_tokens(['Enter'])
        self.assertEnded(page)
        page.click('#start-again')
        self.assertShows(page, 'title')
        self.assertTrue(page.js("return document.getElementById('ended').hidden"))

    def test_a_static_web_server_serves_it_as_it_is(self):
        folder = os.path.dirname(os.path.abspath(ARGUMENTS.page))
        handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=folder)
        handler.log_message = lambda *arguments: None
        with http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler) as server:
            threading.Thread(target=server.serve_forever, daemon=True).start()
            self.addCleanup(server.shutdown)
            url = f'http://127.0.0.1:{server.server_address[1]}/{os.path.basename(ARGUMENTS.page)}'
            page = Page(url)
            self.addCleanup(page.close)
            self.assertShows(page, 'title')
            page.type_tokens(['Enter'] + EDIT)
            self.assertShows(page, 'edit')

    def test_german_layout_types_the_same_board(self):
        # + and - have keys of their own there, without Shift; ü ends the title's wait.
        page = self.open()
        self.assertShows(page, 'title')
        page.type_tokens(['ü'] + EDIT, GERMAN_CHARACTERS)
        self.assertShows(page, 'edit')

    def test_saved_pictures_equal_the_snapshot(self):
        page = self.open()
        self.assertShows(page, 'title')
        page.type_tokens(['Enter'] + EDIT)
        self.assertShows(page, 'edit')
        page.type_tokens(['Ctrl+S'])
        self.assertTrue(page.wait_for(lambda: len(page.downloaded()) == 1, 30), 'Ctrl+S saved no picture')
        notice = page.js("const n = document.getElementById('notice'); return !n.hidden && n.textContent")
        self.assertEqual(notice, 'Saved ' + page.downloaded()[0])
        page.click('#save-button')
        self.assertTrue(page.wait_for(lambda: len(page.downloaded()) == 2, 30), 'the button saved no picture')
        phases = expected_screens('edit')
        for name in page.downloaded():
            self.assertRegex(name, r'^glowmarquint-\d{8}-\d{6}(-2)?\.png$')
            pixels, palette = page_driver.read_png(os.path.join(page.downloads, name))
            self.assertEqual(palette, phases[0]['palette'])
            self.assertIn(pixels, [phase['pixels'] for phase in phases], f'{name} is not the edited screen')

    def assertNotice(self, page, pattern):
        """Waits until the notice's text matches `pattern`."""
        seen = page.wait_for(lambda: (page.notice() or '') if re.search(pattern, page.notice() or '') else None, 10)
        self.assertIsNotNone(seen, f'no notice like {pattern!r}; it says {page.notice()!r}')

    def test_opened_files_paint_the_board_they_hold(self):
        folder = art_files()
        page = self.open()
        self.assertShows(page, 'title')
        # On the title screen the board waits for the title key.
        page.choose_file('#open-file', os.path.join(folder, 'art.png'))
        self.assertNotice(page, r'^Opened art\.png: it comes after the title screen$')
        self.assertShows(page, 'title')
        page.type_tokens(['Enter'])
        self.assertShows(page, 'opened')
        # In the editor at once, over a blanked board.
        for name in ('art-pixels.png', 'art.ans'):
            with self.subTest(file=name):
                page.type_tokens(['X'])
                self.assertShows(page, 'edit-blank')
                page.choose_file('#open-file', os.path.join(folder, name))
                self.assertNotice(page, rf'^Opened {re.escape(name)}$')
                self.assertShows(page, 'opened')
        # A file dropped onto the page opens the same way.
        page.type_tokens(['X'])
        self.assertShows(page, 'edit-blank')
        with open(os.path.join(folder, 'art.ans'), 'rb') as art:
            page.js('''const bytes = Uint8Array.from(atob(arguments[0]), c => c.charCodeAt(0));
                const files = new DataTransfer();
                files.items.add(new File([bytes], 'dropped.ans'));
                document.getElementById('screen').dispatchEvent(
                    new DragEvent('drop', {dataTransfer: files, bubbles: true, cancelable: true}));''',
                    base64.b64encode(art.read()).decode())
        self.assertNotice(page, r'^Opened dropped\.ans$')
        self.assertShows(page, 'opened')

    def test_a_file_that_cannot_be_read_leaves_the_board(self):
        folder = art_files()
        small = os.path.join(folder, 'small.png')
        with open(small, 'wb') as out:
            png.Writer(100, 100, greyscale=True).write(out, [[0] * 100] * 100)
        empty = os.path.join(folder, 'empty.ans')
        open(empty, 'wb').close()
        cut = os.path.join(folder, 'cut.png')
        with open(os.path.join(folder, 'art.png'), 'rb') as source, open(cut, 'wb') as out:
            out.write(source.read()[:200])
        page = self.open()
        page.choose_file('#open-file', os.path.join(folder, 'art.png'))
        page.type_tokens(['Enter'])
        self.assertShows(page, 'opened')
        for path, cause in ((small, 'the picture is 100 x 100 pixels, not 320 x 200'),
                            (empty, 'the file is empty'), (cut, 'the picture is cut short')):
            with self.subTest(file=os.path.basename(path)):
                page.choose_file('#open-file', path)
                self.assertNotice(page, f'^{re.escape(os.path.basename(path))} cannot be opened: {re.escape(cause)}$')
                self.assertTrue(page.js("return document.getElementById('notice').classList.contains('failed')"))
                self.assertShows(page, 'opened')

    def test_the_board_comes_back_after_a_reload_with_ctrl_o(self):
        art_files()
        page = self.open()
        self.assertShows(page, 'title')
        self.assertIsNone(page.notice(), 'a new browser has no kept board to offer')
        page.type_tokens(['Enter'] + ART)
        self.assertShows(page, 'art')
        # At once after the last key: the page's hiding keeps the board.
        page.driver.refresh()
        self.assertShows(page, 'title')
        self.assertNotice(page, r'^Ctrl\+O brings back the board of \d{1,2} [A-Z][a-z]{2} \d\d:\d\d$')
        page.type_tokens(['Ctrl+O'])
        self.assertNotice(page, r'^Brought back the board of ')
        self.assertShows(page, 'opened')
        # What the page saves opens again everywhere: it carries the board's values.
        page.type_tokens(['Ctrl+S'])
        self.assertTrue(page.wait_for(lambda: len(page.downloaded()) == 1, 30), 'Ctrl+S saved no picture')
        saved = dict(page_driver.png_chunks(os.path.join(page.downloads, page.downloaded()[0])))
        snapshot = dict(page_driver.png_chunks(os.path.join(art_files(), 'art.png')))
        self.assertEqual(saved.get('glBd'), snapshot['glBd'])

    def test_a_damaged_kept_board_is_refused_and_stays(self):
        page = self.open()
        self.assertShows(page, 'title')
        damaged = '{"keptAt": %d, "board": "AQoK"}' % (time.time() * 1000)
        page.js("localStorage.setItem('glowmarquint.board.old-1', arguments[0])", damaged)
        page.driver.refresh()
        self.assertShows(page, 'title')
        self.assertNotice(page, r'^A kept board of .* is damaged \(the board chunk holds a board of 10 x 10 cells, '
                                r'not 40 x 23\), left as it is')
        page.type_tokens(['Ctrl+O'])
        self.assertNotice(page, r'is damaged')
        self.assertShows(page, 'title')
        page.type_tokens(['Enter'] + EDIT)
        self.assertShows(page, 'edit')
        page.driver.refresh()
        self.assertShows(page, 'title')
        self.assertEqual(page.js("return localStorage.getItem('glowmarquint.board.old-1')"), damaged)
        # The damaged entry is older than the board kept since: that one is offered.
        self.assertNotice(page, r'^Ctrl\+O brings back the board of [^.]*$')

    def test_canvas_fills_the_page_at_4_to_3(self):
        page = self.open()
        for width, height, scale in ((1280, 900, 1.0), (800, 900, 2.0), (1000, 640, 1.5)):
            with self.subTest(width=width, height=height, device_scale=scale):
                page.set_viewport(width, height, scale)
                box = page.wait_for(lambda: page.js('''
                    const c = document.getElementById('screen'), r = c.getBoundingClientRect();
                    if (Math.abs(r.width * devicePixelRatio - c.width) > 0.01) return null;
                    return [c.width, c.height, r.left, r.top, r.width, r.height, innerWidth, innerHeight];'''))
                self.assertIsNotNone(box, 'the canvas did not follow the new size')
                pixels_wide, pixels_high, left, top, box_width, box_height, page_width, page_height = box
                self.assertEqual(pixels_wide * 3, pixels_high * 4)
                self.assertAlmostEqual(box_height * scale, pixels_high, delta=0.01)
                # As large as the page allows: within one 4 x 3 step of the limiting side.
                self.assertLess(min(page_width - box_width, (page_height - box_height) * 4 / 3), 4 / scale + 0.01)
                self.assertAlmostEqual(left, (page_width - box_width) / 2, delta=1)
                self.assertAlmostEqual(top, (page_height - box_height) / 2, delta=1)
                self.assertShows(page, 'title')
        self.assertTrue(page.js("return getComputedStyle(document.getElementById('pad-left')).display === 'none'"),
                        'the on-screen pad is for touch screens only')

    def test_on_screen_pad_presses_the_legends_keys(self):
        page = self.open(width=390, height=844, device_scale=3.0, touch=True)
        self.assertShows(page, 'title')
        button = {'R': '[data-button="5"]', 'r': '[data-button="5"]', 'Right': '[data-button="15"]',
                  'Down': '[data-button="13"]', '+': '[data-button="7"]', '-': '[data-button="6"]'}
        page.tap('[data-button="0"]')  # A, as any key
        for token in EDIT:
            page.tap(button[token])
        self.assertShows(page, 'edit')
        page.tap('[data-button="9"]')  # Start: Escape
        self.assertShows(page, 'farewell')

    def test_game_pad_presses_the_legends_keys_while_connected(self):
        # A standard pad that the page sees through navigator.getGamepads.
        # fakePad.press sets a button or an axis, waits until the page has
        # polled twice, lets go and waits for two more polls.
        fake_pad = '''
            window.fakePad = { index: 0, id: 'test pad', connected: true, mapping: 'standard',
                               axes: [0, 0, 0, 0], buttons: [], polls: 0, waiting: [] };
            const release = () => {
              fakePad.buttons = Array.from({ length: 17 }, () => ({ pressed: false, value: 0 }));
              fakePad.axes = [0, 0, 0, 0];
            };
            release();
            window.fakePads = [];
            navigator.getGamepads = () => {
              fakePad.polls++;
              fakePad.waiting = fakePad.waiting.filter(w => fakePad.polls < w.until || (w.done(), false));
              return fakePads;
            };
            const polled = () => new Promise(done => fakePad.waiting.push({ until: fakePad.polls + 2, done }));
            fakePad.press = async (button, axis) => {
              if (button !== null) fakePad.buttons[button] = { pressed: true, value: 1 };
              else fakePad.axes[axis] = 1;
              await polled();
              release();
              await polled();
            };'''
        page = self.open(before_load=fake_pad)
        self.assertShows(page, 'title')
        page.js("fakePads.push(fakePad); const e = new Event('gamepadconnected'); e.gamepad = fakePad;"
                "window.dispatchEvent(e);")

        def press(button=None, axis=None):
            page.driver.execute_async_script('fakePad.press(arguments[0], arguments[1]).then(arguments[2])',
                                             button, axis)

        press(button=0)  # A, as any key
        moves = {'R': {'button': 5}, 'r': {'button': 5}, 'Right': {'button': 15}, 'Down': {'axis': 1},
                 '+': {'button': 7}, '-': {'button': 6}}
        for token in EDIT:
            press(**moves[token])
        self.assertShows(page, 'edit')
        page.js("fakePads.length = 0; const e = new Event('gamepaddisconnected'); e.gamepad = fakePad;"
                "window.dispatchEvent(e);")
        polls = page.js('return fakePad.polls')
        page.wait_for(lambda: False, 0.4)
        self.assertLessEqual(page.js('return fakePad.polls') - polls, 1,
                             'the page polls pads while none is connected')

    def test_keys_the_program_takes_stay_off_the_browser(self):
        page = self.open()
        self.assertShows(page, 'title')
        page.js("window.seen = []; window.addEventListener('keydown', e => seen.push([e.key, e.defaultPrevented]));")
        page.type_tokens(['Tab', 'F1', 'Down', 'Alt+Enter'])
        self.assertEqual(page.js('return seen'),
                         [['Tab', True], ['F1', True], ['ArrowDown', True], ['Enter', True]])
        self.assertTrue(page.js("return document.activeElement === document.getElementById('screen')"))
        self.assertTrue(page.wait_for(lambda: page.js('return !!document.fullscreenElement'), 10),
                        'Alt+Enter did not go to full screen')
        page.click('#full-screen-button')
        self.assertTrue(page.wait_for(lambda: page.js('return !document.fullscreenElement'), 10),
                        'the full-screen button did not leave full screen')
        page.js("window.dispatchEvent(new Event('blur'))")
        self.assertFalse(page.js("return document.getElementById('focus-hint').hidden"),
                         'no hint when the page lost the keyboard')


def main():
    global ARGUMENTS
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--list', action='store_true', help='print the names of the tests and stop')
    parser.add_argument('--page')
    parser.add_argument('--replay')
    parser.add_argument('--output', default=os.path.join(os.getcwd(), 'test-output', 'web'))
    ARGUMENTS, rest = parser.parse_known_args()
    if ARGUMENTS.list:
        print('\n'.join(unittest.TestLoader().getTestCaseNames(PageTest)))
        return 0
    if not ARGUMENTS.page or not ARGUMENTS.replay:
        parser.error('--page and --replay are needed')
    reason = page_driver.why_chromium_cannot_run()
    if reason:
        print(f'skipped: Chromium cannot run here: {reason}')
        return SKIPPED
    for path, what in ((ARGUMENTS.page, 'the page (make web builds it)'), (ARGUMENTS.replay, 'the replay tool')):
        if not os.path.isfile(path):
            print(f'{path}: missing: {what}', file=sys.stderr)
            return 1
    program = unittest.main(argv=[sys.argv[0]] + rest, exit=False)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == '__main__':
    sys.exit(main())
