#include "win32/dialog_memory.h"

#include <windows.h>
#include <commctrl.h>

#include <string>

namespace {
class Writer {
public:
    void Word(WORD w) { m_words.push_back(w); }
    void DWord(DWORD d)
    {
        Word(LOWORD(d));
        Word(HIWORD(d));
    }
    void Text(const wchar_t* text)
    {
        for (; *text != 0; ++text)
            Word(static_cast<WORD>(*text));
        Word(0);
    }
    void Text(const char* text) { Text(std::wstring(text, text + std::char_traits<char>::length(text)).c_str()); }
    void AlignToDWord()
    {
        if (m_words.size() % 2 != 0)
            Word(0);
    }
    std::vector<WORD> Take() { return std::move(m_words); }

private:
    std::vector<WORD> m_words;
};

struct ItemClass {
    DWORD style;
    WORD atom;              // a predefined class, or 0
    const wchar_t* name;    // a class by name
};

ItemClass ClassOf(ControlKind kind)
{
    switch (kind) {
    case ControlKind::DefaultButton:
        return {BS_DEFPUSHBUTTON | WS_TABSTOP, 0x0080, nullptr};
    case ControlKind::Button:
        return {BS_PUSHBUTTON | WS_TABSTOP, 0x0080, nullptr};
    case ControlKind::WrappingLabel:
        return {SS_LEFT, 0x0082, nullptr};
    case ControlKind::Label:
        return {SS_LEFTNOWORDWRAP, 0x0082, nullptr};  // a label that does not fit is cut, never wrapped out of sight
    case ControlKind::Edit:
        return {ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0x0081, nullptr};
    case ControlKind::NumberEdit:
        return {ES_AUTOHSCROLL | ES_NUMBER | WS_BORDER | WS_TABSTOP, 0x0081, nullptr};
    case ControlKind::MultiLineEdit:
        return {WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP, 0, kLogPaneClass};
    case ControlKind::IpAddress:
        return {WS_TABSTOP, 0, WC_IPADDRESSW};
    case ControlKind::DropDownList:
        return {CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0x0085, nullptr};
    case ControlKind::SortedComboBox:
        return {CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP, 0x0085, nullptr};
    case ControlKind::CheckBox:
        return {BS_AUTOCHECKBOX | WS_TABSTOP, 0x0080, nullptr};
    }
    return {0, 0x0082, nullptr};
}
}  // namespace

std::vector<WORD> BuildDialogMemory(const DialogTemplate& t)
{
    Writer w;
    // DLGTEMPLATE
    w.DWord(WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | DS_SETFONT | DS_CENTER);
    w.DWord(0);
    w.Word(static_cast<WORD>(t.controls.size()));
    w.Word(0);
    w.Word(0);
    w.Word(static_cast<WORD>(t.width));
    w.Word(static_cast<WORD>(t.height));
    w.Word(0);  // no menu in the template: the window sets its own
    w.Word(0);  // the dialog class
    w.Text(t.caption);
    w.Word(static_cast<WORD>(t.fontPoints));
    w.Text(t.fontFamily);
    for (const ControlTemplate& c : t.controls) {
        w.AlignToDWord();
        const ItemClass cls = ClassOf(c.kind);
        w.DWord(WS_CHILD | cls.style | (c.shown ? WS_VISIBLE : 0));
        w.DWord(0);
        w.Word(static_cast<WORD>(c.x));
        w.Word(static_cast<WORD>(c.y));
        w.Word(static_cast<WORD>(c.width));
        w.Word(static_cast<WORD>(c.height));
        w.Word(static_cast<WORD>(c.id));
        if (cls.atom != 0) {
            w.Word(0xFFFF);
            w.Word(cls.atom);
        } else {
            w.Text(cls.name);
        }
        const std::u16string shown = ShownText(c);
        w.Text(std::wstring(shown.begin(), shown.end()).c_str());
        w.Word(0);  // no creation data
    }
    return w.Take();
}
