// The web host: the editor in a browser page, compiled to WebAssembly.
//
// Supports: the page's canvas showing the screen (page.html draws it at 4:3
// with sharp pixels, honouring the device's pixel ratio), presented only when
// the pixels changed; pollKey giving control back to the browser (Asyncify)
// until the next input or the next half-second boundary of the local clock;
// keys from KeyboardEvent (page_input.h), game pads through the Gamepad
// API, the on-screen pad of touch screens; Ctrl+S and the page's button
// saving the screen as an indexed PNG download; Alt+Enter and the page's
// button toggling full screen; the board kept in the page's storage and
// brought back with Ctrl+O, boards opened from files (BoardKeeping, with
// the page's storage of web_boards.h); saved pictures carrying the board
// chunk; the pointer on the frame (mouse, pen, touch: a long press copies),
// the glyph and colour pickers beside the frame, undo and redo, the board
// in words said through the page's live region after each key.
// Does not support: composed text from input methods (IME) and virtual
// keyboards that send no key values; a kept run's history after a reload.

#include "platform/hosts/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/boards/board_chunk.h"
#include "platform/boards/board_files.h"
#include "platform/boards/picture_name.h"
#include "platform/gestures/board_words.h"
#include "platform/gestures/editor_hand.h"
#include "platform/gestures/pickers.h"
#include "platform/gestures/pointer_stroke.h"
#include "platform/hosts/web/page_input.h"
#include "platform/hosts/web/page_png.h"
#include "platform/hosts/web/web_boards.h"
#include "platform/input_queue.h"
#include "platform/keeping/board_keeping.h"
#include "platform/numbers.h"
#include "platform/screen/frame_scaling.h"
#include "platform/screen/frame_tracker.h"
#include "platform/screen/reference_data.h"
#include "platform/text/notice.h"

// The page's side (page_bridge.js).
extern "C" {
void glow_page_open();
void glow_page_present(const std::uint8_t* rgba, int left, int top, int right, int bottom);
void glow_page_wait(int wakeWithinMs);
double glow_page_local_milliseconds();
void glow_page_save_picture(const std::uint8_t* head, int headSize, const std::uint8_t* rows, int rowsSize,
                            const char* name);
void glow_page_toggle_full_screen();
void glow_page_notice(const char* text, int failed, int lastingMs);
void glow_page_end_notice();
// The open picker's picture (RGBA) and the height its place keeps for the
// tallest picker, or none (null) once the pickers closed.
void glow_page_show_pickers(const std::uint8_t* rgba, int width, int height, int colours, int room);
// A line for screen readers, through the page's polite live region.
void glow_page_say(const char* text);
// Whether the page's address asks for the board in words (#words).
int glow_page_words_asked();
void glow_page_words_shown(int on);
void glow_page_close();
void glow_page_run_ended(int exitStatus);
}

namespace glow {
namespace {

class WebHost;
WebHost* activeHost = nullptr;

// The notice that lasts while the title screen does goes when the page
// is told so; this long is only the page's timer.
constexpr int kTitleNoticeMs = 24 * 60 * 60 * 1000;

// The page's clock (the same one the page's waits use): the standard
// library's steady clock would bring its error reporting into the page.
BoardKeeping::Clock::time_point pageNow() {
    return BoardKeeping::Clock::time_point(std::chrono::duration_cast<BoardKeeping::Clock::duration>(
        std::chrono::duration<double, std::milli>(emscripten_get_now())));
}
// What the page is decoding or deflating for the host, between its calls.
PixelsToDecode pictureToDecode;
std::vector<std::uint8_t> pictureEnd;

class WebHost final : public Host {
public:
    WebHost() { activeHost = this; }
    ~WebHost() override {
        restoreTextMode();
        if (activeHost == this) activeHost = nullptr;
    }

    void openDisplay(const Screen& screen) override {
        screen_ = &screen;
        tracker_.forceRepaint();
        glow_page_open();
    }

    KeyText pollKey() override {
        if (closed_) throw HostError("the page was closed");
        if (const auto failure = keeping_.keepIfDue()) showNotice(*failure);
        if (KeyText key = takeKey(); !key.empty()) return key;
        present();
        sayCell();
        int wakeWithinMs = -1;
        if (const auto keepDue = keeping_.keepDue()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*keepDue - pageNow());
            wakeWithinMs = static_cast<int>(std::max<std::int64_t>(0, left.count())) + 1;
        }
        glow_page_wait(wakeWithinMs);
        return takeKey();
    }

    float clockSeconds() override {
        const auto hundredths = static_cast<int>(glow_page_local_milliseconds() / 10.0);
        return clockSecondsFromHundredths(hundredths % kHundredthsPerDay);
    }

    void handleBoard(const BoardHandling& handling) override {
        hand_.start(handling);
        keeping_.start(handling, pageKeepingPlace(), hand_,
                       {"page", "New: paint with a finger or the mouse; the Pick, Undo and Redo buttons"});
        if (const auto notice = keeping_.startNotice()) showNotice(*notice);
        cursorView_ = handling.cursorView;
        showWords(handling.boardInWords || glow_page_words_asked() != 0, false);
    }

    void restoreTextMode() override {
        if (closed_) return;
        keeping_.finish();
        closed_ = true;
        queue_.clear();
        glow_page_close();
    }

    // What the page's input goes into, in arrival order; nothing once the
    // run has ended.
    InputQueue* queue() { return closed_ ? nullptr : &queue_; }
    PadAxisKeys& padAxes() { return padAxes_; }
    BoardKeeping& keeping() { return keeping_; }
    PointerStroke& pointer() { return pointer_; }

    // Where the page's keys and pad buttons go: the queue, or, while the
    // pickers are open, a queue of their own whose keys givePickersTheKeys
    // then gives to them (its host actions still reach the queue).
    InputQueue& typingQueue() { return pickers_.isOpen() ? pickerKeys_ : queue_; }
    void givePickersTheKeys() {
        while (!pickerKeys_.empty()) {
            const KeyText key = pickerKeys_.takeKey([this](HostAction action) { queue_.pushAction(action); },
                                                    [](const Gesture&) {});
            if (key.empty()) continue;
            if (const auto pick = pickers_.press(key)) queue_.pushGesture(*pick);
            showPickers();
        }
    }
    KeyboardTranslator& keyboard() { return keyboard_; }

    void closePickers() {
        if (!pickers_.isOpen()) return;
        pickers_.close();
        showPickers();
    }
    // The other picker, as Tab gives it.
    void switchPickers() {
        if (!pickers_.isOpen()) return;
        pickers_.press(characterKey(9));
        showPickers();
    }

    // Tells the page the open picker's picture and its chosen item in
    // words, or that the pickers are gone.
    void showPickers() {
        if (!pickers_.isOpen()) {
            glow_page_show_pickers(nullptr, 0, 0, 0, 0);
            return;
        }
        const PickerPicture picture = pickers_.picture();
        pickerRgba_.resize(picture.pixels.size() * 4);
        for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
            const Rgb8 colour = widenColour(kDefaultPalette[picture.pixels[i]]);
            pickerRgba_[i * 4] = colour.r;
            pickerRgba_[i * 4 + 1] = colour.g;
            pickerRgba_[i * 4 + 2] = colour.b;
            pickerRgba_[i * 4 + 3] = 255;
        }
        const bool colours = pickers_.kind() == Pick::Kind::colour;
        const int room =
            kPickerItemPixels * (std::max(pickerRows(Pick::Kind::glyph), pickerRows(Pick::Kind::colour)) + 1);
        glow_page_show_pickers(pickerRgba_.data(), picture.width, picture.height, colours ? 1 : 0, room);
        glow_page_say(pickInWords({pickers_.kind(), pickers_.chosen()}).c_str());
    }

    // The pointer on the open picker's picture at its pixel (x, y): takes
    // the item there; whether it did.
    bool pickAt(int x, int y) {
        const auto value = pickers_.itemAt(x, y);
        const auto pick = value ? pickers_.take(*value) : std::nullopt;
        if (!pick) return false;
        queue_.pushGesture(*pick);
        showPickers();
        return true;
    }

    // A board the user opened in the page, with what it does not show of
    // the file, or why it could not be read.
    void open(const Board& board, const std::string& name, const std::string& note, InputQueue& queue) {
        if (const auto notice = keeping_.open({board, name, note}, queue)) showNotice(*notice);
    }
    void refuse(const std::string& refusal) { showNotice({.before = refusal, .failed = true}); }

    // In the tool panel; the page's screen readers read it out.
    void showNotice(const Notice& notice) {
        noticeTimer_.show(notice, pageNow());
        const int lastingMs = notice.lasting == NoticeLasting::whileTitleShows
                                  ? kTitleNoticeMs
                                  : static_cast<int>(std::chrono::milliseconds(kNoticeTime).count());
        glow_page_notice(notice.text().c_str(), notice.failed ? 1 : 0, lastingMs);
    }

private:
    // Host actions queued before the key are carried out on the way, so that
    // they see the screen as the keys typed before them left it.
    KeyText takeKey() {
        KeyText key = hand_.takeKey(queue_, [this](HostAction action) { perform(action); });
        // The title's notice goes with the title.
        if (keeping_.recordKeyAndTypeOpenedBoard(key, queue_) && noticeTimer_.titleGone()) {
            noticeTimer_.ended();
            glow_page_end_notice();
        }
        if (!key.empty()) {
            keysSinceWords_ = true;
            // The user's keys go to open pickers, never into the queue: this
            // one was typed for a change, which leaves their marks behind.
            closePickers();
        }
        return key;
    }

    void perform(HostAction action) {
        switch (action) {
            case HostAction::saveScreen: savePicture(); break;
            case HostAction::toggleFullscreen: glow_page_toggle_full_screen(); break;
            case HostAction::bringBackBoard:
                // The pickers would mark the value of a cell that is no more.
                closePickers();
                showNotice(keeping_.bringBack(queue_));
                break;
            case HostAction::typeOpenedBoard: showNotice(keeping_.typeOpenedBoard(queue_)); break;
            case HostAction::openPickers: {
                const auto cell = hand_.currentCell();
                pickers_.cycle(cell);
                if (!cell) showNotice({.before = std::string(kPickersOnlyInEditor)});
                showPickers();
                break;
            }
            case HostAction::toggleBoardInWords: showWords(!words_, true); break;
            // The hand's.
            case HostAction::undo:
            case HostAction::redo: break;
        }
    }

    void showWords(bool on, bool announce) {
        words_ = on;
        glow_page_words_shown(on ? 1 : 0);
        if (announce) showNotice({.before = boardInWordsSwitched(on)});
        keysSinceWords_ = on;
    }

    // The cursor's cell in words once the program has taken what was typed.
    void sayCell() {
        if (!words_ || !keysSinceWords_ || !cursorView_) return;
        keysSinceWords_ = false;
        const CursorCell now = cursorView_();
        if (now.stage == RunStage::editing) glow_page_say(cellInWords(now.cursor, now.cell).c_str());
    }

    // The board chunk's data of the board on the screen; empty before the
    // run and after it.
    std::vector<std::uint8_t> chunkData() const {
        const auto board = keeping_.board();
        return board ? boardChunkData(*board) : std::vector<std::uint8_t>();
    }

    // Sends the pixels that changed since the last present; the page keeps
    // the others.
    void present() {
        if (screen_ == nullptr) return;
        const ChangedArea changed = tracker_.takeChange(*screen_).area;
        if (changed.empty()) return;
        const ScreenPixels& pixels = screen_->pixels();
        const std::array<Rgb8, 256> palette = widenPalette(screen_->palette());
        for (int y = changed.top; y < changed.bottom; ++y) {
            for (int x = changed.left; x < changed.right; ++x) {
                const std::size_t i = pixelIndex(x, y);
                const Rgb8 colour = palette[pixels[i]];
                rgba_[i * 4] = colour.r;
                rgba_[i * 4 + 1] = colour.g;
                rgba_[i * 4 + 2] = colour.b;
                rgba_[i * 4 + 3] = 255;
            }
        }
        glow_page_present(rgba_.data(), changed.left, changed.top, changed.right, changed.bottom);
    }

    // A download named as the desktop hosts name their pictures; a second
    // picture in the same second is numbered, as the browser might else
    // replace the first or ask.
    void savePicture() {
        if (screen_ == nullptr) return;
        const std::time_t now = std::time(nullptr);
        pictureAttempt_ = now == lastPictureTime_ ? pictureAttempt_ + 1 : 1;
        lastPictureTime_ = now;
        std::tm local{};
        localtime_r(&now, &local);
        const PagePictureParts parts =
            pagePictureParts(screen_->pixels(), widenPalette(screen_->palette()), chunkData());
        glow_page_save_picture(parts.head.data(), static_cast<int>(parts.head.size()), parts.rows.data(),
                               static_cast<int>(parts.rows.size()),
                               pictureFileName(local, pictureAttempt_).c_str());
    }

    const Screen* screen_ = nullptr;
    ChangedAreaTracker tracker_;
    std::array<std::uint8_t, kScreenWidth * kScreenHeight * 4> rgba_{};
    InputQueue queue_;
    KeyboardTranslator keyboard_;
    PadAxisKeys padAxes_;
    BoardKeeping keeping_{pageNow};
    NoticeTimer noticeTimer_;
    EditorHand hand_;
    PointerStroke pointer_;
    Pickers pickers_;
    InputQueue pickerKeys_;
    std::vector<std::uint8_t> pickerRgba_;
    CursorView cursorView_;
    bool words_ = false;
    bool keysSinceWords_ = false;  // taken since the cell was last said
    std::time_t lastPictureTime_ = 0;
    std::uint64_t pictureAttempt_ = 0;
    bool closed_ = false;
};

// The running host's queue, or nullptr before the run and after it.
InputQueue* activeQueue() { return activeHost != nullptr ? activeHost->queue() : nullptr; }

// Queues a key of the page's pads (or gives it to the open pickers);
// whether it gave one.
int queueKey(KeyText key) {
    if (activeQueue() == nullptr || key.empty()) return 0;
    activeHost->typingQueue().pushKey(std::move(key));
    activeHost->givePickersTheKeys();
    return 1;
}

// The board's cell at point (x, y) of the canvas, `width` x `height` device
// pixels showing the whole screen.
std::optional<BoardPosition> cellAt(double x, double y, int width, int height) {
    const auto pixel = screenPixelAt({0, 0, width, height}, x, y);
    if (!pixel) return std::nullopt;
    return boardCellAtPixel(pixel->x, pixel->y);
}

KeyboardEventFields keyboardEvent(const char* key, const char* code, int modifiers) {
    // The page's modifier bits.
    return {.key = key,
            .code = code,
            .shift = (modifiers & 1) != 0,
            .ctrl = (modifiers & 2) != 0,
            .alt = (modifiers & 4) != 0,
            .altGraph = (modifiers & 8) != 0,
            .meta = (modifiers & 16) != 0,
            .capsLock = (modifiers & 64) != 0,
            .repeat = (modifiers & 32) != 0};
}

}  // namespace

std::unique_ptr<Host> makeWebHost() { return std::make_unique<WebHost>(); }

void showRunEnded(int exitStatus) { glow_page_run_ended(exitStatus); }

}  // namespace glow

// What the page calls when input arrives. Each says whether the page should
// take the event (keys) or wake the waiting program (1), which the page does
// afterwards.
extern "C" {

EMSCRIPTEN_KEEPALIVE int glow_page_key_down(const char* key, const char* code, int modifiers) {
    if (glow::activeQueue() == nullptr) return 0;
    const bool taken = glow::activeHost->keyboard().keyDown(glow::keyboardEvent(key, code, modifiers),
                                                            glow::activeHost->typingQueue());
    glow::activeHost->givePickersTheKeys();
    return taken ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int glow_page_leaves_picture(const char* key, const char* code, int modifiers) {
    return glow::leavesThePicture(glow::keyboardEvent(key, code, modifiers)) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int glow_page_key_up(const char* key, const char* code, int modifiers) {
    if (glow::activeQueue() == nullptr) return 0;
    const bool taken = glow::activeHost->keyboard().keyUp(glow::keyboardEvent(key, code, modifiers),
                                                          glow::activeHost->typingQueue());
    glow::activeHost->givePickersTheKeys();
    return taken ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void glow_page_focus_lost() {
    if (glow::activeHost != nullptr) glow::activeHost->keyboard().focusLost();
}

EMSCRIPTEN_KEEPALIVE int glow_page_pad_button(int index) {
    return glow::queueKey(glow::keyTextOfStandardButton(index));
}

EMSCRIPTEN_KEEPALIVE int glow_page_pad_trigger(int pad, int index, float travel) {
    if (glow::activeHost == nullptr) return 0;
    const auto trigger = glow::triggerOfStandardIndex(index);
    if (!trigger) return 0;
    return glow::queueKey(glow::activeHost->padAxes().move(pad, *trigger, travel).value_or(glow::KeyText()));
}

EMSCRIPTEN_KEEPALIVE int glow_page_pad_stick(int pad, float x, float y) {
    if (glow::activeHost == nullptr) return 0;
    glow::PadAxisKeys& axes = glow::activeHost->padAxes();
    const int horizontal =
        glow::queueKey(axes.move(pad, glow::PadAxis::leftStickX, x).value_or(glow::KeyText()));
    const int vertical =
        glow::queueKey(axes.move(pad, glow::PadAxis::leftStickY, y).value_or(glow::KeyText()));
    return horizontal | vertical;
}

EMSCRIPTEN_KEEPALIVE void glow_page_pad_gone(int pad) {
    if (glow::activeHost != nullptr) glow::activeHost->padAxes().forget(pad);
}

EMSCRIPTEN_KEEPALIVE int glow_page_save() {
    glow::InputQueue* queue = glow::activeQueue();
    if (queue == nullptr) return 0;
    queue->pushAction(glow::HostAction::saveScreen);
    return 1;
}

// The tools' buttons that do what a host key does: 0 undo, 1 redo, 2 the
// pickers (Ctrl+P), 3 the board in words (Ctrl+D).
EMSCRIPTEN_KEEPALIVE int glow_page_tool(int tool) {
    static constexpr std::array kTools{glow::HostAction::undo, glow::HostAction::redo,
                                       glow::HostAction::openPickers, glow::HostAction::toggleBoardInWords};
    glow::InputQueue* queue = glow::activeQueue();
    if (queue == nullptr || tool < 0 || tool >= static_cast<int>(kTools.size())) return 0;
    queue->pushAction(kTools[static_cast<std::size_t>(tool)]);
    return 1;
}

// The pointer on the canvas, `width` x `height` device pixels, at (x, y)
// there (the page's numbers): 0 the main button (a finger, a pen's tip)
// pressed, 1 the second one, 2 moved, 3 let go, 4 held still (a long press),
// 5 lost. Whether it queued something.
EMSCRIPTEN_KEEPALIVE int glow_page_pointer(int event, double x, double y, int width, int height) {
    using Button = glow::PointerStroke::Button;
    glow::InputQueue* queue = glow::activeQueue();
    if (queue == nullptr) return 0;
    glow::PointerStroke& stroke = glow::activeHost->pointer();
    const std::size_t before = queue->size();
    switch (event) {
        case 0:
        case 1:
            // Painting on the board ends a choice in the pickers, whose marks
            // would be another cell's then.
            glow::activeHost->closePickers();
            stroke.press(event == 0 ? Button::main : Button::second, glow::cellAt(x, y, width, height),
                         *queue);
            break;
        case 2: stroke.move(glow::cellAt(x, y, width, height), *queue); break;
        case 3: stroke.release(*queue); break;
        case 4: stroke.hold(*queue); break;
        default: stroke.cancel(); break;
    }
    return queue->size() > before ? 1 : 0;
}

// How long a finger held still is a long press: the page's timer for event 4.
EMSCRIPTEN_KEEPALIVE int glow_page_long_press_ms() { return static_cast<int>(glow::kLongPress.count()); }

// The pickers' own controls (the page's numbers): 0 the pointer on the open
// picker's picture at its pixel (x, y), taking the item there; 1 the other
// picker (as Tab); 2 closed. Whether a pick was queued.
EMSCRIPTEN_KEEPALIVE int glow_page_picker(int control, int x, int y) {
    if (glow::activeQueue() == nullptr) return 0;
    if (control == 0) return glow::activeHost->pickAt(x, y) ? 1 : 0;
    if (control == 1) {
        glow::activeHost->switchPickers();
    } else {
        glow::activeHost->closePickers();
    }
    return 0;
}

// A file the user opened or dropped: typed in when it gives a board, else
// refused with a notice. 1 when it is a picture whose pixels the page is to
// decode: those of glow_page_picture_to_decode, given to
// glow_page_open_pixels.
EMSCRIPTEN_KEEPALIVE int glow_page_open_file(const std::uint8_t* bytes, int size, const char* name) {
    glow::InputQueue* queue = glow::activeQueue();
    if (queue == nullptr) return 0;
    try {
        glow::FileContent content = glow::readBoardFileBytes({bytes, static_cast<std::size_t>(size)});
        if (auto* picture = std::get_if<glow::PixelsToDecode>(&content)) {
            glow::pictureToDecode = std::move(*picture);
            return 1;
        }
        const auto& reading = std::get<glow::BoardReading>(content);
        glow::activeHost->open(reading.board, name, reading.note, *queue);
    } catch (const glow::BoardFormatError& error) {
        glow::activeHost->refuse(glow::refusalOfFile(name, error));
    }
    return 0;
}

// The picture glow_page_open_file asked the page to decode, and its size.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* glow_page_picture_to_decode() {
    return glow::pictureToDecode.png.data();
}
EMSCRIPTEN_KEEPALIVE int glow_page_picture_to_decode_size() {
    return static_cast<int>(glow::pictureToDecode.png.size());
}

EMSCRIPTEN_KEEPALIVE void glow_page_open_pixels(const std::uint8_t* rgba, int width, int height,
                                                const char* name) {
    glow::InputQueue* queue = glow::activeQueue();
    if (queue == nullptr) return;
    const auto size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    try {
        const glow::BoardReading reading =
            glow::boardOfDecodedPixels(glow::pictureToDecode, {rgba, size}, width, height);
        glow::activeHost->open(reading.board, name, reading.note, *queue);
    } catch (const glow::BoardFormatError& error) {
        glow::activeHost->refuse(glow::refusalOfFile(name, error));
    }
}

// The image data and end of a saved picture whose rows the page deflated.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* glow_page_picture_end(const std::uint8_t* deflated, int size) {
    glow::pictureEnd = glow::pagePictureEnd({deflated, static_cast<std::size_t>(size)});
    return glow::pictureEnd.data();
}
EMSCRIPTEN_KEEPALIVE int glow_page_picture_end_size() { return static_cast<int>(glow::pictureEnd.size()); }

EMSCRIPTEN_KEEPALIVE void glow_page_open_refused(const char* name, const char* cause) {
    if (glow::activeQueue() != nullptr)
        glow::activeHost->refuse(glow::refusalOfFile(name, glow::BoardFormatError(cause)));
}

// The largest file the page reads for a board.
EMSCRIPTEN_KEEPALIVE int glow_page_largest_file() { return static_cast<int>(glow::kLargestBoardFile); }

// The page is being hidden or closed.
EMSCRIPTEN_KEEPALIVE void glow_page_keep_now() {
    if (glow::activeQueue() != nullptr) glow::activeHost->keeping().keepNow();
}

// The whole factor the canvas's picture is enlarged by before its smooth
// scale, or 0 where it is drawn with hard edges straight from the screen.
EMSCRIPTEN_KEEPALIVE int glow_page_prescale_factor(int width, int height) {
    return glow::scalesSharply(width, height) ? 0 : glow::prescaleFactor(width, height);
}
}
