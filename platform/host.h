#pragma once

// What a host gives the program: a display for the screen, a first-in
// first-out queue of key texts and the local time of day.

#include <stdexcept>

#include "platform/board_view.h"
#include "platform/keyboard/keys.h"
#include "platform/screen/screen.h"

namespace glow {

// The host could not do its job (no display, lost terminal...). Ends the run
// with exit status 1.
class HostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The run was stopped from outside: the window closed, a signal, the end of
// input. Not an error; the process exits with the given status.
class RunStopped {
public:
    explicit RunStopped(int exitStatus) : exitStatus_(exitStatus) {}
    int exitStatus() const { return exitStatus_; }

private:
    int exitStatus_;
};

class Host {
public:
    virtual ~Host() = default;

    // Shows `screen` from now on; the host keeps the reference and reads its
    // pixels when it presents. Throws HostError when it cannot.
    virtual void openDisplay(const Screen& screen) = 0;

    // The oldest queued key's text, or the empty text at once when none is
    // queued. A host that shows the screen presents it here when its pixels
    // changed, and may sleep while the queue is empty until its next input
    // event, but never past the next half-second boundary of its clock.
    virtual KeyText pollKey() = 0;

    // Seconds since local midnight to the hundredth (see clockSecondsFrom).
    virtual float clockSeconds() = 0;

    // Gives back the display or terminal as it was before openDisplay. Safe
    // to call more than once and without openDisplay.
    virtual void restoreTextMode() = 0;

    // The program's board for the host's keeping and saving, and a board to
    // open (`glowmarquint FILE`), given before the run starts;
    // `handling.view` stays valid until restoreTextMode has returned. Every
    // host types the opened board in (BoardKeeping, platform/keeping/), also
    // one that keeps nothing.
    virtual void handleBoard(const BoardHandling& handling) = 0;
};

}  // namespace glow
