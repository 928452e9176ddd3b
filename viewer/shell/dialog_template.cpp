#include "shell/dialog_template.h"

#include "shell/resource.h"

namespace {
using K = ControlKind;

constexpr ControlTemplate kControls[] = {
    {IDC_CONNECT, K::DefaultButton, "Connect", 7, 7, 77, 16, true},
    {IDC_SERVER_IP, K::IpAddress, "", 128, 8, 86, 13, true},
    {IDC_PORT, K::NumberEdit, "", 245, 8, 35, 12, true},
    {IDC_CLEAR, K::Button, "Clear", 308, 261, 50, 12, true},
    {IDC_CLOSE_CONNECTION, K::Button, "Close Connection", 7, 28, 77, 16, true},
    {IDC_STATIC, K::Label, "Port:", 224, 10, 16, 8, true},
    {IDC_LISTEN, K::Button, "Server: Listen", 79, 49, 77, 16, false},
    {IDC_STATIC, K::Label, "to Server:", 92, 10, 32, 8, true},
    {IDC_STATIC, K::Label, "Server Log", 7, 58, 36, 8, true},
    {IDC_SEND_TEXT, K::Edit, "", 7, 266, 111, 12, false},
    {IDC_SEND, K::Button, "Send", 126, 264, 29, 14, false},
    {IDC_STATIC, K::Label, "to:", 160, 262, 9, 8, false},
    {IDC_SEND_TO, K::DropDownList, "", 195, 266, 110, 193, false},
    {IDC_LOG, K::MultiLineEdit, "", 7, 67, 351, 190, true},
    {IDC_STATIC, K::Label, "bind to:", 143, 35, 24, 8, false},
    {IDC_BIND_TO, K::DropDownList, "", 179, 33, 86, 193, false},
    {IDC_DEMO_MODE, K::SortedComboBox, "", 267, 33, 54, 80, false},
    {IDC_STATIC, K::Label, "Demo Mode:", 155, 46, 55, 8, false},
    // Two lines: at the dialog's font the note is wider than the room right of the buttons.
    {IDC_STATIC, K::WrappingLabel, "note: you can use telnet from any machine e.g. telnet 192.168.2.3 2000", 131, 26, 226, 18, true},
    {IDC_STATIC, K::Label, "Search for:", 155, 52, 36, 8, true},
    {IDC_SEARCH_TEXT, K::Edit, "", 193, 49, 64, 14, true},
    {IDC_FIND, K::Button, "Find", 259, 49, 27, 14, true},
    {IDC_PREVIOUS, K::Button, "Previous", 288, 49, 40, 14, true},
    {IDC_NEXT, K::Button, "Next", 331, 49, 27, 14, true},
    // Checked: a search matches the case, as it always has; unchecked, ASCII letters in either case.
    {IDC_MATCH_CASE, K::CheckBox, "Match case", 104, 51, 48, 10, true},
    // "3 of 1,204": the current match among all, once they are counted.
    {IDC_MATCH_COUNT, K::Label, "", 45, 58, 57, 8, true},
    // Only the lines that contain the text ("-text": those that do not), below the pane, beside Clear.
    {IDC_FILTER_LABEL, K::Label, "Show lines containing:", 7, 263, 76, 8, true},
    {IDC_FILTER_TEXT, K::Edit, "", 85, 261, 120, 12, true},
};

constexpr DialogTemplate kDialog{365, 279, "MS Sans Serif", 8, "Title", kControls};
}  // namespace

const DialogTemplate& ViewerDialogTemplate() { return kDialog; }

const char* FieldLabel(int id)
{
    switch (id) {
    case IDC_SERVER_IP:
        return "to Server:";
    case IDC_PORT:
        return "Port:";
    case IDC_SEARCH_TEXT:
        return "Search for:";
    case IDC_FILTER_TEXT:
        return "Show lines containing:";
    case IDC_SEND_TO:
        return "to:";
    case IDC_BIND_TO:
        return "bind to:";
    case IDC_DEMO_MODE:
        return "Demo Mode:";
    default:
        return nullptr;
    }
}

DialogSize ViewerMinimumClient()
{
    constexpr int kFewestPaneUnits = 40;  // four lines of the dialog's font
    int paneHeight = 0;
    for (const ControlTemplate& c : kControls)
        if (c.id == IDC_LOG)
            paneHeight = c.height;
    return {kDialog.width, kDialog.height - (paneHeight - kFewestPaneUnits)};
}

std::u16string ShownText(const ControlTemplate& control)
{
    std::u16string text;
    for (const char* c = control.text; *c != '\0'; ++c)
        text += static_cast<char16_t>(static_cast<unsigned char>(*c));  // the template's texts are ASCII
    if (control.kind == ControlKind::WrappingLabel) {
        if (const std::size_t example = text.find(u"e.g. "); example != std::u16string::npos)
            for (std::size_t at = text.find(u' ', example + 5); at != std::u16string::npos; at = text.find(u' ', at + 1))
                text[at] = u'\u00A0';
    }
    return text;
}
