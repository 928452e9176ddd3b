#include "shell/key_commands.h"

#include "shell/resource.h"

KeyCommand CommandForKey(ViewerKey key, bool control, bool shift, int focusedId)
{
    switch (key) {
    case ViewerKey::kEnter:
        return focusedId == IDC_SEARCH_TEXT ? KeyCommand::kFind : KeyCommand::kNothing;
    case ViewerKey::kEscape:
        return KeyCommand::kNothing;
    case ViewerKey::kF:
        return control && !shift ? KeyCommand::kGoToSearch : KeyCommand::kControls;
    case ViewerKey::kF3:
        if (control)
            return KeyCommand::kControls;
        return shift ? KeyCommand::kPrevious : KeyCommand::kNext;
    default:
        return KeyCommand::kControls;
    }
}
