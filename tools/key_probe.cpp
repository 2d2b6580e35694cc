// glowmarquint-keys: what each key press gives on this keyboard, layout and
// host, for a bug report. Each event the host reads is printed as it came
// (SDL's key, text, controller, mouse button and touch events in a window;
// the bytes the terminal sent, with the time since the bytes before),
// followed by the key texts the editor's own translation makes of it,
// written as the replay script's key tokens, and the gestures the pointer
// makes over the board as the window would show it at this size (click,
// secondclick, drag) as the script's gesture commands. In the terminal the
// keys are decoded with the editor's own pauses, and bytes that give no key
// are named with the reason.
//
//     glowmarquint-keys [--window | --terminal]
//
// Without either: a window where DISPLAY or WAYLAND_DISPLAY names a display,
// else the terminal. Closing the window, or Escape three times in a row,
// ends it.

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/command_line.h"
#include "platform/input_queue.h"
#include "platform/keyboard/keys.h"
#include "platform/program_identity.h"
#include "platform/script/script.h"
#include "platform/script/script_writing.h"
#ifdef GLOW_WITH_WINDOW_HOST
#include "platform/gestures/pointer_stroke.h"
#include "platform/hosts/window/key_translation.h"
#include "platform/hosts/window/presenter.h"
#endif
#ifdef GLOW_WITH_TERMINAL_HOST
#include "platform/hosts/terminal/pointer_events.h"
#include "platform/hosts/terminal/raw_mode.h"
#include "platform/hosts/terminal/terminal_keys.h"
#include "platform/hosts/terminal/terminal_modes.h"
#include "platform/hosts/terminal/terminal_traits.h"
#include "platform/hosts/terminal/timed_key_decoder.h"
#endif

namespace {

using namespace glow;

// The window loop, the terminal loop and both opening messages take the number from here, but the
// notes in kSyntax spell it out as "three", so the two have to change together.
constexpr int kEscapesThatEnd = 3;

// One key text as a token, with a word where the editor never sees it.
std::string describeKey(const KeyText& key) {
    std::string line = "  gives " + tokenOfKeyText(key);
    if (!isReportedKey(key)) line += "  (the PC keyboard's code, which the editor is not given)";
    return line;
}

const char* describeAction(HostAction action) {
    switch (action) {
        case HostAction::saveScreen: return "  gives the host's own key: save a picture";
        case HostAction::toggleFullscreen: return "  gives the host's own key: full screen";
        case HostAction::bringBackBoard: return "  gives the host's own key: bring back the last board";
        case HostAction::undo: return "  gives the host's own key: undo";
        case HostAction::redo: return "  gives the host's own key: redo";
        case HostAction::openPickers: return "  gives the host's own key: the glyph and colour pickers";
        case HostAction::toggleBoardInWords: return "  gives the host's own key: the board in words";
        case HostAction::typeOpenedBoard: break;  // no key gives it: a file opened
    }
    // Reached by typeOpenedBoard, which breaks out of the switch, and by a value that no case
    // names, so the caller gets a printable line for those too.
    return "  gives a host action";
}

// Counts Escape presses in a row.
class EndKeys {
public:
    // Has to be given the keys one by one in the order they came, since a key other than Escape
    // sets the count back to 0. Escape, Escape, a, Escape counts 1, 2, 0, 1 and does not end the
    // run.
    bool ended(const KeyText& key) {
        escapes_ = key == characterKey(27) ? escapes_ + 1 : 0;
        return escapes_ >= kEscapesThatEnd;
    }

private:
    int escapes_ = 0;
};

#ifdef GLOW_WITH_WINDOW_HOST

// Joins the names of the set bits with "+", in the table's order and not the order of pressing:
// 0x0041 is KMOD_LSHIFT (0x0001) with KMOD_LCTRL (0x0040) and gives "LShift+LCtrl". A bit without
// a row in the table is left out, so a value holding only such bits reads "none".
std::string modifierNames(Uint16 modifiers) {
    static constexpr std::pair<Uint16, const char*> kNames[] = {
        {KMOD_LSHIFT, "LShift"}, {KMOD_RSHIFT, "RShift"}, {KMOD_LCTRL, "LCtrl"}, {KMOD_RCTRL, "RCtrl"},
        {KMOD_LALT, "LAlt"},     {KMOD_RALT, "RAlt"},     {KMOD_LGUI, "LGui"},   {KMOD_RGUI, "RGui"},
        {KMOD_NUM, "NumLock"},   {KMOD_CAPS, "CapsLock"}, {KMOD_MODE, "AltGr"}};
    std::string names;
    for (const auto& [bit, name] : kNames) {
        if ((modifiers & bit) != 0) names += std::string(names.empty() ? "" : "+") + name;
    }
    return names.empty() ? "none" : names;
}

// The event as SDL gave it; empty for events that carry no input.
std::string describeEvent(const SDL_Event& event) {
    // Shared by the cases that format a line. snprintf cuts what does not fit instead of writing
    // past the end, and returning the array copies it into a string before it goes out of scope.
    char line[256];
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const SDL_Keysym& key = event.key.keysym;
            // The keycode is printed in hexadecimal because SDL marks keys without a character by
            // setting bit 30 over the scancode: F1, scancode 58, shows as 0x4000003a, while the
            // letter a is plain 0x61.
            std::snprintf(line, sizeof line, "key %s: scancode %d (%s), keycode 0x%x (%s), modifiers %s%s",
                          event.type == SDL_KEYDOWN ? "down" : "up", key.scancode,
                          SDL_GetScancodeName(key.scancode), static_cast<unsigned>(key.sym),
                          SDL_GetKeyName(key.sym), modifierNames(key.mod).c_str(),
                          event.key.repeat != 0 ? ", repeat" : "");
            return line;
        }
        case SDL_TEXTINPUT: {
            std::string bytes;
            for (const char* at = event.text.text; *at != '\0'; ++at) {
                char hex[4];
                // The cast keeps a byte of 0x80 or more from being sign-extended where char is
                // signed: the first byte of é has to print as " c3", not " ffffffc3". A space, two
                // digits and the ending zero fill the four chars of `hex` exactly.
                std::snprintf(hex, sizeof hex, " %02x", static_cast<unsigned char>(*at));
                bytes += hex;
            }
            std::snprintf(line, sizeof line, "text \"%s\" (UTF-8%s)", event.text.text, bytes.c_str());
            return line;
        }
        case SDL_CONTROLLERBUTTONDOWN:
            std::snprintf(line, sizeof line, "controller %d: button %s down", event.cbutton.which,
                          SDL_GameControllerGetStringForButton(
                              static_cast<SDL_GameControllerButton>(event.cbutton.button)));
            return line;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // SDL also sends mouse events made from touches. They are printed with a mark here,
            // while PointerGestures passes over them, so such a line is not the one that produces
            // a gesture.
            std::snprintf(line, sizeof line, "mouse button %d %s at %d, %d%s", event.button.button,
                          event.type == SDL_MOUSEBUTTONDOWN ? "down" : "up", event.button.x, event.button.y,
                          event.button.which == SDL_TOUCH_MOUSEID ? " (made of a touch)" : "");
            return line;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
            std::snprintf(line, sizeof line, "finger %lld %s at %.3f, %.3f of the window",
                          static_cast<long long>(event.tfinger.fingerId),
                          event.type == SDL_FINGERDOWN ? "down" : "up", static_cast<double>(event.tfinger.x),
                          static_cast<double>(event.tfinger.y));
            return line;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) return "the window lost the keyboard";
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) return "the window has the keyboard";
            return {};
        default: return {};
    }
}

// Axis motion comes in floods: it is shown only where it presses a key.
std::string describeAxis(const SDL_ControllerAxisEvent& motion) {
    // Kept apart from describeEvent, which returns an empty string for axis motion: only
    // runInWindow can tell, from the queue, whether this motion led to anything.
    char line[128];
    std::snprintf(line, sizeof line, "controller %d: axis %s at %d", motion.which,
                  SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(motion.axis)),
                  motion.value);
    return line;
}

// A gesture as the replay script's command, without its time.
std::string describeGesture(const Gesture& gesture) {
    // The time 0 is a filler. The line's first word is cut off up to and including the first
    // space, and the newline at its end goes too, since the caller prints its own. Without a
    // space, find gives npos, npos + 1 wraps round to 0, and the whole line is kept.
    std::string line = scriptGestureLine(0, gesture);
    if (line.empty()) return "  gives an opened board";
    line = line.substr(line.find(' ') + 1);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return "  gives " + line;
}

// The pointer's gestures over the board of the editor's window at this
// window's size: the main button (or a finger) clicks and drags, the second
// copies. A long press on a touch screen is the editor's alone.
class PointerGestures {
public:
    // The window is borrowed, not owned: it has to stay open for as long as events are fed in,
    // because its size is asked for at each position.
    explicit PointerGestures(SDL_Window* window) : window_(window) {}

    // Takes the events in the order SDL gave them, as stroke_ carries a press over to the moves
    // and the release that follow. The gestures go into the same queue as the translated keys,
    // which keeps the two in order.
    void feed(const SDL_Event& event, InputQueue& queue) {
        switch (event.type) {
            case SDL_MOUSEBUTTONDOWN:
                // A touch arrives both as finger events and as the mouse events SDL makes of them.
                // The finger cases below handle it, so taking these as well would feed one touch
                // to the stroke twice.
                if (event.button.which == SDL_TOUCH_MOUSEID) return;
                if (event.button.button == SDL_BUTTON_LEFT || event.button.button == SDL_BUTTON_RIGHT) {
                    stroke_.press(event.button.button == SDL_BUTTON_LEFT ? PointerStroke::Button::main
                                                                         : PointerStroke::Button::second,
                                  cellAtUnits(event.button.x, event.button.y), queue);
                }
                return;
            case SDL_MOUSEMOTION:
                if (event.motion.which != SDL_TOUCH_MOUSEID)
                    stroke_.move(cellAtUnits(event.motion.x, event.motion.y), queue);
                return;
            case SDL_MOUSEBUTTONUP:
                // Only the left button's release ends a stroke; letting go of the right button in
                // the middle of a left drag leaves the drag going.
                if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT)
                    stroke_.release(queue);
                return;
            case SDL_FINGERDOWN:
                stroke_.press(PointerStroke::Button::main, cellAtShare(event.tfinger), queue);
                return;
            case SDL_FINGERMOTION: stroke_.move(cellAtShare(event.tfinger), queue); return;
            case SDL_FINGERUP: stroke_.release(queue); return;
            default: return;
        }
    }

private:
    // Mouse positions come in window units, which on a scaled display need not be pixels, so they
    // are converted before being set against the size in pixels. The size is read afresh each time
    // because the window can be resized.
    std::optional<BoardPosition> cellAtUnits(int x, int y) const {
        int pixelWidth = 0;
        int pixelHeight = 0;
        SDL_GetWindowSizeInPixels(window_, &pixelWidth, &pixelHeight);
        const PixelPoint pixel = drawablePixelOf(window_, x, y);
        return boardCellInFrame(pixelWidth, pixelHeight, pixel.x, pixel.y);
    }
    // SDL gives finger positions as shares of the window from 0 to 1, so they are scaled by the
    // pixel size directly: 0.5, 0.25 in a window of 640 x 400 pixels is pixel 320, 100.
    std::optional<BoardPosition> cellAtShare(const SDL_TouchFingerEvent& finger) const {
        int pixelWidth = 0;
        int pixelHeight = 0;
        SDL_GetWindowSizeInPixels(window_, &pixelWidth, &pixelHeight);
        return boardCellInFrame(pixelWidth, pixelHeight,
                                static_cast<int>(finger.x * static_cast<float>(pixelWidth)),
                                static_cast<int>(finger.y * static_cast<float>(pixelHeight)));
    }

    SDL_Window* window_;
    PointerStroke stroke_;
};

// Each round waits for an event, prints and translates everything already waiting, then empties
// the queue of keys, gestures and host actions. The lines of what came are therefore printed
// before the "gives" lines of the same batch. Returns 1 when SDL or the window cannot start, else
// 0.
int runInWindow() {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "%s-keys: error: SDL cannot start: %s\n", identity::kCommand.data(),
                     SDL_GetError());
        return 1;
    }
    const std::string title = std::string(identity::kCommand) + "-keys: press keys here";
    SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640,
                                          400, SDL_WINDOW_RESIZABLE);
    if (window == nullptr) {
        std::fprintf(stderr, "%s-keys: error: cannot open a window: %s\n", identity::kCommand.data(),
                     SDL_GetError());
        SDL_Quit();
        return 1;
    }
    std::printf(
        "%s-keys on SDL's %s driver: press keys in the window, click and drag in it as on the "
        "editor's board (its 4:3 middle); close it or press Escape %d times to end.\n",
        identity::kCommand.data(), SDL_GetCurrentVideoDriver(), kEscapesThatEnd);
    // SDL sends SDL_TEXTINPUT events only while text input is on, and the translator needs them to
    // be fed along with the key events.
    SDL_StartTextInput();
    KeyTranslator translator;
    PointerGestures pointer(window);
    InputQueue queue;
    EndKeys endKeys;
    bool running = true;
    while (running) {
        SDL_Event event;
        // Sleeps until there is an event; 0 means that SDL failed, and the loop ends instead of
        // spinning.
        if (SDL_WaitEvent(&event) == 0) break;
        do {
            // Only marks the end: the rest of the batch is still read, translated and printed
            // before the loop stops.
            if (event.type == SDL_QUIT) running = false;
            // SDL reports a controller's buttons and axes only after it has been opened. It also
            // sends this event for controllers plugged in before the start, so they need no
            // separate search.
            if (event.type == SDL_CONTROLLERDEVICEADDED) SDL_GameControllerOpen(event.cdevice.which);
            if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) {
                // Asked for anew at each exposure, because resizing the window makes the earlier
                // surface invalid.
                SDL_Surface* surface = SDL_GetWindowSurface(window);
                if (surface != nullptr) {
                    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0xaa));
                    SDL_UpdateWindowSurface(window);
                }
            }
            const std::string raw = describeEvent(event);
            if (!raw.empty()) std::printf("%s\n", raw.c_str());
            // Noted before the event is fed in. Compared with the queue afterwards, it shows
            // whether an axis motion put the first entry there, which is when the motion is worth
            // a line.
            const bool before = queue.empty();
            translator.feed(event, queue);
            pointer.feed(event, queue);
            if (event.type == SDL_CONTROLLERAXISMOTION && before && !queue.empty())
                std::printf("%s\n", describeAxis(event.caxis).c_str());
        } while (SDL_PollEvent(&event) != 0);
        // Called once per batch, after its last event and before the first key is taken, so what
        // the translator adds here is printed in this round and does not wait for the next event.
        translator.finishBatch(queue);
        while (!queue.empty()) {
            // Host actions and gestures come out through the two callbacks, which print them at
            // once; only a key is returned.
            const KeyText key = queue.takeKey(
                [](HostAction action) { std::printf("%s\n", describeAction(action)); },
                [](const Gesture& gesture) { std::printf("%s\n", describeGesture(gesture).c_str()); });
            // An empty key means that this call yielded none. It is skipped before the Escape
            // count, so gestures and host actions do not break a row of Escapes.
            if (key.empty()) continue;
            std::printf("%s\n", describeKey(key).c_str());
            if (endKeys.ended(key)) running = false;
        }
        // Output that goes to a file or a pipe is held back in a large buffer; flushing after each
        // batch lets a reader follow it as keys are pressed.
        std::fflush(stdout);
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

#endif

#ifdef GLOW_WITH_TERMINAL_HOST

// The keyboard modes the terminal host asks for: bracketed paste and the
// kitty keyboard protocol's unambiguous keys, where the terminal has them;
// then what the host asks of them: the protocol's flags, and the device
// attributes, which every terminal answers last.
constexpr std::string_view kKeyboardModesOn = "\x1b[?2004h\x1b[>1u\x1b[?u\x1b[c";
// Undoes kKeyboardModesOn in reverse order: takes the pushed flags off the terminal's keyboard
// stack, which brings back those in force before, then ends bracketed paste.
constexpr std::string_view kKeyboardModesOff = "\x1b[<u\x1b[?2004l";

// Global because the signal handler has no other way to reach it. runInTerminal fills it before it
// installs the handler, so restoreTerminal does not put back empty settings.
termios g_savedModes{};

// write may take only part of the text, so the rest is sent in further rounds; an error or no
// progress gives up silently. It bypasses stdio because the signal handler comes through here too,
// and printf may not be called there.
void writeAll(std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = write(STDOUT_FILENO, text.data(), text.size());
        if (written <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

void restoreTerminal() {
    writeAll(kKeyboardModesOff);
    writeAll(pointerReportingOff());
    // TCSAFLUSH waits until the sequences above have gone out and discards input not yet read, so
    // leftover keys or late answers do not land in the shell.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_savedModes);
}

// Gives the terminal back before ending, as a shell left in raw modes is barely usable. The status
// follows the shell's custom of 128 plus the signal, so SIGINT (2) ends with 130. _exit is used
// because exit is not allowed in a handler.
void onStopSignal(int signal) {
    restoreTerminal();
    _exit(128 + signal);
}

// Sends the carriage return itself, since raw modes can leave a bare newline untranslated and each
// line would then start where the last one ended.
void printLine(const std::string& line) { writeAll(line + "\r\n"); }

std::string hexOf(std::string_view bytes) {
    std::string hex;
    for (char byte : bytes) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%s%02x", hex.empty() ? "" : " ",
                      static_cast<unsigned char>(byte));
        hex += digits;
    }
    return hex;
}

using Clock = TimedKeyDecoder::Clock;

// Cuts off the fraction: 2.7 ms gives 2. A moment already past gives a negative number, which the
// caller working out a timeout has to handle.
long millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
}

std::string describeDropped(const DroppedInput& dropped) {
    std::string line = "  gives nothing: " + hexOf(dropped.bytes);
    // The bytes kept can be fewer than those dropped; the dots show that, and the number is the
    // full length, not the length of the hex before it.
    if (dropped.length > dropped.bytes.size()) line += " ... (" + std::to_string(dropped.length) + " bytes)";
    return line + ", " + std::string(dropReasonText(dropped.reason));
}

// An answer to the questions the host asks at the start, `after` them.
std::string describeReply(const TerminalReply& reply, long after) {
    if (const auto* flags = std::get_if<KeyboardFlagsReply>(&reply)) {
        // Bit 1 of the flags is the protocol's promise of unambiguous keys, so 1 and 5 both get
        // the remark about Escape, while 0 gets the number alone.
        return "  the terminal's answer: kitty keyboard protocol flags " + std::to_string(flags->flags) +
               ((flags->flags & 1) != 0 ? " (Escape comes at once, a lone ESC is Escape after " +
                                              std::to_string(kEscapeWaitForASequence.count()) + " ms)"
                                        : "");
    }
    if (std::holds_alternative<DeviceAttributesReply>(reply))
        return "  the terminal's answer: its attributes, the last answer, " + std::to_string(after) +
               " ms after the questions";
    return "  an answer of the terminal's";
}

std::string describeMouse(const MouseReport& report) {
    // Indexed by the enum's number, so both tables have to follow the order of PointerButton and
    // the action enum. An enumerator added there needs its word at the same place here, or the
    // names shift or the index runs past the end.
    static constexpr const char* kButtons[] = {"no button",  "left",        "middle",
                                               "right",      "wheel up",    "wheel down",
                                               "wheel left", "wheel right", "other button"};
    static constexpr const char* kActions[] = {"press", "release", "motion"};
    const PointerEvent event = pointerEventOf(report);
    const char* role = event.button == PointerButton::left
                           ? " (the main button: clicks, and paints in a drag)"
                       : event.button == PointerButton::right ? " (the second button: copies the cell)"
                                                              : " (nothing in the editor)";
    return "  gives the pointer: " + std::string(kButtons[static_cast<int>(event.button)]) + " " +
           kActions[static_cast<int>(event.action)] + " at column " + std::to_string(event.column) +
           ", row " + std::to_string(event.row) + role;
}

int runInTerminal() {
    // tcgetattr comes last, so the modes are saved only when both ends are a terminal. Nothing has
    // been changed yet on this way out, and there is nothing to restore.
    if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0 ||
        tcgetattr(STDIN_FILENO, &g_savedModes) != 0) {
        std::fprintf(stderr, "%s-keys: error: standard input and output must be a terminal\n",
                     identity::kCommand.data());
        return 1;
    }
    struct sigaction stop {};
    stop.sa_handler = onStopSignal;
    // Installed after the modes are saved and before they are changed, so a signal at any later
    // moment finds valid settings to put back.
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaction(signal, &stop, nullptr);
    const termios raw = rawModesOf(g_savedModes);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
    const char* term = std::getenv("TERM");
    printLine(std::string(identity::kCommand) + "-keys in the terminal (TERM=" + (term ? term : "") +
              "): press keys; Escape " + std::to_string(kEscapesThatEnd) + " times ends.");
    printLine("Decoded as the editor decodes keys: a lone ESC is Escape after " +
              std::to_string(kEscapeWait.count()) + " ms without more bytes.");
    writeAll(kKeyboardModesOn);
    // The pointer as the editor reads it, where it does; Shift with it stays
    // the terminal's.
    writeAll(takesThePointer(environmentOfThisProcess()) ? pointerReportingOn() : pointerReportingOff());

    // The same decoder and timing as the terminal host's.
    TimedKeyDecoder keys;
    // Taken once the questions have been sent; the time shown beside the attributes answer counts
    // from here.
    const Clock::time_point asked = Clock::now();
    keys.expectAnswers(0, asked);
    std::optional<Clock::time_point> lastBytes;
    EndKeys endKeys;
    bool running = true;
    while (running) {
        // -1 lets poll wait without limit, which is right while the decoder has nothing undecided.
        int timeout = -1;
        if (const auto due = keys.decisionDue())
            timeout = static_cast<int>(std::max(0L, millisecondsBetween(Clock::now(), *due) + 1));
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&input, 1, timeout);
        // An interrupted wait is started again, with the timeout worked out afresh from the clock.
        if (ready < 0) continue;
        DecodedInput decoded;
        const Clock::time_point now = Clock::now();
        // No bytes came in time, so the decoder settles what it was holding back, such as a lone
        // ESC. The pause is printed only if that gave a key or dropped bytes.
        if (ready == 0) {
            keys.decide(now, decoded);
            if (!decoded.keys.empty() || !decoded.dropped.empty())
                printLine("(" + std::to_string(keys.escapeWait().count()) + " ms without more bytes)");
        } else {
            char bytes[256];
            const ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
            // 0 is the end of the input and a negative count an error, as when the terminal goes
            // away. Leaving the loop here still passes through restoreTerminal.
            if (count <= 0) break;
            const std::string_view got(bytes, static_cast<std::size_t>(count));
            const std::string gap =
                lastBytes ? std::to_string(millisecondsBetween(*lastBytes, now)) + " ms after the last"
                          : "the first";
            printLine("bytes " + hexOf(got) + "  (" + gap + ")");
            lastBytes = now;
            // A sequence can be split between two reads, or be longer than the 256 bytes of one,
            // so `keys` lives outside the loop and is given the time along with the bytes.
            keys.feed(got, now, decoded);
        }
        for (const TerminalReply& reply : decoded.replies) {
            // The decoder learns the flags before the next round asks for its deadline, so that
            // wait already follows the terminal's answer.
            if (const auto* flags = std::get_if<KeyboardFlagsReply>(&reply))
                keys.setKeyboardFlags(flags->flags);
            printLine(describeReply(reply, millisecondsBetween(asked, now)));
        }
        for (const MouseReport& report : decoded.mouse)
            printLine(describeMouse(report));
        // Keys and what gave none, in the order they came.
        auto dropped = decoded.dropped.begin();
        // Runs one step past the last key to reach the bytes dropped after it. With two keys and
        // drops at afterKeys 0 and 2, the order printed is drop, key, key, drop. `dropped` only
        // moves forward, so this relies on the drops being sorted by afterKeys.
        for (std::size_t at = 0; at <= decoded.keys.size(); ++at) {
            for (; dropped != decoded.dropped.end() && dropped->afterKeys == at; ++dropped)
                printLine(describeDropped(*dropped));
            if (at == decoded.keys.size()) break;
            // The host's own keys never reach the editor.
            const auto action = terminalHostAction(decoded.keys[at]);
            printLine(action ? describeAction(*action) : describeKey(decoded.keys[at]));
            // Here the host's own keys are counted as well, so one of them between two Escapes
            // starts the row again.
            if (endKeys.ended(decoded.keys[at])) running = false;
        }
    }
    restoreTerminal();
    return 0;
}

#endif

// A variable that is set but empty counts as naming no display.
bool displayNamed() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

struct ProbeChoice {
    HostChoice host = HostChoice::byEnvironment;
};

const Option<ProbeChoice> kOptions[] = {
    {"window", "", "read the keys in a window of its own",
     [](ProbeChoice& choice, std::string_view) { return chooseHost(choice.host, HostChoice::window); }},
    {"terminal", "", "read the keys in this terminal",
     [](ProbeChoice& choice, std::string_view) { return chooseHost(choice.host, HostChoice::terminal); }},
};

// The usage and notes restate behaviour kept elsewhere, in displayNamed, main and kEscapesThatEnd,
// and have to be changed along with it.
const CommandSyntax<ProbeChoice> kSyntax{
    .command = identity::kKeysCommand,
    .usage = "[--window | --terminal]",
    .about =
        "Shows what each key press gives on this keyboard, layout and host, for a bug\n"
        "report: each event as it came, then the key the editor receives, as a\n"
        "replay script's token, and what the pointer does on the board (a click,\n"
        "a drag) as the script's gesture.\n",
    .options = kOptions,
    .notes =
        "Without --window or --terminal: a window where DISPLAY or WAYLAND_DISPLAY\n"
        "names a display, else the terminal. Closing the window, or Escape three\n"
        "times in a row, ends it.\n",
};

}  // namespace

int main(int argc, char** argv) {
    // Skips the program's name. With an argc of 0 there is no name to skip, and starting at argv +
    // 1 would put the start of the range behind its end.
    const auto parsed =
        parseCommand(kSyntax, std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    if (const auto status = answerCommand(kSyntax, parsed)) return *status;
    HostChoice host = parsed.settings.host;
    // The environment is consulted only when neither option was given, so --terminal works on a
    // desktop as well.
    if (host == HostChoice::byEnvironment) host = displayNamed() ? HostChoice::window : HostChoice::terminal;
#ifdef GLOW_WITH_WINDOW_HOST
    if (host == HostChoice::window) return runInWindow();
#endif
#ifdef GLOW_WITH_TERMINAL_HOST
    if (host == HostChoice::terminal) return runInTerminal();
#endif
    // Reached when the chosen host is not built in. There is no falling back to the other one: a
    // build with only the terminal host, started where DISPLAY is set, stops here with status 1
    // unless --terminal is given.
    std::fprintf(stderr, "%s: error: this build has no %s host\n", identity::kKeysCommand.data(),
                 host == HostChoice::window ? "window" : "terminal");
    return 1;
}
