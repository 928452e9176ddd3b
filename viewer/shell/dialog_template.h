#pragma once
// The main dialog's template: its size, font and controls in tab order, positions in dialog units.
#include <span>

enum class ControlKind { Button, DefaultButton, Label, Edit, NumberEdit, MultiLineEdit, IpAddress, DropDownList, SortedComboBox };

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
