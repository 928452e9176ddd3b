// The pane's text as others read it: the text messages an edit control answers (in UTF-16 units), and
// the clipboard.
#include "win32/log_pane_window.h"

#include <algorithm>

#include "pane/utf16_text.h"

LRESULT LogPaneWindow::OnTextMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(std::min<std::uint64_t>(m_text.Utf16Size(), INT32_MAX));
    case WM_GETTEXT: {
        if (wParam == 0 || lParam == 0)
            return 0;
        const std::u16string text = WholeText();
        const std::size_t n = std::min<std::size_t>(text.size(), wParam - 1);
        auto* out = reinterpret_cast<wchar_t*>(lParam);
        std::copy_n(text.data(), n, reinterpret_cast<char16_t*>(out));
        out[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case EM_GETSEL: {
        const auto [start, end] = Selection();
        const std::uint64_t from = UnitsBefore(start), to = UnitsBefore(end);
        if (wParam != 0)
            *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(std::min<std::uint64_t>(from, UINT32_MAX));
        if (lParam != 0)
            *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(std::min<std::uint64_t>(to, UINT32_MAX));
        return to > 0xFFFF ? -1 : MAKELRESULT(from, to);
    }
    case EM_SETSEL: {
        // -1 as the start removes the selection; -1 (or any negative) as the end means the text's end.
        const auto start = static_cast<long long>(static_cast<int>(wParam));
        const auto end = static_cast<long long>(static_cast<int>(lParam));
        if (start == -1) {
            RemoveSelection();
            return 0;
        }
        const std::uint64_t size = Store().Size();
        const std::uint64_t from = start < 0 ? size : PositionOfTextUnit(static_cast<std::uint64_t>(start));
        const std::uint64_t to = end < 0 ? size : PositionOfTextUnit(static_cast<std::uint64_t>(end));
        SelectSystemRange(from, to);
        return 0;
    }
    default:
        return 0;
    }
}

std::u16string LogPaneWindow::WholeText() const
{
    std::u16string text;
    AppendUtf16(Store().Text(), text);
    return text;
}

std::uint64_t LogPaneWindow::UnitsBefore(std::uint64_t position) const { return m_text.Utf16UnitOf(position); }

std::uint64_t LogPaneWindow::PositionOfTextUnit(std::uint64_t unit) const { return m_text.PositionOfUtf16Unit(unit); }

void LogPaneWindow::Copy() const
{
    const std::string bytes = SelectedBytes();
    if (bytes.empty() || !OpenClipboard(m_window))
        return;
    EmptyClipboard();
    // The bytes are shown as UTF-8; a byte outside a valid sequence becomes U+FFFD, as on screen.
    const int units = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (static_cast<SIZE_T>(units) + 1) * sizeof(wchar_t))) {
        auto* text = static_cast<wchar_t*>(GlobalLock(memory));
        MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text, units);
        text[units] = 0;
        GlobalUnlock(memory);
        if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr)
            GlobalFree(memory);
    }
    CloseClipboard();
}
