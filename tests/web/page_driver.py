"""Drives the browser page in headless Chromium for the web tests and the web
benchmark: opens the page, types real key events (Chrome DevTools Protocol),
taps the on-screen pad, reads the canvas at the centres of the emulated
pixels, collects downloads and the browser's CPU time.

Runs in Debian's python3 (/usr/bin/python3), where python3-selenium and
python3-png live.
"""

import base64
import os
import shutil
import signal
import subprocess
import tempfile
import time

SCREEN_WIDTH = 320
SCREEN_HEIGHT = 200

CHROMIUM = '/usr/bin/chromium'
CHROMEDRIVER = '/usr/bin/chromedriver'


class CannotRun(Exception):
    """Chromium, its driver or selenium is not installed here."""


def why_chromium_cannot_run():
    """None where the page can be tested, else the reason."""
    for program, package in ((CHROMIUM, 'chromium'), (CHROMEDRIVER, 'chromium-driver')):
        if not os.access(program, os.X_OK):
            return f'{program} is missing (Debian package {package})'
    try:
        import selenium  # noqa: F401
    except ImportError:
        return 'selenium is missing (Debian package python3-selenium, in /usr/bin/python3)'
    return None


# Modifier bits of Input.dispatchKeyEvent.
ALT, CTRL, META, SHIFT = 1, 2, 4, 8


class Key:
    """One key press as a keyboard layout reports it."""

    def __init__(self, key, code, virtual_key, text=None, modifiers=0):
        self.key, self.code, self.virtual_key, self.text, self.modifiers = key, code, virtual_key, text, modifiers


def _named(key, virtual_key, code=None):
    return Key(key, code or key, virtual_key)


def _letter(character, modifiers=0):
    upper = character.upper()
    shift = SHIFT if character.isupper() else 0
    return Key(character, 'Key' + upper, ord(upper), character if not modifiers & (CTRL | ALT) else None,
               modifiers | shift)


NAMED_KEYS = {
    'Enter': Key('Enter', 'Enter', 13, '\r'),
    'Esc': _named('Escape', 27),
    'Up': _named('ArrowUp', 38),
    'Down': _named('ArrowDown', 40),
    'Left': _named('ArrowLeft', 37),
    'Right': _named('ArrowRight', 39),
    'Tab': Key('Tab', 'Tab', 9),
    'Space': Key(' ', 'Space', 32, ' '),
    'F1': _named('F1', 112),
    'F6': _named('F6', 117),
    'Shift+F6': Key('F6', 'F6', 117, None, SHIFT),
    'Ctrl+S': _letter('s', CTRL),
    'Ctrl+O': _letter('o', CTRL),
    'Ctrl+P': _letter('p', CTRL),
    'Ctrl+D': _letter('d', CTRL),
    'Ctrl+Z': _letter('z', CTRL),
    'Ctrl+Y': _letter('y', CTRL),
    'Ctrl+Shift+Z': Key('Z', 'KeyZ', 90, None, CTRL | SHIFT),
    'Alt+Enter': Key('Enter', 'Enter', 13, None, ALT),
}

# Characters as the US and the German (QWERTZ) layouts type them.
US_CHARACTERS = {
    '+': Key('+', 'Equal', 187, '+', SHIFT),
    '-': Key('-', 'Minus', 189, '-'),
}
GERMAN_CHARACTERS = {
    '+': Key('+', 'BracketRight', 187, '+'),
    '-': Key('-', 'Slash', 189, '-'),
    'ü': Key('ü', 'BracketLeft', 186, 'ü'),
    'z': Key('z', 'KeyY', 90, 'z'),
    'y': Key('y', 'KeyZ', 89, 'y'),
}


def key_of(token, layout=None):
    """The Key for a token of the replay scripts' kind (R, r, +, Right, Esc...)."""
    characters = layout if layout is not None else US_CHARACTERS
    if token in NAMED_KEYS:
        return NAMED_KEYS[token]
    if token in characters:
        return characters[token]
    if len(token) == 1 and token.isascii() and token.isalpha():
        return _letter(token)
    raise ValueError(f'no key for {token!r}')


class Page:
    """One headless Chromium with the page open."""

    def __init__(self, url, width=1280, height=960, device_scale=1.0, touch=False, before_load=None,
                 browser_arguments=(), folder=None):
        reason = why_chromium_cannot_run()
        if reason:
            raise CannotRun(reason)
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service

        # The browser's profile, downloads and home (where it would keep crash
        # reports and settings of its own): one folder, gone with the page
        # unless it was given (a browser started again on the same profile).
        self.own_folder = folder is None
        self.folder = tempfile.mkdtemp(prefix='glow-web-') if folder is None else folder
        self.downloads, self.profile, home = (os.path.join(self.folder, name)
                                              for name in ('downloads', 'profile', 'home'))
        for made in (self.downloads, self.profile, home):
            os.makedirs(made, exist_ok=True)
        environment = {name: value for name, value in os.environ.items()
                       if name not in ('XDG_CONFIG_HOME', 'XDG_CACHE_HOME', 'XDG_DATA_HOME')}
        environment['HOME'] = home
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for argument in ('--headless=new', f'--user-data-dir={self.profile}', '--disable-dev-shm-usage',
                         '--no-first-run', '--disable-background-networking', '--disable-extensions',
                         '--mute-audio', f'--window-size={width},{height}', *browser_arguments):
            options.add_argument(argument)
        if os.geteuid() == 0:
            options.add_argument('--no-sandbox')  # Chromium's sandbox refuses to run as root
        self.service = Service(CHROMEDRIVER, env=environment)
        self.driver = None
        try:
            self.driver = webdriver.Chrome(service=self.service, options=options)
            self.cdp('Browser.setDownloadBehavior', behavior='allow', downloadPath=self.downloads)
            self.set_viewport(width, height, device_scale, touch)
            if before_load:
                self.cdp('Page.addScriptToEvaluateOnNewDocument', source=before_load)
            self.driver.get(url)
        except BaseException:
            self.close()
            raise

    def close(self):
        try:
            if self.driver is not None:
                self.driver.quit()
        finally:
            if self.own_folder:
                shutil.rmtree(self.folder, ignore_errors=True)

    def crash(self):
        """Ends every process of the browser at once with SIGKILL, as a crash
        or a power cut would: nothing of it runs another line."""
        for pid in process_tree(self.service.process.pid):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.service.process.kill()
        self.service.process.wait()
        self.driver = None

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()

    def cdp(self, command, **parameters):
        return self.driver.execute_cdp_cmd(command, parameters)

    def js(self, script, *arguments):
        return self.driver.execute_script(script, *arguments)

    def set_viewport(self, width, height, device_scale=1.0, touch=False):
        self.cdp('Emulation.setDeviceMetricsOverride', width=width, height=height,
                 deviceScaleFactor=device_scale, mobile=touch)
        self.cdp('Emulation.setTouchEmulationEnabled', enabled=touch, maxTouchPoints=5 if touch else 1)

    def press(self, key):
        """A real key press and release, as the browser gets them from the system."""
        down = {'type': 'keyDown' if key.text else 'rawKeyDown', 'key': key.key, 'code': key.code,
                'windowsVirtualKeyCode': key.virtual_key, 'modifiers': key.modifiers}
        if key.text:
            down['text'] = key.text
        self.cdp('Input.dispatchKeyEvent', **down)
        self.cdp('Input.dispatchKeyEvent', type='keyUp', key=key.key, code=key.code,
                 windowsVirtualKeyCode=key.virtual_key, modifiers=key.modifiers)

    def hold(self, key, repeats):
        """A key held down while the system repeats it `repeats` times."""
        down = {'type': 'keyDown' if key.text else 'rawKeyDown', 'key': key.key, 'code': key.code,
                'windowsVirtualKeyCode': key.virtual_key, 'modifiers': key.modifiers}
        if key.text:
            down['text'] = key.text
        self.cdp('Input.dispatchKeyEvent', **down)
        for _ in range(repeats):
            time.sleep(0.03)
            self.cdp('Input.dispatchKeyEvent', autoRepeat=True, **down)
        self.cdp('Input.dispatchKeyEvent', type='keyUp', key=key.key, code=key.code,
                 windowsVirtualKeyCode=key.virtual_key, modifiers=key.modifiers)

    def type_tokens(self, tokens, layout=None):
        for token in tokens:
            self.press(key_of(token, layout))

    def tap(self, selector):
        """A touch on the middle of an element, held briefly."""
        x, y = self.js('const r = document.querySelector(arguments[0]).getBoundingClientRect();'
                       'return [r.left + r.width / 2, r.top + r.height / 2];', selector)
        point = [{'x': x, 'y': y}]
        self.cdp('Input.dispatchTouchEvent', type='touchStart', touchPoints=point)
        self.cdp('Input.dispatchTouchEvent', type='touchEnd', touchPoints=[])

    def centre(self, selector):
        """The middle of an element, in CSS px."""
        return self.js('const r = document.querySelector(arguments[0]).getBoundingClientRect();'
                       'return [r.left + r.width / 2, r.top + r.height / 2];', selector)

    def touch(self, kind, *points):
        """A touch event ('touchStart', 'touchMove', 'touchEnd') with the
        fingers (x, y) still on the screen, numbered in order."""
        self.cdp('Input.dispatchTouchEvent', type=kind,
                 touchPoints=[{'x': x, 'y': y, 'id': finger} for finger, (x, y) in enumerate(points)])

    def cell_centre(self, column, row):
        """The middle of a board cell (1..40, 1..25) on the picture, in CSS px."""
        left, top, width, height = self.js(
            "const r = document.getElementById('screen').getBoundingClientRect();"
            "return [r.left, r.top, r.width, r.height];")
        return (left + (column - 0.5) * 8 * width / SCREEN_WIDTH, top + (row - 0.5) * 8 * height / SCREEN_HEIGHT)

    def stroke(self, points, button='left', pointer_type='mouse'):
        """A mouse (or pen) button pressed at the first point (x, y) in CSS
        px, moved through the others and let go at the last: one reading a
        point, as a fast hand gives them."""
        held = {'left': 1, 'right': 2}[button]
        common = {'button': button, 'pointerType': pointer_type}
        self.cdp('Input.dispatchMouseEvent', type='mousePressed', x=points[0][0], y=points[0][1], buttons=held,
                 clickCount=1, **common)
        for x, y in points[1:]:
            self.cdp('Input.dispatchMouseEvent', type='mouseMoved', x=x, y=y, buttons=held, **common)
        self.cdp('Input.dispatchMouseEvent', type='mouseReleased', x=points[-1][0], y=points[-1][1], buttons=0,
                 clickCount=1, **common)

    def click(self, selector):
        """A real mouse click on the middle of an element."""
        x, y = self.js('const r = document.querySelector(arguments[0]).getBoundingClientRect();'
                       'return [r.left + r.width / 2, r.top + r.height / 2];', selector)
        for kind in ('mousePressed', 'mouseReleased'):
            self.cdp('Input.dispatchMouseEvent', type=kind, x=x, y=y, button='left', clickCount=1)

    def choose_file(self, selector, path):
        """Puts a file into a file input, as the browser's file chooser does."""
        document = self.cdp('DOM.getDocument', depth=0)
        node = self.cdp('DOM.querySelector', nodeId=document['root']['nodeId'], selector=selector)
        self.cdp('DOM.setFileInputFiles', files=[path], nodeId=node['nodeId'])

    def notice(self):
        """The notice's text while it shows, else None."""
        return self.js("const n = document.getElementById('notice'); return n.hidden ? null : n.textContent")

    def screenshot_differences(self):
        """How many of the canvas's pixels a screenshot of the page shows
        otherwise than the canvas holds them, where the canvas's box lies."""
        shot = self.cdp('Page.captureScreenshot', format='png')['data']
        return self.driver.execute_async_script('''
            const [shot, done] = arguments;
            const canvas = document.getElementById('screen'), box = canvas.getBoundingClientRect();
            const image = new Image();
            image.onload = () => {
              const copy = document.createElement('canvas');
              copy.width = image.width;
              copy.height = image.height;
              const context = copy.getContext('2d');
              context.drawImage(image, 0, 0);
              const left = Math.round(box.left * devicePixelRatio), top = Math.round(box.top * devicePixelRatio);
              const shown = context.getImageData(left, top, canvas.width, canvas.height).data;
              const held = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
              let differing = 0;
              for (let i = 0; i < held.length; i += 4) {
                if (held[i] !== shown[i] || held[i + 1] !== shown[i + 1] || held[i + 2] !== shown[i + 2]) differing++;
              }
              done(differing);
            };
            image.onerror = () => done(-1);
            image.src = 'data:image/png;base64,' + shot;''', shot)

    def canvas_colours(self):
        """The canvas's colour at the centre of every emulated pixel: 320 x 200
        (r, g, b) tuples row by row, or None before the canvas has a size."""
        encoded = self.js('''
            const canvas = document.getElementById('screen');
            if (!canvas.width || !canvas.height) return null;
            const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
            const out = new Uint8Array(320 * 200 * 3);
            for (let y = 0; y < 200; y++) {
              const row = Math.floor((y + 0.5) * canvas.height / 200) * canvas.width;
              for (let x = 0; x < 320; x++) {
                const at = (row + Math.floor((x + 0.5) * canvas.width / 320)) * 4;
                out.set(data.subarray(at, at + 3), (y * 320 + x) * 3);
              }
            }
            let text = '';
            for (let i = 0; i < out.length; i += 0x8000) text += String.fromCharCode.apply(null, out.subarray(i, i + 0x8000));
            return btoa(text);''')
        if encoded is None:
            return None
        raw = base64.b64decode(encoded)
        return [tuple(raw[i:i + 3]) for i in range(0, len(raw), 3)]

    def wait_for(self, condition, timeout=30.0, interval=0.05):
        """Polls until `condition()` gives a true value and returns it; None after the timeout."""
        deadline = time.monotonic() + timeout
        while True:
            value = condition()
            if value or time.monotonic() >= deadline:
                return value
            time.sleep(interval)

    def downloaded(self):
        """The files the browser has saved whole. It may give a download its
        name before the last bytes are in: a picture counts once its end is."""
        def whole(name):
            if name.endswith('.crdownload'):
                return False
            if not name.endswith('.png'):
                return True
            with open(os.path.join(self.downloads, name), 'rb') as file:
                file.seek(0, os.SEEK_END)
                if file.tell() < len(PNG_END):
                    return False
                file.seek(-len(PNG_END), os.SEEK_END)
                return file.read() == PNG_END
        return sorted(name for name in os.listdir(self.downloads) if whole(name))

    def browser_cpu_seconds(self):
        """CPU time used so far by every process of this browser (the driver's children)."""
        return process_tree_cpu_seconds(self.service.process.pid, exclude_root=True)


def _children_of_every_process():
    """Each process's children: (pid, CPU ticks used) by parent pid."""
    children = {}
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        try:
            with open(f'/proc/{entry}/stat') as stat:
                fields = stat.read().rsplit(')', 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append((int(entry), int(fields[11]) + int(fields[12])))
    return children


def process_tree(root):
    """The pids of every process below `root`."""
    children, found, pending = _children_of_every_process(), [], [root]
    while pending:
        for pid, _ in children.get(pending.pop(), []):
            found.append(pid)
            pending.append(pid)
    return found


def process_tree_cpu_seconds(root, exclude_root=False):
    children = _children_of_every_process()
    ticks = os.sysconf('SC_CLK_TCK')
    total, pending = 0, [root]
    while pending:
        for pid, used in children.get(pending.pop(), []):
            total += used
            pending.append(pid)
    if not exclude_root:
        with open(f'/proc/{root}/stat') as stat:
            fields = stat.read().rsplit(')', 1)[1].split()
        total += int(fields[11]) + int(fields[12])
    return total / ticks


def read_png(path):
    """An indexed PNG's pixels (a list of colour numbers, row by row) and its
    palette (a list of (r, g, b))."""
    import png
    with open(path, 'rb') as file:
        width, height, rows, info = png.Reader(file=file).read()
        rows = list(rows)
    if (width, height) != (SCREEN_WIDTH, SCREEN_HEIGHT) or 'palette' not in info or info['bitdepth'] != 8:
        raise ValueError(f'{path}: not an 8-bit indexed picture of the screen')
    pixels = [value for row in rows for value in row]
    palette = [tuple(entry[:3]) for entry in info['palette']]
    return pixels, palette


def write_rgb_png(path, colours):
    import png
    rows = [[channel for colour in colours[y * SCREEN_WIDTH:(y + 1) * SCREEN_WIDTH] for channel in colour]
            for y in range(SCREEN_HEIGHT)]
    with open(path, 'wb') as out:
        png.Writer(SCREEN_WIDTH, SCREEN_HEIGHT, greyscale=False).write(out, rows)


# The last chunk of every PNG file, IEND, with its CRC.
PNG_END = bytes([0, 0, 0, 0]) + b'IEND' + bytes([0xae, 0x42, 0x60, 0x82])


def png_chunks(path):
    """A PNG file's chunks: (name, data) pairs in file order."""
    with open(path, 'rb') as file:
        data = file.read()
    chunks, at = [], 8
    while at + 8 <= len(data):
        length = int.from_bytes(data[at:at + 4], 'big')
        chunks.append((data[at + 4:at + 8].decode('latin-1'), data[at + 8:at + 8 + length]))
        at += 12 + length
    return chunks


def write_png_without(source, target, name):
    """Copies a PNG file without its chunks called `name`."""
    with open(source, 'rb') as file:
        data = file.read()
    out, at = bytearray(data[:8]), 8
    while at + 8 <= len(data):
        length = int.from_bytes(data[at:at + 4], 'big')
        if data[at + 4:at + 8] != name.encode('latin-1'):
            out += data[at:at + 12 + length]
        at += 12 + length
    with open(target, 'wb') as file:
        file.write(out)


def replay(replay_tool, script_text, folder, arguments=()):
    """Runs the replay tool on a script in `folder`; snapshots land there."""
    script = os.path.join(folder, 'script.txt')
    with open(script, 'w') as out:
        out.write(script_text)
    subprocess.run([replay_tool, *arguments, script], cwd=folder, check=True, capture_output=True, timeout=120)
