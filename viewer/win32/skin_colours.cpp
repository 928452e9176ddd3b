#include "win32/skin_colours.h"

#include <optional>

#include "shell/skin_scheme.h"

namespace {
SkinColour ColourOf(const SkinScheme& scheme, const char* name)
{
    const std::optional<std::uint32_t> rgb = scheme.Find(name);
    if (!rgb)
        return {};
    return {RGB((*rgb >> 16) & 0xFF, (*rgb >> 8) & 0xFF, *rgb & 0xFF), true};
}
}  // namespace

SkinColours::~SkinColours()
{
    if (m_windowBrush != nullptr)
        DeleteObject(m_windowBrush);
    if (m_baseBrush != nullptr)
        DeleteObject(m_baseBrush);
}

bool SkinColours::Load(const std::string& path)
{
    const SkinScheme scheme = SkinScheme::FromFile(path).value_or(SkinScheme{});
    m_window = ColourOf(scheme, "Window");
    m_windowText = ColourOf(scheme, "WindowText");
    m_base = ColourOf(scheme, "Base");
    m_text = ColourOf(scheme, "Text");
    m_highlight = ColourOf(scheme, "Highlight");
    m_highlightedText = ColourOf(scheme, "HighlightedText");
    if (m_window.set)
        m_windowBrush = CreateSolidBrush(m_window.colour);
    if (m_base.set)
        m_baseBrush = CreateSolidBrush(m_base.colour);
    return m_window.set || m_base.set;
}

HBRUSH SkinColours::ForControl(HDC dc, UINT message) const
{
    const bool edit = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
    const SkinColour& background = edit ? m_base : m_window;
    const SkinColour& text = edit ? m_text : m_windowText;
    if (!background.set)
        return nullptr;
    if (text.set)
        SetTextColor(dc, text.colour);
    SetBkColor(dc, background.colour);
    return edit ? m_baseBrush : m_windowBrush;
}

std::string SkinSchemePath()
{
    char path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, n);
    const std::size_t slash = folder.find_last_of("\\/");
    folder.resize(slash == std::string::npos ? 0 : slash + 1);
    return folder + "NormalBlack2.ini";
}
