#pragma once

// What the window host asks of an X server directly, past SDL. Without X11
// at build time these do nothing.

#include <SDL.h>
#include <SDL_syswm.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/screen/app_icon.h"

namespace glow {

// Whether the window's X server lets clients render directly on a graphics
// device (DRI2 or DRI3). Without that (Xvfb, Xvnc, a remote display) OpenGL
// means Mesa on the CPU. True for windows on other video drivers.
bool xServerRendersDirectly(SDL_Window* window);

// Call before SDL opens the display: an X error on SDL's connection that
// nobody handles (a request on a window destroyed from outside, say) is kept
// for `takeXError` instead of ending the process with Xlib's report. Other
// connections' errors go to the handler that was there, but for requests on
// the window when it is gone.
void noteXErrors();
// The connection and window are those of `window` (until then, every
// connection counts); again after SDL may have replaced its X window.
void noteXErrorsOf(SDL_Window* window);
// Puts back the handler that was there before noteXErrors.
void stopNotingXErrors();

// Gives the window manager the icon at every size of `icons` (_NET_WM_ICON
// holds several; SDL sets one), so that it picks a sharp one instead of
// shrinking a large one. False where the window is not on X11 or the server
// refused.
bool setXWindowIcons(SDL_Window* window, const std::vector<IconPixels>& icons);

// Call once the display is open: a lost connection to the X server ends the
// process with one error line in the program's own words instead of Xlib's.
void reportLostXConnection();
// What a lost connection does before that end (keeping the board), on the
// thread that calls this, which is where the program runs: Xlib lets no
// thread go on after the loss, so this is the last word. Where another
// thread meets the loss first (SDL waking the wait from a signal), it
// leaves the end to this one, which meets it at its next look. An empty
// function: nothing more.
void beforeLostXConnectionEnds(std::function<void()> lastAct);

// The first X error noted since the last call, in plain words; empty when
// there was none.
std::string takeXError();

// Has SDL pass on, as SDL_SYSWMEVENT, the X events that keyboardLeftWindow
// and windowDestroyed look for, and no others. SDL would pass on every X
// event, its own wake-ups too: an event queued while SDL waits sends the
// waiting thread a wake-up through the X server, which came back as one more
// event queued, and so on, thousands of times a second while keys came in.
// Nothing where the window is not on X11.
void passOnXEventsOfInterest();

// Whether an X event that SDL passes on (SDL_SYSWMEVENT) takes the keyboard
// away from the window: to another window, or to another client's grab
// (a window manager's Alt+Tab). SDL itself reports a focus loss only a
// while later, or not at all when the focus comes back soon.
bool keyboardLeftWindow(const SDL_SysWMmsg* message);

// Whether an X event that SDL passes on says that the X window that
// `window` has now was destroyed (from outside: the host destroys it only at
// the end; one that SDL replaced, making a renderer, does not count). Noted
// for beforeDestroyingWindow, as is an X error on the window of
// noteXErrorsOf.
bool windowDestroyed(const SDL_SysWMmsg* message, SDL_Window* window);

// Call just before SDL_DestroyWindow. SDL hides the window first and, for a
// window that was destroyed from outside, would wait for ever for the X
// server to report it unmapped: that report is put in SDL's queue.
void beforeDestroyingWindow(SDL_Window* window);

}  // namespace glow
