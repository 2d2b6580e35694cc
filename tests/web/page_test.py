#!/usr/bin/python3
"""The browser page in real headless Chromium: its screens read from the
canvas equal the replay tool's, keys typed on two layouts give the same
board, the on-screen pad and a game pad press the legend's keys, the saved
picture equals the replay tool's snapshot, and the run ends with the
farewell key.

Usage: page_test.py --page build-web/glowmarquint.html --replay build/glowmarquint-replay
                    --icon-tool build/tools/glow_icon_png [--output DIR] [unittest arguments...]
       page_test.py --list
Exits 77 (skipped) where Chromium cannot run.
"""

import argparse
import base64
import http.server
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import png

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import page_driver  # noqa: E402
from page_driver import GERMAN_CHARACTERS, SCREEN_WIDTH, Page, key_of  # noqa: E402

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


_replayed_screens = {}


def replay_stages(name, stages):
    """Runs the replay tool through `stages`, (label, commands) pairs: script
    commands without their times, each stage's at one moment and followed
    by its screen in both blink phases, which are then expected as
    'NAME LABEL'."""
    lines = []
    for i, (label, commands) in enumerate(stages):
        at = 0.5 + 2 * i
        lines += [f'{at:.2f} {command}' for command in commands]
        lines += [f'{at + 1:.2f} snapshot {i}-a.png', f'{at + 1.5:.2f} snapshot {i}-b.png']
    with tempfile.TemporaryDirectory(prefix='glow-web-stages-') as folder:
        page_driver.replay(ARGUMENTS.replay, '\n'.join(lines) + '\n', folder)
        for i, (label, _) in enumerate(stages):
            phases = []
            for phase in 'ab':
                pixels, palette = page_driver.read_png(os.path.join(folder, f'{i}-{phase}.png'))
                phases.append({'colours': [palette[p] for p in pixels], 'pixels': pixels, 'palette': palette})
            _replayed_screens[f'{name} {label}'] = phases


def drag_cells(*corners):
    """The cells a drag enters along straight rows and columns from corner
    to corner, as replay arguments."""
    cells = [corners[0]]
    for column, row in corners[1:]:
        while cells[-1] != (column, row):
            last_column, last_row = cells[-1]
            step = (column > last_column) - (column < last_column), (row > last_row) - (row < last_row)
            cells.append((last_column + step[0], last_row + step[1]))
    return ' '.join(f'{column} {row}' for column, row in cells)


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


# Screens the page must lay out for: (width, height, device pixel ratio,
# touch). Windows and full screens of desktops, then phones and tablets,
# upright and on their side.
DESKTOP_SCREENS = [(1024, 768, 1.0, False), (1280, 720, 1.0, False), (1440, 900, 1.0, False),
                   (1920, 1080, 1.0, False), (1920, 1200, 1.0, False), (1600, 1200, 1.0, False),
                   (1280, 1024, 1.0, False), (1366, 768, 1.5, False), (1280, 800, 1.25, False),
                   (640, 480, 1.0, False), (390, 844, 3.0, False), (300, 200, 1.0, False)]
TOUCH_SCREENS = [(w, h, scale, True) for w, h, scale in (
    (320, 568, 2.0), (568, 320, 2.0), (360, 640, 3.0), (640, 360, 3.0), (390, 844, 3.0), (844, 390, 3.0),
    (412, 915, 2.625), (915, 412, 2.625), (360, 480, 2.0), (480, 360, 2.0), (1024, 768, 2.0), (768, 1024, 2.0),
    (300, 200, 2.0))]
SHARPNESS_SCREENS = [(390, 844, 3.0, True), (1366, 768, 1.5, False), (1920, 1080, 1.0, False),
                     (412, 915, 2.625, True), (1280, 800, 1.25, False), (568, 320, 2.0, True)]

# The boxes of the canvas and of every control shown ([left, top, right,
# bottom] in CSS px), once the page has laid itself out for the viewport.
LAYOUT_SCRIPT = '''
const [width, height, scale, touch] = arguments;
if (innerWidth !== width || innerHeight !== height || devicePixelRatio !== scale) return null;
if (document.body.classList.contains('touch') !== touch) return null;
const canvas = document.getElementById('screen'), layout = glowPage.layout();
if (!layout || layout.ratio !== scale || layout.viewport[0] !== width || layout.viewport[1] !== height ||
    canvas.width !== layout.picture.width) return null;
const box = element => { const r = element.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; };
const shown = element => element.checkVisibility({ visibilityProperty: true }) &&
                         element.getBoundingClientRect().width > 0;
const controls = [];
for (const element of document.querySelectorAll('#tools button, #messages, .pad button, #picker-bar button, #picker')) {
  if (!shown(element)) continue;
  const name = element.id || 'pad ' + element.getAttribute('aria-label');
  controls.push([name, box(element)]);
}
return { canvas: box(canvas), bitmap: [canvas.width, canvas.height], controls };
'''


# The longest notice the page gives: a kept board offered with the cause
# why a newer one cannot be brought back.
LONG_NOTICE = ('Ctrl+O brings back the board of 21 Dec 14:32; a newer one is damaged and left as it is: '
               'the board chunk holds a board of 10 x 10 cells, not 40 x 23')


def inside(box, outer):
    return all(box[i] >= outer[i] - 0.01 for i in (0, 1)) and all(box[i] <= outer[i] + 0.01 for i in (2, 3))


def overlap(first, second):
    return (min(first[2], second[2]) - max(first[0], second[0]) > 0.01 and
            min(first[3], second[3]) - max(first[1], second[1]) > 0.01)


def differences(actual, expected):
    return [i for i, (a, e) in enumerate(zip(actual, expected)) if a != e]


class PageTest(unittest.TestCase):
    def open(self, **options):
        page = Page('file://' + os.path.abspath(ARGUMENTS.page), **options)
        self.addCleanup(page.close)
        return page

    def assertShows(self, page, screen, timeout=30.0):
        """Waits until the canvas shows `screen` (in either blink phase)."""
        phases = _art_screens.get(screen) or _replayed_screens.get(screen) or expected_screens(screen)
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

    def serve(self, folder, headers=()):
        """A static web server of `folder` for this test: its address and
        the list of the paths asked for."""
        asked = []

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *arguments, **options):
                super().__init__(*arguments, directory=folder, **options)

            def end_headers(self):
                for name, value in headers:
                    self.send_header(name, value)
                super().end_headers()

            def log_message(self, *arguments):
                asked.append(self.path)

        server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        self.addCleanup(server.server_close)
        self.addCleanup(server.shutdown)
        return f'http://127.0.0.1:{server.server_address[1]}', asked

    def test_a_static_web_server_serves_it_as_it_is(self):
        address, asked = self.serve(os.path.dirname(os.path.abspath(ARGUMENTS.page)))
        path = '/' + os.path.basename(ARGUMENTS.page)
        page = Page(address + path)
        self.addCleanup(page.close)
        self.assertShows(page, 'title')
        page.type_tokens(['Enter'] + EDIT)
        self.assertShows(page, 'edit')
        self.assertEqual(asked, [path], 'the page asked its server for more than itself')

    def test_its_icon_is_the_programs(self):
        page = self.open()
        self.assertShows(page, 'title')
        icon = page.driver.execute_async_script('''
            const done = arguments[0], link = document.querySelector('link[rel=icon]');
            if (!link) return done(null);
            const image = new Image();
            image.onload = () => {
              const canvas = document.createElement('canvas');
              canvas.width = canvas.height = 16;
              const context = canvas.getContext('2d');
              context.drawImage(image, 0, 0);
              done(Array.from(context.getImageData(0, 0, 16, 16).data));
            };
            image.onerror = () => done('unreadable');
            image.src = link.href;''')
        self.assertIsInstance(icon, list, 'the page has no icon of its own')
        with tempfile.TemporaryDirectory(prefix='glow-web-icon-') as folder:
            expected = os.path.join(folder, 'icon.png')
            subprocess.run([ARGUMENTS.icon_tool, '16', expected], check=True, timeout=60)
            import png
            width, height, rows, _ = png.Reader(filename=expected).asRGBA8()
            expected_pixels = [value for row in rows for value in row]
        self.assertEqual(icon, expected_pixels, "the page's icon is not the program's")

    def test_the_page_says_why_it_cannot_run(self):
        address, _ = self.serve(os.path.dirname(os.path.abspath(ARGUMENTS.page)),
                                [('Content-Security-Policy', "script-src 'unsafe-inline'")])
        page_url = 'file://' + os.path.abspath(ARGUMENTS.page)
        for what, url, arguments, before_load in (
                ('no WebAssembly', page_url, ['--js-flags=--jitless'], None),
                ('a policy without WebAssembly', address + '/' + os.path.basename(ARGUMENTS.page), [], None),
                ('no DecompressionStream', page_url, [], 'delete window.DecompressionStream;')):
            with self.subTest(what):
                page = Page(url, browser_arguments=arguments, before_load=before_load)
                self.addCleanup(page.close)
                said = page.wait_for(lambda: page.js('''
                    const box = document.getElementById('cannot-run');
                    return !box.hidden && box.innerText;'''), 30)
                self.assertTrue(said, 'the page does not say that it cannot run')
                self.assertIn('DecompressionStream' if before_load else 'WebAssembly', said)
                self.assertFalse(page.js('''
                    return [...document.querySelectorAll('#tools button, .pad button, #starting')]
                        .some(element => element.checkVisibility());'''), 'buttons that do nothing are shown')

    def test_a_sign_shows_until_the_first_picture(self):
        seen = '''document.addEventListener('DOMContentLoaded', () => {
                     const sign = document.getElementById('starting');
                     window.signShown = !sign.hidden && getComputedStyle(sign).display !== 'none';
                   });'''
        page = self.open(before_load=seen)
        self.assertShows(page, 'title')
        self.assertTrue(page.js('return signShown'), 'no sign while the page starts')
        self.assertTrue(page.js("return document.getElementById('starting').hidden"),
                        'the sign stays after the first picture')

    def test_in_another_sites_frame_it_takes_keys_once_clicked(self):
        with tempfile.TemporaryDirectory(prefix='glow-web-frame-') as folder:
            shutil.copy(ARGUMENTS.page, os.path.join(folder, 'glowmarquint.html'))
            with open(os.path.join(folder, 'site.html'), 'w') as out:
                out.write('<!doctype html><input id="field" autofocus>'
                          '<iframe src="glowmarquint.html" width="640" height="480"></iframe>')
            address, _ = self.serve(folder)
            page = Page(address + '/site.html')
            self.addCleanup(page.close)
            frame = page.driver.find_element('css selector', 'iframe')
            page.driver.switch_to.frame(frame)
            self.assertShows(page, 'title')
            page.driver.switch_to.default_content()
            page.type_tokens(['Enter', 'R'])
            self.assertEqual(page.js("return document.getElementById('field').value"), 'R',
                             'the page in the frame took the keys meant for the site')
            page.driver.switch_to.frame(frame)
            self.assertShows(page, 'title')
            self.assertFalse(page.js("return document.getElementById('focus-hint').hidden"),
                             'no hint that a click gives the page the keyboard')
            page.driver.switch_to.default_content()
            page.click('iframe')
            page.type_tokens(['Enter'] + EDIT)
            page.driver.switch_to.frame(frame)
            self.assertShows(page, 'edit')

    def test_in_a_sandboxed_frame_without_downloads_nothing_claims_a_save(self):
        # Each frame's sandbox and what the save button then says. Without
        # allow-same-origin the page cannot read its frame's sandbox.
        frames = (('refused', 'allow-scripts allow-same-origin',
                   r'^Picture not saved: the frame this page is in does not allow downloads$'),
                  ('allowed', 'allow-scripts allow-same-origin allow-downloads', r'^Saved glowmarquint-[-\d]+\.png$'),
                  ('unknown', 'allow-scripts', r'^Sent glowmarquint-[-\d]+\.png to the downloads; a sandboxed'))
        with tempfile.TemporaryDirectory(prefix='glow-web-sandbox-') as folder:
            shutil.copy(ARGUMENTS.page, os.path.join(folder, 'glowmarquint.html'))
            for name, sandbox, _ in frames:
                with open(os.path.join(folder, f'{name}.html'), 'w') as out:
                    out.write(f'<!doctype html><iframe sandbox="{sandbox}" src="glowmarquint.html" width="640"'
                              ' height="480"></iframe>')
            address, _ = self.serve(folder)
            for name, _, said in frames:
                with self.subTest(name):
                    page = Page(f'{address}/{name}.html')
                    self.addCleanup(page.close)
                    page.driver.switch_to.frame(page.driver.find_element('css selector', 'iframe'))
                    self.assertShows(page, 'title')
                    page.js("document.getElementById('save-button').click()")
                    self.assertNotice(page, said)
                    if name == 'allowed':
                        self.assertTrue(page.wait_for(lambda: len(page.downloaded()) == 1, 30), 'nothing was saved')

    def test_the_keyboard_alone_reaches_the_tools_and_comes_back(self):
        page = self.open()
        self.assertShows(page, 'title')
        focused = "return document.activeElement.id"
        page.type_tokens(['F6'])
        self.assertEqual(page.js(focused), 'open-button', 'F6 does not move from the picture to the tools')
        page.type_tokens(['Tab'])
        self.assertEqual(page.js(focused), 'save-button', 'Tab does not move between the tools')
        page.type_tokens(['Enter'])  # the tool's key, not the editor's: the title stays
        self.assertNotice(page, r'^Saved glowmarquint-')
        page.type_tokens(['Esc'])
        self.assertEqual(page.js(focused), 'screen', 'Escape on a tool does not give the picture the keyboard back')
        self.assertShows(page, 'title')
        page.type_tokens(['Shift+F6'])
        self.assertEqual(page.js(focused), page.js(
            "const shown = [...document.querySelectorAll('#tools button')].filter(b => b.offsetWidth);"
            "return shown[shown.length - 1].id"), 'Shift+F6 does not move to the last tool')
        page.type_tokens(['Esc', 'Enter'] + EDIT)
        self.assertShows(page, 'edit')

    def test_a_pad_button_pressed_by_click_presses_once(self):
        # Screen readers and switch access press a button with a click.
        page = self.open(width=390, height=844, device_scale=3.0, touch=True)
        self.assertShows(page, 'title')
        page.tap('[data-button="0"]')  # the page has now called the pad once
        page.js('window.presses = 0; const press = _glow_page_pad_button;'
                'window._glow_page_pad_button = index => (presses++, press(index));')
        page.js("document.querySelector('[data-button=\"15\"]').click()")
        self.assertEqual(page.js('return presses'), 1, 'click() does not press a pad button')
        page.tap('[data-button="15"]')
        time.sleep(0.7)
        self.assertEqual(page.js('return presses'), 2, 'a tap presses a pad button other than once')

    def test_a_key_held_on_the_farewell_screen_does_not_start_again(self):
        page = self.open()
        for token in ('Enter', 'Space'):
            with self.subTest(token):
                self.assertShows(page, 'title')
                page.type_tokens(['Enter', 'Esc'])
                self.assertShows(page, 'farewell')
                page.js('window.stillThisRun = true')
                page.hold(key_of(token), repeats=8)
                self.assertEnded(page)
                page.wait_for(lambda: False, 0.5)
                self.assertTrue(page.js('return window.stillThisRun === true'), 'the held key started again')
                self.assertEnded(page)
                page.click('#start-again')

    def test_screen_readers_hear_what_happens(self):
        page = self.open(touch=True)
        self.assertShows(page, 'title')
        nodes = page.cdp('Accessibility.getFullAXTree')['nodes']
        buttons = [node for node in nodes if node.get('role', {}).get('value') == 'button' and not node.get('ignored')]
        self.assertGreaterEqual(len(buttons), 16)
        for node in buttons:
            self.assertTrue(node.get('name', {}).get('value', '').strip(), f'a button without a name: {node}')
        # The tools that touch users have for the host's keys, named for what they do.
        self.assertLessEqual({'Undo the last change', 'Redo the change undone', 'Pick a glyph or colour for the cell',
                              'Say the board in words'}, {node['name']['value'] for node in buttons})
        self.assertEqual(page.js("return document.getElementById('notice').getAttribute('aria-live')"), 'polite')
        page.type_tokens(['Enter', 'Esc', 'Enter'])
        self.assertEnded(page)
        self.assertEqual(page.js("return document.getElementById('ended-text').getAttribute('role')"), 'alert')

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
        # A file dropped onto the page opens the same way; a name that
        # could act on a terminal is shown escaped, as the desktop shows it.
        page.type_tokens(['X'])
        self.assertShows(page, 'edit-blank')
        with open(os.path.join(folder, 'art.ans'), 'rb') as art:
            page.js('''const bytes = Uint8Array.from(atob(arguments[0]), c => c.charCodeAt(0));
                const files = new DataTransfer();
                files.items.add(new File([bytes], arguments[1]));
                document.getElementById('screen').dispatchEvent(
                    new DragEvent('drop', {dataTransfer: files, bubbles: true, cancelable: true}));''',
                    base64.b64encode(art.read()).decode(), 'dropped\x1b[2J.ans')
        self.assertNotice(page, '^' + re.escape("Opened 'dropped\\x1b[2J.ans'") + '$')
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
        self.assertShows(page, 'title')
        page.choose_file('#open-file', os.path.join(folder, 'art.png'))
        page.type_tokens(['Enter'])
        self.assertShows(page, 'opened')
        for path, cause in ((small, 'a picture of 100 x 100 pixels, not of the 320 x 200 screen'),
                            (empty, 'the file is empty'), (cut, 'the picture is cut short')):
            with self.subTest(file=os.path.basename(path)):
                page.choose_file('#open-file', path)
                self.assertNotice(page, f'^{re.escape(os.path.basename(path))} cannot be opened: {re.escape(cause)}$')
                self.assertTrue(page.js("return document.getElementById('notice').classList.contains('failed')"))
                self.assertShows(page, 'opened')

    def test_a_picture_without_the_board_chunk_keeps_its_colour_numbers(self):
        # Colour 31 shows as 15 does: only the picture's palette index tells
        # them apart, and the page reads it as the desktop does.
        folder = art_files()
        pixels, palette = page_driver.read_png(os.path.join(folder, 'art-pixels.png'))
        self.assertIn(15, pixels)
        white = os.path.join(folder, 'art-31.png')
        with open(white, 'wb') as out:
            png.Writer(SCREEN_WIDTH, 200, palette=palette, bitdepth=8).write(
                out, [[31 if p == 15 else p for p in pixels[y * SCREEN_WIDTH:(y + 1) * SCREEN_WIDTH]]
                      for y in range(200)])
        page = self.open()
        page.choose_file('#open-file', white)
        self.assertNotice(page, r'^Opened art-31\.png: it comes after the title screen$')
        page.type_tokens(['Enter'])
        self.assertShows(page, 'opened')
        page.type_tokens(['Ctrl+S'])
        self.assertTrue(page.wait_for(lambda: len(page.downloaded()) == 1, 30), 'Ctrl+S saved no picture')
        board = dict(page_driver.png_chunks(os.path.join(page.downloads, page.downloaded()[0])))['glBd']
        colours = [board[at] for at in range(4, len(board), 2) if board[at - 1] != 32]
        self.assertIn(31, colours)
        self.assertNotIn(15, colours)

    def test_a_file_of_another_kind_is_named_as_what_it_is(self):
        folder = tempfile.mkdtemp(prefix='glow-web-kinds-')
        photo = os.path.join(folder, 'photo.jpg')
        with open(photo, 'wb') as out:
            out.write(bytes([0xff, 0xd8, 0xff, 0xe0, 0, 0x10]) + b'JFIF\0' + bytes(3 * 1024 * 1024))
        page = self.open()
        page.choose_file('#open-file', photo)
        self.assertNotice(page, r'^photo\.jpg is a JPEG picture; the editor opens its own PNG pictures and ANSI art$')

    def test_the_board_comes_back_after_a_reload_with_ctrl_o(self):
        art_files()
        page = self.open()
        self.assertShows(page, 'title')
        # A new browser has no kept board to offer: the page tells what it adds.
        self.assertNotice(page, r'^New: paint with a finger or the mouse; the Pick, Undo and Redo buttons$')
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

    @staticmethod
    def in_database(page, body, *arguments):
        """Runs `body` with the page's database of kept boards open as
        `database`; it ends by calling done(result)."""
        return page.driver.execute_async_script('''
            const finish = arguments[arguments.length - 1], opening = indexedDB.open('glowmarquint', 1);
            opening.onsuccess = () => {
              const database = opening.result, done = result => { database.close(); finish(result); };
              ''' + body + '''
            };''', *arguments)

    def kept_records(self, page):
        """The page's database of kept boards: its records, by key."""
        return self.in_database(page, '''
            const reading = database.transaction('boards').objectStore('boards').getAll();
            reading.onsuccess = () => {
              const records = {};
              for (const record of reading.result)
                records[record.key] = {sequence: record.sequence, keptAt: record.keptAt,
                                       board: record.board ? Array.from(record.board) : null};
              done(records);
            };''')

    def test_a_damaged_kept_board_is_refused_and_stays(self):
        page = self.open()
        self.assertShows(page, 'title')
        damaged = {'key': 'old-1', 'run': 'old', 'sequence': 1, 'number': 1, 'keptAt': int(time.time() * 1000)}
        self.in_database(page, '''
            const writing = database.transaction('boards', 'readwrite');
            writing.objectStore('boards').put(Object.assign(arguments[0], {board: new Uint8Array([1, 10, 10])}));
            writing.oncomplete = () => done();''', damaged)
        page.driver.refresh()
        self.assertShows(page, 'title')
        self.assertNotice(page, r'^A kept board is damaged \(the board chunk holds a board of 10 x 10 cells, not '
                                r'40 x 23\), left as it is: the board of \d{1,2} [A-Z][a-z]{2} \d\d:\d\d$')
        page.type_tokens(['Ctrl+O'])
        self.assertNotice(page, r'is damaged')
        self.assertShows(page, 'title')
        page.type_tokens(['Enter'] + EDIT)
        self.assertShows(page, 'edit')
        # Kept within a second of the change, without the page being hidden.
        self.assertTrue(page.wait_for(lambda: len(self.kept_records(page)) == 2, 3), 'the changed board was not kept')
        page.driver.refresh()
        self.assertShows(page, 'title')
        self.assertEqual(self.kept_records(page)['old-1'],
                         {'sequence': 1, 'keptAt': damaged['keptAt'], 'board': [1, 10, 10]})
        # The damaged entry is older than the board kept since: that one is offered.
        self.assertNotice(page, r'^Ctrl\+O brings back the board of [^;]*$')

    def test_a_board_an_earlier_page_kept_comes_back(self):
        chunk = dict(page_driver.png_chunks(os.path.join(art_files(), 'art.png')))['glBd']
        page = self.open()
        self.assertShows(page, 'title')
        page.js("localStorage.setItem('glowmarquint.board.x-1', arguments[0])",
                '{"keptAt": %d, "board": "%s"}' % (time.time() * 1000, base64.b64encode(chunk).decode()))
        page.driver.refresh()
        self.assertShows(page, 'title')
        self.assertNotice(page, r'^Ctrl\+O brings back the board of ')
        page.type_tokens(['Ctrl+O'])
        self.assertShows(page, 'opened')
        self.assertIsNone(page.js("return localStorage.getItem('glowmarquint.board.x-1')"), 'left in local storage')
        self.assertEqual(len(self.kept_records(page)), 1)

    # A board brought back is read, not written: a full storage still gives it.
    def test_with_the_storage_full_ctrl_o_still_brings_the_board_back(self):
        art_files()
        page = self.open()
        self.assertShows(page, 'title')
        page.type_tokens(['Enter'] + ART)
        self.assertShows(page, 'art')
        self.assertTrue(page.wait_for(lambda: len(self.kept_records(page)) == 1, 3), 'the board was not kept')
        page.driver.refresh()
        self.assertShows(page, 'title')
        page.js("IDBObjectStore.prototype.put = function () { throw new DOMException('full', 'QuotaExceededError'); }")
        page.type_tokens(['Enter'] + EDIT)
        self.assertShows(page, 'edit')
        page.type_tokens(['Ctrl+O'])
        self.assertNotice(page, r"^Brought back the board of [^;]*; board not kept: the browser's storage for the "
                                r"page is full$")
        self.assertShows(page, 'opened')

    def test_canvas_fills_its_area_at_4_to_3(self):
        page = self.open()
        for width, height, scale in ((1280, 900, 1.0), (800, 900, 2.0), (1000, 640, 1.5)):
            with self.subTest(width=width, height=height, device_scale=scale):
                page.set_viewport(width, height, scale)
                box = page.wait_for(lambda: page.js('''
                    const c = document.getElementById('screen'), r = c.getBoundingClientRect();
                    const a = document.getElementById('picture-area').getBoundingClientRect();
                    if (Math.abs(r.width * devicePixelRatio - c.width) > 0.01 || innerWidth !== arguments[0]) return null;
                    return [c.width, c.height, r.left - a.left, r.top - a.top, r.width, r.height, a.width, a.height];''',
                                                     width))
                self.assertIsNotNone(box, 'the canvas did not follow the new size')
                pixels_wide, pixels_high, left, top, box_width, box_height, area_width, area_height = box
                self.assertEqual(pixels_wide * 3, pixels_high * 4)
                self.assertAlmostEqual(box_height * scale, pixels_high, delta=0.01)
                # As large as its area allows: within one 4 x 3 step of the limiting side.
                self.assertLess(min(area_width - box_width, (area_height - box_height) * 4 / 3), 4 / scale + 0.01)
                self.assertAlmostEqual(left, (area_width - box_width) / 2, delta=1)
                self.assertAlmostEqual(top, (area_height - box_height) / 2, delta=1)
                self.assertShows(page, 'title')
        self.assertTrue(page.js("return getComputedStyle(document.getElementById('pad-left')).display === 'none'"),
                        'the on-screen pad is for touch screens only')

    def layout(self, page, width, height, scale, touch):
        """Sets the viewport and returns where the parts of the page went, in
        CSS px: the canvas, its bitmap's size, and every control shown."""
        page.set_viewport(width, height, scale, touch)
        found = page.wait_for(lambda: page.js(LAYOUT_SCRIPT, width, height, scale, touch), 10)
        self.assertTrue(found, f'the page did not lay itself out for {width} x {height}')
        return found

    def assertNothingCovers(self, found, width, height):
        canvas = found['canvas']
        self.assertTrue(inside(canvas, [0, 0, width, height]), f'the picture {canvas} is outside the viewport')
        controls = found['controls']
        for i, (name, box) in enumerate(controls):
            self.assertTrue(inside(box, [0, 0, width, height]), f'{name} {box} is outside the viewport')
            self.assertFalse(overlap(box, canvas), f'{name} {box} lies over the picture {canvas}')
            for other, other_box in controls[i + 1:]:
                self.assertFalse(overlap(box, other_box), f'{name} {box} and {other} {other_box} overlap')

    def test_nothing_covers_the_picture_on_any_screen(self):
        page = self.open()
        for width, height, scale, touch in DESKTOP_SCREENS + TOUCH_SCREENS:
            with self.subTest(width=width, height=height, device_scale=scale, touch=touch):
                found = self.layout(page, width, height, scale, touch)
                self.assertNothingCovers(found, width, height)
                # On whole device pixels, one canvas pixel a device pixel.
                left, top, right, bottom = (edge * scale for edge in found['canvas'])
                for edge in (left, top):
                    self.assertAlmostEqual(edge, round(edge), delta=0.01, msg='the picture is between device pixels')
                self.assertAlmostEqual(right - left, found['bitmap'][0], delta=0.01)
                self.assertAlmostEqual(bottom - top, found['bitmap'][1], delta=0.01)
                names = [name for name, _ in found['controls']]
                if width * height >= 320 * 480:
                    self.assertIn('save-button', names, 'the tools are hidden')
                    self.assertIn('messages', names, 'the notices have no place')
                if touch:
                    for name, box in found['controls']:
                        if name != 'messages':
                            self.assertGreaterEqual(box[3] - box[1], 44 - 0.01, f'{name} {box} is too small to touch')
                if touch and width * height >= 320 * 480:
                    pad = [box for name, box in found['controls'] if name.startswith('pad ')]
                    self.assertEqual(len(pad), 13, 'not all of the pad is shown')
                    for box in pad:
                        self.assertGreaterEqual(box[2] - box[0], 44 - 0.01, f'a pad button of {box} is too small')
                        self.assertGreaterEqual(box[3] - box[1], 44 - 0.01, f'a pad button of {box} is too small')
                if found['bitmap'][0] >= 640:
                    self.assertShows(page, 'title')

    def test_a_notice_has_a_place_of_its_own(self):
        page = self.open(width=390, height=844, device_scale=3.0, touch=True)
        self.assertShows(page, 'title')
        # Sizes, and whether the longest notice has the room to show whole there.
        for width, height, whole in ((390, 844, True), (320, 568, False), (844, 390, False), (1024, 768, True)):
            with self.subTest(width=width, height=height):
                # Laid out for this size first, and the last size's notice
                # gone, so that the box measured is this save's at this size.
                self.layout(page, width, height, 3.0, True)
                page.js('glowPage.endNotice()')
                page.type_tokens(['Ctrl+S'])
                notice = page.wait_for(lambda: page.js(
                    "const n = document.getElementById('notice'), r = n.getBoundingClientRect();"
                    "return !n.hidden && n.textContent.startsWith('Saved') && [r.left, r.top, r.right, r.bottom];"))
                self.assertTrue(notice, 'no notice after saving')
                found = self.layout(page, width, height, 3.0, True)
                self.assertNothingCovers(found, width, height)
                # Its place, and the free room below it that a long one wraps into.
                place = dict(found['controls'])['messages']
                room = page.js('const r = glowPage.layout().messagesRoom; return [r.left, r.top, r.right, r.bottom];')
                self.assertTrue(inside(place, room), f'the messages {place} lie outside their room {room}')
                for name, box in [('picture', found['canvas'])] + found['controls']:
                    if name != 'messages':
                        self.assertFalse(overlap(box, room), f"the messages' room {room} lies over {name} {box}")
                self.assertTrue(inside(notice, room), f'the notice {notice} spills out of its room {room}')
                page.js('glowPage.notice(arguments[0], true, 60000)', LONG_NOTICE)
                shown = page.js("const n = document.getElementById('notice'), r = n.getBoundingClientRect();"
                                "return [[r.left, r.top, r.right, r.bottom], n.scrollHeight <= n.clientHeight];")
                self.assertTrue(inside(shown[0], room), f'the long notice {shown[0]} spills out of its room {room}')
                if whole:
                    self.assertTrue(shown[1], f'a long notice is cut though its room {room} has space')

    def test_the_screen_shows_the_canvas_pixels_as_they_are(self):
        # The screenshot where the canvas lies equals the canvas, pixel for
        # pixel: no second scaling by the browser. The cursor's blink between
        # the two reads may spoil one try.
        page = self.open()
        for width, height, scale, touch in SHARPNESS_SCREENS:
            with self.subTest(width=width, height=height, device_scale=scale):
                self.layout(page, width, height, scale, touch)
                self.assertShows(page, 'title')
                tries = [page.screenshot_differences() for _ in range(3)]
                while min(tries) != 0 and len(tries) < 10:
                    tries.append(page.screenshot_differences())
                self.assertEqual(min(tries), 0, f'the screenshot differs from the canvas in {tries} pixels')

    def test_a_small_picture_is_scaled_with_hard_edges(self):
        # Below twice the screen a smooth scale would blend most pixels: every
        # canvas pixel there has one of the screen's own colours.
        page = self.open()
        colours = {colour for phase in expected_screens('title') for colour in phase['colours']}
        for width, height, scale, touch in ((568, 320, 2.0, True), (640, 480, 1.0, False)):
            with self.subTest(width=width, height=height):
                found = self.layout(page, width, height, scale, touch)
                self.assertLess(found['bitmap'][0], 640)
                self.assertShows(page, 'title')
                blended = page.js('''
                    const canvas = document.getElementById('screen'), own = new Set(arguments[0]);
                    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
                    let blended = 0;
                    for (let i = 0; i < data.length; i += 4) {
                      if (!own.has((data[i] << 16) | (data[i + 1] << 8) | data[i + 2])) blended++;
                    }
                    return [blended, data.length / 4];''', [(r << 16) | (g << 8) | b for r, g, b in colours])
                self.assertEqual(blended[0], 0, f'{blended[0]} of {blended[1]} canvas pixels blend two colours')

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

    def test_a_held_pad_button_repeats_until_the_last_finger_lifts(self):
        page = self.open(width=390, height=844, device_scale=3.0, touch=True)
        self.assertShows(page, 'title')
        page.tap('[data-button="0"]')  # A, as any key; the page has now called the pad once
        page.js('window.presses = 0; const press = _glow_page_pad_button;'
                'window._glow_page_pad_button = index => (presses++, press(index));')
        x, y = page.centre('[data-button="15"]')  # Right, which repeats
        # Each way holds the button for a second, then lets go of it.
        for what, holding, letting_go in (
                ('two fingers', [('touchStart', (x, y)), ('touchStart', (x, y), (x + 4, y + 4))],
                 [('touchEnd', (x + 4, y + 4)), ('touchEnd',)]),
                ('a finger that drifts',
                 [('touchStart', (x, y))] + [('touchMove', (x + step, y + step)) for step in range(2, 22, 2)],
                 [('touchEnd',)])):
            with self.subTest(what):
                page.js('presses = 0')
                for kind, *points in holding:
                    page.touch(kind, *points)
                    time.sleep(0.02)
                time.sleep(1)
                held = page.js('return presses')
                self.assertGreaterEqual(held, 5, f'the button stopped repeating while held ({held} presses)')
                for kind, *points in letting_go:
                    page.touch(kind, *points)
                time.sleep(0.2)
                released = page.js('return presses')
                time.sleep(0.6)
                self.assertEqual(page.js('return presses'), released, 'the button repeats after the last finger lifted')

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
            };
            // The window's game pad listeners, counted.
            window.padListeners = 0;
            const listen = EventTarget.prototype.addEventListener, unlisten = EventTarget.prototype.removeEventListener;
            EventTarget.prototype.addEventListener = function (type, ...rest) {
              if (this === window && String(type).startsWith('gamepad')) padListeners++;
              return listen.call(this, type, ...rest);
            };
            EventTarget.prototype.removeEventListener = function (type, ...rest) {
              if (this === window && String(type).startsWith('gamepad')) padListeners--;
              return unlisten.call(this, type, ...rest);
            };'''
        page = self.open(before_load=fake_pad)
        self.assertShows(page, 'title')
        # A browser polls the pads for as long as a page listens: pads are off
        # until the visitor turns them on, and then on in this browser.
        self.assertEqual(page.js('return padListeners'), 0, 'the page listens for pads while they are off')
        page.click('#pad-button')
        self.assertEqual(page.js('return padListeners'), 2, 'the pad button did not start listening')
        self.assertEqual(page.js("return document.getElementById('pad-button').getAttribute('aria-pressed')"),
                         'true')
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
        page.js("window.dispatchEvent(new Event('blur'))")
        self.assertEqual(page.js('return padListeners'), 0, 'the page listens for pads without the keyboard')
        page.js("window.dispatchEvent(new Event('focus'))")
        self.assertEqual(page.js('return padListeners'), 2)

        page.driver.refresh()
        self.assertShows(page, 'title')
        self.assertEqual(page.js('return padListeners'), 2, 'the next visit does not listen for pads')
        page.click('#pad-button')
        page.driver.refresh()
        self.assertShows(page, 'title')
        self.assertEqual(page.js('return padListeners'), 0, 'pads turned off stay on for the next visit')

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

    # The hand: the pointer, the pickers, undo and redo, the board in words.

    def test_the_pointer_paints_as_the_replay_tool_does(self):
        # A mouse and a pen, each reading a few points of a fast stroke;
        # every screen the replay tool's for the same gestures.
        setup = ['key Enter', 'key R', 'key R', 'key R', 'key A']  # a # in the first cell, copied
        replay_stages('pointer', [
            ('title', []),
            ('painted', setup + ['click 10 5', 'drag ' + drag_cells((3, 3), (12, 3), (12, 8)),
                                 'secondclick 12 8', 'drag ' + drag_cells((30, 15), (34, 19))]),
            ('undone', ['undo', 'undo', 'redo', 'undo', 'redo']),
            ('buttons', ['undo', 'undo', 'redo']),
            ('edited again', ['key Space', 'drag 5 20 6 20', 'click 40 23']),
        ])
        page = self.open()
        self.assertShows(page, 'title')
        page.stroke([page.cell_centre(10, 10), page.cell_centre(12, 10)])  # the title shows: nothing
        self.assertShows(page, 'pointer title')
        page.type_tokens(['Enter', 'R', 'R', 'R', 'A'])
        page.stroke([page.cell_centre(10, 5)])
        page.stroke([page.cell_centre(*cell) for cell in ((3, 3), (12, 3), (12, 8))])
        # Below the board (rows 24 and 25) and off the canvas: nothing.
        page.stroke([page.cell_centre(20, 24)])
        page.stroke([(2, 2)])
        page.stroke([page.cell_centre(12, 8)], button='right')
        page.stroke([page.cell_centre(30, 15), page.cell_centre(34, 19)], pointer_type='pen')
        self.assertShows(page, 'pointer painted')
        page.type_tokens(['Ctrl+Z', 'Ctrl+Z', 'Ctrl+Y', 'Ctrl+Z', 'Ctrl+Shift+Z'])
        self.assertShows(page, 'pointer undone')
        page.click('#undo-button')
        # The keyboard alone reaches the buttons too: F6, then Tab from the first tool.
        page.type_tokens(['F6', 'Tab', 'Tab', 'Enter'])
        self.assertEqual(page.js('return document.activeElement.id'), 'undo-button')
        page.click('#redo-button')
        page.type_tokens(['Esc'])
        self.assertShows(page, 'pointer buttons')
        # In the output view a gesture only goes back to editing.
        page.type_tokens(['Space'])
        page.stroke([page.cell_centre(5, 20), page.cell_centre(6, 20)])
        page.stroke([page.cell_centre(40, 23)])
        self.assertShows(page, 'pointer edited again')

    def test_a_finger_paints_and_copies_and_two_fingers_do_nothing(self):
        setup = ['key Enter', 'key R', 'key R', 'key R', 'key A', 'key Right', 'key R', 'key R', 'key R', 'key R']
        replay_stages('touch', [
            ('painted', setup + ['secondclick 2 1', 'drag ' + drag_cells((3, 4), (9, 4)), 'undo', 'redo',
                                 'click 20 12']),
            ('undone', ['undo']),
        ])
        page = self.open(width=390, height=844, device_scale=3.0, touch=True)
        self.assertShows(page, 'title')
        page.type_tokens(['Enter', 'R', 'R', 'R', 'A', 'Right', 'R', 'R', 'R', 'R'])
        # A long press copies the cell ($) and moves there; a finger drawn
        # across cells pastes it; a tap moves the cursor. Undo and Redo
        # tapped at once after a swipe, while the browser would still fling.
        page.touch('touchStart', page.cell_centre(2, 1))
        time.sleep(0.8)
        page.touch('touchEnd')
        start, end = page.cell_centre(3, 4), page.cell_centre(9, 4)
        page.touch('touchStart', start)
        for step in range(1, 4):
            page.touch('touchMove', (start[0] + (end[0] - start[0]) * step / 3, start[1]))
        page.touch('touchEnd')
        page.tap('#undo-button')
        page.tap('#redo-button')
        page.touch('touchStart', page.cell_centre(20, 12))
        page.touch('touchEnd')
        self.assertShows(page, 'touch painted')
        # Two fingers spread across the board: no stroke, no zoom, no scroll.
        first, second = page.cell_centre(10, 15), page.cell_centre(14, 15)
        page.touch('touchStart', first)
        page.touch('touchStart', first, second)
        for step in range(1, 6):
            page.touch('touchMove', (first[0] - 8 * step, first[1] + 6 * step), (second[0] + 8 * step, second[1] + 6 * step))
        page.touch('touchEnd', (first[0] - 40, first[1] + 30))
        page.touch('touchMove', page.cell_centre(20, 20))
        page.touch('touchEnd')
        time.sleep(0.7)  # past a long press
        self.assertShows(page, 'touch painted')
        self.assertEqual(page.js('return [visualViewport.scale, scrollX, scrollY, document.scrollingElement.scrollTop]'),
                         [1, 0, 0, 0], 'the page zoomed or scrolled under the fingers')
        self.assertEqual(page.js("return getComputedStyle(document.getElementById('screen')).touchAction"), 'none')
        self.assertTrue(page.js('''
            const menu = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
            document.getElementById('screen').dispatchEvent(menu);
            return menu.defaultPrevented;'''), 'a long press on the picture would open a menu')
        page.tap('#undo-button')
        self.assertShows(page, 'touch undone')

    def picker_item_centre(self, page, value):
        """The middle of the open picker's item for `value`, in CSS px."""
        return page.js('''
            const [value] = arguments, picker = document.getElementById('picker'), r = picker.getBoundingClientRect();
            const colours = picker.getAttribute('aria-label') === 'Colour picker';
            const index = colours ? (value < 16 ? value - 1 : value - 5) : value - 32;
            const scale = r.width / 160;
            return [r.left + (index % 16 * 10 + 5) * scale, r.top + (Math.floor(index / 16) * 10 + 5) * scale];''',
                       value)

    def said(self, page):
        return page.js("return document.getElementById('words-line').textContent.trim()")

    def test_the_pickers_take_glyphs_and_colours_by_keys_and_pointer(self):
        page = self.open()
        self.assertShows(page, 'title')
        page.type_tokens(['Ctrl+P'])
        self.assertNotice(page, '^The pickers open in the editor$')
        page.type_tokens(['Enter'])
        # The keyboard alone: the glyph picker opens on the cell's glyph (32),
        # the arrows choose, keys for the editor do nothing, Enter takes.
        page.type_tokens(['Ctrl+P'])
        self.assertEqual(page.js('return document.activeElement.id'), 'picker')
        node = page.cdp('Accessibility.getPartialAXTree', backendNodeId=page.cdp(
            'DOM.describeNode', objectId=page.cdp('Runtime.evaluate', expression="document.getElementById('picker')")
            ['result']['objectId'])['node']['backendNodeId'], fetchRelatives=False)['nodes'][0]
        self.assertEqual(node['name']['value'], 'Glyph picker')
        self.assertEqual(self.said(page), 'glyph picker: space, 32')
        page.type_tokens(['Right', 'Right', 'Right', 'Down', 'R', 'X', 'Space'])
        self.assertEqual(self.said(page), 'glyph picker: digit three, 51')
        page.type_tokens(['Enter'])
        self.assertTrue(page.js("return document.getElementById('pickers').hidden"), 'Enter left the pickers open')
        # Tab goes to the colour picker; Escape closes without a pick.
        page.type_tokens(['Ctrl+P', 'Tab'])
        self.assertRegex(self.said(page), r'^colour picker: colour \d+, [a-z ]+$')
        page.type_tokens(['Down', 'Down', 'Left'])
        colour = int(re.match(r'colour picker: colour (\d+)', self.said(page)).group(1))
        page.type_tokens(['Esc'])
        self.assertTrue(page.js("return document.getElementById('pickers').hidden"), 'Escape left the pickers open')
        page.type_tokens(['Ctrl+P', 'Ctrl+P', 'Down', 'Down', 'Left', 'Enter'])
        # The pointer: the tools' button, an item clicked, the other picker's button.
        page.type_tokens(['Right'])
        page.click('#pickers-button')
        page.stroke([self.picker_item_centre(page, 219)])
        page.click('#pickers-button')
        page.click('#colour-tab')
        page.stroke([self.picker_item_centre(page, 4)])
        replay_stages('pickers', [('picked', ['key Enter', 'pick glyph 51', f'pick colour {colour}', 'key Right',
                                              'pick glyph 219', 'pick colour 4'])])
        self.assertShows(page, 'pickers picked')
        # Open pickers close when a change is typed for the user (undo here).
        page.type_tokens(['Ctrl+P', 'Ctrl+Z'])
        self.assertTrue(page.wait_for(lambda: page.js("return document.getElementById('pickers').hidden"), 5))
        self.assertEqual(page.js('return document.activeElement.id'), 'screen')

    def test_the_pickers_lie_beside_or_below_the_picture_at_every_size(self):
        page = self.open()
        self.assertShows(page, 'title')
        page.type_tokens(['Enter', 'Ctrl+P'])
        for width, height, scale, touch in DESKTOP_SCREENS + TOUCH_SCREENS:
            with self.subTest(width=width, height=height, device_scale=scale, touch=touch):
                found = self.layout(page, width, height, scale, touch)
                self.assertNothingCovers(found, width, height)
                names = [name for name, _ in found['controls']]
                if width * height >= 320 * 480 or (touch and width * height >= 320 * 568):
                    self.assertIn('picker', names, 'the open picker is hidden')
                    self.assertIn('pickers-button', names, 'the pickers have no button')
                for name, box in found['controls']:
                    if touch and name in ('glyph-tab', 'colour-tab', 'picker-close'):
                        self.assertGreaterEqual(box[3] - box[1], 44 - 0.01, f'{name} {box} is too small to touch')
                if 'picker' in names:
                    # Sharp: whole device pixels for each of the picture's.
                    bitmap = page.js("const p = document.getElementById('picker'); return [p.width, p.height]")
                    self.assertEqual(bitmap[0] % 160, 0)
                    left, top, right, bottom = (edge * scale for edge in dict(found['controls'])['picker'])
                    self.assertAlmostEqual(right - left, bitmap[0], delta=0.01)
                    self.assertAlmostEqual(left, round(left), delta=0.01)
                    self.assertAlmostEqual(top, round(top), delta=0.01)

    def test_the_board_in_words_is_said_after_each_key_and_gesture(self):
        page = Page('file://' + os.path.abspath(ARGUMENTS.page) + '#words')
        self.addCleanup(page.close)
        self.assertShows(page, 'title')
        self.assertEqual(page.js("return document.getElementById('words-button').getAttribute('aria-pressed')"), 'true')
        # A polite region of its own, apart from the notices.
        self.assertEqual(page.js("return document.getElementById('words-line').getAttribute('aria-live')"), 'polite')
        page.type_tokens(['Enter'])
        self.assertTrue(page.wait_for(lambda: re.match(r'^column 1, row 1: space, 32; colour \d+, ', self.said(page))))
        page.type_tokens(['Right', 'R'])
        self.assertTrue(page.wait_for(lambda: self.said(page).startswith('column 2, row 1: exclamation mark, 33;')))
        page.stroke([page.cell_centre(7, 4)])
        self.assertTrue(page.wait_for(lambda: self.said(page).startswith('column 7, row 4: ')))
        page.type_tokens(['Ctrl+D'])
        self.assertNotice(page, '^Board in words off$')
        self.assertEqual(page.js("return document.getElementById('words-button').getAttribute('aria-pressed')"), 'false')
        page.type_tokens(['Right'])
        time.sleep(0.3)
        self.assertTrue(self.said(page).startswith('column 7, row 4: '), 'the board is said while it is off')
        page.click('#words-button')
        self.assertNotice(page, '^Board in words on$')
        page.type_tokens(['Down'])
        self.assertTrue(page.wait_for(lambda: self.said(page).startswith('column 8, row 5: ')))


def main():
    global ARGUMENTS
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--list', action='store_true', help='print the names of the tests and stop')
    parser.add_argument('--page')
    parser.add_argument('--replay')
    parser.add_argument('--icon-tool', help="the program that writes the program's icon (glow_icon_png)")
    parser.add_argument('--output', default=os.path.join(os.getcwd(), 'test-output', 'web'))
    ARGUMENTS, rest = parser.parse_known_args()
    if ARGUMENTS.list:
        print('\n'.join(unittest.TestLoader().getTestCaseNames(PageTest)))
        return 0
    if not ARGUMENTS.page or not ARGUMENTS.replay or not ARGUMENTS.icon_tool:
        parser.error('--page, --replay and --icon-tool are needed')
    reason = page_driver.why_chromium_cannot_run()
    if reason:
        print(f'skipped: Chromium cannot run here: {reason}')
        return SKIPPED
    for path, what in ((ARGUMENTS.page, 'the page (make web builds it)'), (ARGUMENTS.replay, 'the replay tool'),
                       (ARGUMENTS.icon_tool, "the icon's writer")):
        if not os.path.isfile(path):
            print(f'{path}: missing: {what}', file=sys.stderr)
            return 1
    program = unittest.main(argv=[sys.argv[0]] + rest, exit=False)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == '__main__':
    sys.exit(main())
