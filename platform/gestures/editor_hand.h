#pragma once

// The user's hand on the board, the same in every host: the gestures of the
// pointer and the pickers, undo and redo, and opened boards, each turned
// into keys by the planner (platform/boards/board_planner.h) when it
// reaches the front of the host's input queue; and the history of steps
// that undo and redo walk, made from every key the program takes.
//
// A host routes its queue through it:
//
//   handleBoard(h)  hand_.start(h)
//   pollKey()       hand_.takeKey(queue_, [this](HostAction a) { perform(a); })
//                   instead of queue_.takeKey(...)
//   pointer, picks  queue_.pushGesture(...) (PointerStroke, Pickers make them)
//
// The steps, as users rely on them:
// - A step is one change of the board: a run of presses of the same one of
//   R, L, + or - (either case) with nothing between them; one B; one X; one
//   pick; one pointer stroke; one opened or brought-back board. What
//   changes nothing is no step; anything but the run's key ends a run.
// - Undo puts the board back as it was before the last step and the cursor
//   where it stood then; redo the board as the step left it and the cursor
//   where it left it. A new step drops what could be redone. With nothing to
//   undo or redo nothing happens.
// - The clipboard is the user's: undo, redo, picks and opening leave it.
// - In the output view a gesture only goes back to editing, as any key does
//   there; on the title and farewell screens gestures do nothing.
// - A click moves the cursor to the cell; a drag moves it through each cell
//   entered and pastes the clipboard (B) into each, the first included, as
//   one step (before anything was copied it only moves); the second button
//   moves to the cell and copies it (A).
// - A pick is typed onto the current cell; only glyphs 32..255 and the 241
//   colours a cell holds are picked.
// - Keys the user types while a change is typed wait behind it, in order.

#include <cstddef>
#include <functional>
#include <optional>

#include "platform/board_view.h"
#include "platform/boards/edit_history.h"
#include "platform/boards/gesture.h"
#include "platform/input_queue.h"
#include "platform/keyboard/host_action.h"
#include "platform/keyboard/keys.h"

namespace glow {

class EditorHand {
public:
    // The program's state to plan from, and how a kept run's history is
    // rebuilt; without it gestures do nothing.
    void start(const BoardHandling& handling);

    // The key text behind the entries at the front of `queue`, which are
    // performed on the way: gestures, undo and redo here, every other host
    // action by `perform`. Every key it returns is seen by the history.
    KeyText takeKey(InputQueue& queue, const std::function<void(HostAction)>& perform);

    // Plans `gesture` from the program's state now and puts its keys in
    // front of everything queued.
    void perform(const Gesture& gesture, InputQueue& queue);

    // The current cell's values while the editor waits for a key, for the
    // pickers' marks.
    std::optional<BoardCell> currentCell() const;

    // Ends the step in progress, as the next key would: for a history taken
    // at the end of a run.
    void endStep();
    const EditHistory& history() const { return history_; }

    // For a journal of the run that a replay makes again: called with each
    // gesture a script can say (scriptGestureLine) when it is performed, and
    // whether the key takeKey returned last was typed for one, which the
    // journal then holds in its place. An opened board's keys are written
    // as keys.
    void onScriptableGesture(std::function<void(const Gesture&)> observer) {
        gestureObserver_ = std::move(observer);
    }
    bool lastKeyTypedForGesture() const { return lastKeyForGesture_; }
    // Whether the key takeKey returned last was planned, for any gesture or
    // an opened board, and whether keys it planned are still to come.
    bool lastKeyPlanned() const { return lastKeyPlanned_; }
    bool typing() const { return plannedLeft_ > 0; }

private:
    enum class StepKind { run, single, planned, stroke };
    struct OpenStep {
        StepKind kind;
        KeyText runKey;
        BoardPosition cursorBefore;
        // The board before the step, for one that may change any cell; for
        // one of the cursor's cell alone (R, L, +, -, B), that cell's value.
        std::optional<Board> before;
        BoardCell cellBefore;
    };

    void taken(const KeyText& key);
    CursorCell cursorCellNow() const;
    // Records the step in progress as the view shows it now.
    void closeStep();
    void closeStep(const ViewedBoard& now);
    // Queues `keys` first; they make one step opened now when `step`.
    void typePlanned(const std::vector<KeyText>& keys, InputQueue& queue, const ViewedBoard& now,
                     std::optional<StepKind> step);
    void performIn(const Gesture& gesture, InputQueue& queue, const ViewedBoard& now);
    void typeGesture(const Gesture& gesture, InputQueue& queue, const ViewedBoard& now);

    BoardView view_;
    CursorView cursorView_;
    KeptHistory keptHistory_;
    EditHistory history_;
    std::optional<OpenStep> open_;
    std::size_t plannedLeft_ = 0;     // keys the planner queued, not yet taken
    bool plannedForGesture_ = false;  // for a gesture a script can say, not an opened board
    bool lastKeyForGesture_ = false;
    bool lastKeyPlanned_ = false;
    std::function<void(const Gesture&)> gestureObserver_;
    bool strokeLive_ = false;  // the drag in progress began while editing
};

}  // namespace glow
