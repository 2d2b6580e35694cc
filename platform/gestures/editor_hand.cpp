/*
 * Turns gestures into planned keys and groups the changes of the board into steps for undo.
 * takeKey draws from the queue: a gesture there goes through perform to typeGesture, which plans
 * keys and puts them in front, and each key that comes out passes through taken. A step opens
 * before its keys act and is recorded only when the next key or gesture, or endStep, closes it,
 * since only then does the view show its result. plannedLeft_ tells planned keys from typed ones,
 * so every planned key must come out through takeKey.
 */
#include "platform/gestures/editor_hand.h"

#include <utility>
#include <vector>

#include "platform/boards/board_planner.h"

namespace glow {
namespace {

bool isRunKey(const KeyText& key) { return key == "R" || key == "L" || key == "+" || key == "-"; }

// Where a change typed now starts from: the title screen hands the editor
// its board with the cursor at the first cell.
BoardPosition startingCursor(const ViewedBoard& now) {
    return now.stage == RunStage::beforeEditing ? BoardPosition{1, 1} : now.cursor;
}

// Joins lambdas into one visitor, so that std::visit below picks the one for the gesture's type.
template <typename... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
template <typename... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace

void EditorHand::start(const BoardHandling& handling) {
    view_ = handling.view;
    cursorView_ = handling.cursorView;
    keptHistory_ = handling.keptHistory;
}

// Prefers the cheap cursor view and otherwise takes the cell from the whole board, so one of the
// two views must be set. A cursor off the grid gives a default cell.
CursorCell EditorHand::cursorCellNow() const {
    if (cursorView_) return cursorView_();
    const ViewedBoard now = view_();
    const BoardCell cell =
        isBoardPosition(now.cursor) ? now.board.at(now.cursor.column, now.cursor.row) : BoardCell{};
    return {now.stage, now.cursor, cell};
}

KeyText EditorHand::takeKey(InputQueue& queue, const std::function<void(HostAction)>& perform) {
    // The idle poll, which the program makes all the time, costs nothing.
    if (queue.empty()) return {};
    // One pointer for the handlers: small enough for std::function to hold
    // without allocating, on every key.
    struct Taking {
        EditorHand& hand;
        InputQueue& queue;
        const std::function<void(HostAction)>& perform;
    } taking{*this, queue, perform};
    KeyText key = queue.takeKey(
        [&taking](HostAction action) {
            // Undo and redo are planned like gestures, from the state at the moment they reach the
            // front of the queue.
            switch (action) {
                case HostAction::undo: taking.hand.perform(Undo{}, taking.queue); break;
                case HostAction::redo: taking.hand.perform(Redo{}, taking.queue); break;
                default: taking.perform(action); break;
            }
        },
        [&taking](const Gesture& gesture) { taking.hand.perform(gesture, taking.queue); });
    if (!key.empty()) taken(key);
    return key;
}

std::optional<BoardCell> EditorHand::currentCell() const {
    if (!view_) return std::nullopt;
    const ViewedBoard now = view_();
    if (now.stage != RunStage::editing) return std::nullopt;
    return now.board.at(now.cursor.column, now.cursor.row);
}

// Called before the key acts: the view shows what the keys before it left.
void EditorHand::taken(const KeyText& key) {
    // Both flags are set before the count drops: the last planned key leaves plannedLeft_ at 0 but
    // was still planned.
    lastKeyForGesture_ = plannedLeft_ > 0 && plannedForGesture_;
    lastKeyPlanned_ = plannedLeft_ > 0;
    if (plannedLeft_ > 0) {
        // A planned key neither opens nor closes a step; typePlanned has already opened the one it
        // belongs to, if any.
        --plannedLeft_;
        return;
    }
    // What the program does not take cannot end a run.
    if (!view_ || !isReportedKey(key)) return;
    const KeyText command = toUpper(key);
    // The run goes on: R, r, R is one step, and the values from before the first R stay.
    if (open_ && open_->kind == StepKind::run && open_->runKey == command) return;
    const bool opensStep = isRunKey(command) || command == "B" || command == "X";
    closeStep();
    if (!opensStep) return;
    if (command == "X") {
        const ViewedBoard now = view_();
        if (now.stage == RunStage::editing) open_ = OpenStep{StepKind::single, {}, now.cursor, now.board, {}};
        return;
    }
    const CursorCell here = cursorCellNow();
    if (here.stage != RunStage::editing) return;
    // B is a single step, so a second B fails the run test above and becomes a step of its own.
    open_ = OpenStep{isRunKey(command) ? StepKind::run : StepKind::single, command, here.cursor, std::nullopt,
                     here.cell};
}

void EditorHand::endStep() {
    if (view_) closeStep();
}

void EditorHand::closeStep() {
    if (!open_) return;
    if (open_->before) {
        closeStep(view_());
        return;
    }
    // The cell under the cursor is taken as the step's cell, which holds as long as the step's
    // keys leave the cursor in place. The overload below looks the cell up by its place instead.
    const CursorCell here = cursorCellNow();
    history_.recordCell(open_->cursorBefore, open_->cellBefore, here.cell, open_->cursorBefore, here.cursor);
    open_.reset();
}

void EditorHand::closeStep(const ViewedBoard& now) {
    if (!open_) return;
    if (open_->before) {
        history_.record(*open_->before, now.board, open_->cursorBefore, now.cursor);
    } else {
        const BoardPosition at = open_->cursorBefore;
        history_.recordCell(at, open_->cellBefore, now.board.at(at.column, at.row), at, now.cursor);
    }
    open_.reset();
}

void EditorHand::typePlanned(const std::vector<KeyText>& keys, InputQueue& queue, const ViewedBoard& now,
                             std::optional<StepKind> step) {
    queue.pushKeysFirst(keys);
    // Must grow by exactly the keys queued, or taken would mistake typed keys for planned ones.
    plannedLeft_ += keys.size();
    // A step still open stays as it is: later parts of a drag join the stroke, whose board is the
    // one from before its first part.
    if (step && !open_) open_ = OpenStep{*step, {}, startingCursor(now), now.board, {}};
}

void EditorHand::perform(const Gesture& gesture, InputQueue& queue) {
    if (!view_) return;
    const ViewedBoard now = view_();
    const auto* drag = std::get_if<Drag>(&gesture);
    if (drag != nullptr && drag->continues) {
        // The rest of a stroke that began where gestures do nothing.
        if (!strokeLive_) return;
        if (now.stage == RunStage::editing) {
            // A key typed between two parts of the drag may have opened a step; it is recorded
            // first, and the rest of the stroke becomes a new step.
            if (open_ && open_->kind != StepKind::stroke) closeStep(now);
            performIn(gesture, queue, now);
            return;
        }
    }
    // Also reached by a live drag when editing has ended: strokeLive_ then becomes false and the
    // drag's later parts are dropped.
    closeStep(now);
    strokeLive_ = drag != nullptr && now.stage == RunStage::editing;
    performIn(gesture, queue, now);
}

void EditorHand::performIn(const Gesture& gesture, InputQueue& queue, const ViewedBoard& now) {
    plannedForGesture_ = !std::holds_alternative<OpenBoard>(gesture);
    if (plannedForGesture_ && gestureObserver_) gestureObserver_(gesture);
    typeGesture(gesture, queue, now);
}

void EditorHand::typeGesture(const Gesture& gesture, InputQueue& queue, const ViewedBoard& now) {
    // Opening types the board from every stage the keys reach.
    if (const auto* opened = std::get_if<OpenBoard>(&gesture)) {
        // The readers of boards refuse cells the editor cannot hold first.
        if (!opened->board || !isTypableBoard(*opened->board)) return;
        const std::vector<KeyText> keys = planKeys(now, {*opened->board, startingCursor(now), now.clipboard});
        // The board is already there, so nothing is typed and no step opens.
        if (keys.empty()) return;
        // Kept keys that no longer read, or that lead to another board (a
        // run's earlier board, its journal cut short): the board is one step.
        std::optional<KeptRun> kept;
        if (keptHistory_ && !opened->keptKeys.empty()) kept = keptHistory_(opened->keptKeys);
        if (kept && kept->board == *opened->board) {
            // The rebuilt history already holds the steps that lead to this board, so typing it
            // opens none; a step here would make the whole board one more change to undo.
            history_ = std::move(kept->history);
            typePlanned(keys, queue, now, std::nullopt);
        } else {
            typePlanned(keys, queue, now, StepKind::planned);
        }
        return;
    }
    if (now.stage == RunStage::outputView) {
        // Going back to editing changes no cell, so it is no step.
        typePlanned({extendedKey(scan::kF1)}, queue, now, std::nullopt);
        return;
    }
    if (now.stage != RunStage::editing) return;

    // Starts as the present state; each handler alters only what its gesture changes, and planKeys
    // finds the keys between the two. A `step` left empty means that no step is opened.
    WantedBoard wanted{now.board, now.cursor, now.clipboard};
    std::optional<StepKind> step;
    std::visit(Overloaded{
                   [&](const Click& click) {
                       if (isBoardPosition(click.cell)) wanted.cursor = click.cell;
                   },
                   [&](const SecondClick& click) {
                       if (!isBoardPosition(click.cell)) return;
                       wanted.cursor = click.cell;
                       wanted.clipboard = now.board.at(click.cell.column, click.cell.row);
                   },
                   [&](const Drag& stroke) {
                       for (const BoardPosition cell : stroke.cells) {
                           if (!isBoardPosition(cell)) continue;
                           // The cursor ends on the last cell that lies on the grid.
                           wanted.cursor = cell;
                           if (now.clipboard) wanted.board.at(cell.column, cell.row) = *now.clipboard;
                       }
                       step = StepKind::stroke;
                   },
                   [&](const Pick& pick) {
                       if (!isPickable(pick)) return;
                       // The half not picked stays: colour 9 picked onto glyph 219 in colour 4
                       // gives glyph 219 in colour 9.
                       BoardCell& cell = wanted.board.at(now.cursor.column, now.cursor.row);
                       (pick.kind == Pick::Kind::glyph ? cell.glyph : cell.colour) =
                           static_cast<std::uint8_t>(pick.value);
                       step = StepKind::planned;
                   },
                   [&](const Undo&) {
                       // `step` stays empty here and in redo: a recorded undo would be a new step
                       // and drop what could be redone. With no target, `wanted` stays the present
                       // state.
                       if (auto target = history_.undo(now.board)) {
                           wanted.board = target->board;
                           wanted.cursor = target->cursor;
                       }
                   },
                   [&](const Redo&) {
                       if (auto target = history_.redo(now.board)) {
                           wanted.board = target->board;
                           wanted.cursor = target->cursor;
                       }
                   },
                   [&](const OpenBoard&) {},
               },
               gesture);
    typePlanned(planKeys(now, wanted), queue, now, step);
}

}  // namespace glow
