#pragma once
// The keys the window itself answers, for both windows: Enter in "Search for:" runs Find, Ctrl+F goes to
// "Search for:" with its text selected, F3 and Shift+F3 go to the next and the previous match (Find from
// the start while there is none); Enter and Escape anywhere else do nothing (no default button, no
// closing). Every other key is the focused control's.
enum class ViewerKey { kEnter, kEscape, kF, kF3, kOther };
enum class KeyCommand { kControls, kNothing, kFind, kGoToSearch, kNext, kPrevious };

KeyCommand CommandForKey(ViewerKey key, bool control, bool shift, int focusedId);
