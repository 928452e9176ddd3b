#pragma once
// The main dialog's template: its size, font and controls in tab order, positions in dialog units.
#include <span>
#include <string>

// A Label is cut where it does not fit; a WrappingLabel goes on in the lines below, within its height.
enum class ControlKind {
    Button,
    DefaultButton,
    Label,
    WrappingLabel,
    Edit,
    NumberEdit,
    MultiLineEdit,
    IpAddress,
    DropDownList,
    SortedComboBox,
    CheckBox  // checked when the window is made
};

struct ControlTemplate {
    int id;
    ControlKind kind;
    const char* text;
    int x, y, width, height;  // dialog units
    bool shown;
};

struct DialogTemplate {
    int width, height;  // dialog units, the client area
    const char* fontFamily;
    int fontPoints;
    const char* caption;
    std::span<const ControlTemplate> controls;
};

const DialogTemplate& ViewerDialogTemplate();

// A control's text as a window shows it, in UTF-16: the template's text, with the example a wrapping
// label ends with ("e.g. telnet 192.168.2.3 2000") joined by no-break spaces, so that it wraps as one
// and never leaves its last word on a line of its own.
std::u16string ShownText(const ControlTemplate& control);

// The smallest client area, in dialog units, at which no control overlaps or is cut: the template's
// width, and its height less all but a few lines of the Server Log pane (which, with Clear below it,
// is what grows and shrinks with the window).
struct DialogSize {
    int width, height;
};
DialogSize ViewerMinimumClient();

// The label that names an input field on screen ("Search for:" for the search box), which is also its
// name for screen readers; null for a control without one.
const char* FieldLabel(int id);
