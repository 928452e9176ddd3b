#pragma once
// The skin's colours on Win32: the colour scheme beside the program (NormalBlack2.ini, [Colors]) gives
// the dialog, its labels and edit boxes, and the Server Log pane their colours; the controls keep the
// system's visual style. Without the file every colour is the system's.
#include <windows.h>

#include <string>

struct SkinColour {
    COLORREF colour = 0;
    bool set = false;
};

class SkinColours {
public:
    SkinColours() = default;
    ~SkinColours();
    SkinColours(const SkinColours&) = delete;
    SkinColours& operator=(const SkinColours&) = delete;

    // Reads the scheme at path; false (the system's colours stay) when it holds no [Colors].
    bool Load(const std::string& path);

    // For a WM_CTLCOLOR* message: sets the text and background colours on dc and returns the brush to
    // paint with, or null for the system's.
    HBRUSH ForControl(HDC dc, UINT message) const;

    COLORREF PaneBackground() const { return Pick(m_base, COLOR_WINDOW); }
    COLORREF PaneText() const { return Pick(m_text, COLOR_WINDOWTEXT); }
    COLORREF SelectionBackground() const { return Pick(m_highlight, COLOR_HIGHLIGHT); }
    COLORREF SelectionText() const { return Pick(m_highlightedText, COLOR_HIGHLIGHTTEXT); }

private:
    static COLORREF Pick(const SkinColour& c, int system) { return c.set ? c.colour : GetSysColor(system); }
    SkinColour m_window, m_windowText, m_base, m_text, m_highlight, m_highlightedText;
    HBRUSH m_windowBrush = nullptr;
    HBRUSH m_baseBrush = nullptr;
};

// The scheme file's path beside the program.
std::string SkinSchemePath();
