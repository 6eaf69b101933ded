#pragma once
// Type-ahead in lists: the keys a person types into a list-only combo box (or
// its open list, or a list cell of a SpreadGrid) search its items as one text
// as long as each key follows the last within kTypeAheadPauseMs: 7, 4, 7 finds
// "747 地代家賃". A longer pause starts a new search. A first key (or one that
// leads nowhere after the text typed) finds the next item that starts with it,
// so that repeating a key steps through the items starting with it. A key that
// matches nothing keeps the item shown and beeps.
//
// Typing only shows an item: the box's current index (or its open list's
// highlight) follows the keys, and `activated` is not raised by each key, so a
// handler that acts on a choice sees the item the whole number names. The
// choice is made when the typing ends: Return (or the focus leaving the box)
// raises `activated` / `textActivated` once for the item shown; in an open
// list Return takes the highlighted item as Qt does.
//
//   platform::SearchListsAsTyped();          // once, by the program's start-up
//   platform::attachTypeAhead(combo, false);  // a grid's cell editor: it
//                                             // commits the cell itself

class QComboBox;

namespace platform {

constexpr int kTypeAheadPauseMs = 1000;

// Gives combo (when it takes no typed text) type-ahead; idempotent.
// raiseActivated: raise `activated` for the item shown when the typing ends.
void attachTypeAhead(QComboBox* combo, bool raiseActivated = true);

// Every list-only combo box of the program, made before or after, gets
// type-ahead with `activated` raised when the typing ends.
void SearchListsAsTyped();

}  // namespace platform
