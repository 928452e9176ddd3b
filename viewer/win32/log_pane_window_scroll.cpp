// What part of the log the pane shows: its scroll bars, the lines in sight, the view kept on a position.
#include "win32/log_pane_window.h"

#include <algorithm>

int LogPaneWindow::VisibleLines() const
{
    RECT client{};
    GetClientRect(m_window, &client);
    return std::max(1, static_cast<int>(client.bottom / LineHeight()));
}

bool LogPaneWindow::AtEnd() const { return m_firstLine + VisibleLines() >= Store().LineCount(); }

void LogPaneWindow::UpdateScrollBars()
{
    const int visible = VisibleLines();
    m_visibleLines = visible;
    const std::size_t lines = Store().LineCount();
    const std::size_t lastFirst = lines > static_cast<std::size_t>(visible) ? lines - visible : 0;
    m_firstLine = std::min(m_firstLine, lastFirst);
    SCROLLINFO v{sizeof v, SIF_RANGE | SIF_PAGE | SIF_POS, 0, static_cast<int>(lines) - 1, static_cast<UINT>(visible),
                 static_cast<int>(m_firstLine), 0};
    SetScrollInfo(m_window, SB_VERT, &v, TRUE);
    RECT client{};
    GetClientRect(m_window, &client);
    m_xOffset = std::max(0, std::min(m_xOffset, m_widest - static_cast<int>(client.right)));
    SCROLLINFO h{sizeof h, SIF_RANGE | SIF_PAGE | SIF_POS, 0, m_widest, static_cast<UINT>(client.right + 1), m_xOffset, 0};
    SetScrollInfo(m_window, SB_HORZ, &h, TRUE);
}

void LogPaneWindow::ScrollToLine(std::size_t line)
{
    const std::size_t lines = Store().LineCount();
    const std::size_t visible = static_cast<std::size_t>(VisibleLines());
    m_firstLine = std::min(line, lines > visible ? lines - visible : 0);
    UpdateScrollBars();
    InvalidateRect(m_window, nullptr, FALSE);
}

void LogPaneWindow::OnVScroll(int request)
{
    const std::size_t page = static_cast<std::size_t>(VisibleLines());
    std::size_t to = m_firstLine;
    switch (request) {
    case SB_LINEUP:
        to = to > 0 ? to - 1 : 0;
        break;
    case SB_LINEDOWN:
        ++to;
        break;
    case SB_PAGEUP:
        to = to > page ? to - page : 0;
        break;
    case SB_PAGEDOWN:
        to += page;
        break;
    case SB_TOP:
        to = 0;
        break;
    case SB_BOTTOM:
        to = Store().LineCount();
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_TRACKPOS;
        GetScrollInfo(m_window, SB_VERT, &info);
        to = static_cast<std::size_t>(std::max(0, info.nTrackPos));
        break;
    }
    default:
        return;
    }
    ScrollToLine(to);
}

void LogPaneWindow::OnHScroll(int request)
{
    RECT client{};
    GetClientRect(m_window, &client);
    int to = m_xOffset;
    if (request == SB_LINELEFT)
        to -= 16;
    else if (request == SB_LINERIGHT)
        to += 16;
    else if (request == SB_PAGELEFT)
        to -= client.right;
    else if (request == SB_PAGERIGHT)
        to += client.right;
    else if (request == SB_THUMBTRACK || request == SB_THUMBPOSITION) {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_TRACKPOS;
        GetScrollInfo(m_window, SB_HORZ, &info);
        to = info.nTrackPos;
    } else {
        return;
    }
    m_xOffset = to;
    UpdateScrollBars();
    InvalidateRect(m_window, nullptr, FALSE);
}

void LogPaneWindow::EnsureVisible(std::uint64_t position)
{
    const std::size_t line = Store().LineOf(position);
    const std::size_t visible = static_cast<std::size_t>(VisibleLines());
    if (line < m_firstLine)
        m_firstLine = line;
    else if (line >= m_firstLine + visible)
        m_firstLine = line - visible + 1;
    const int x = XOf(position);
    RECT client{};
    GetClientRect(m_window, &client);
    m_widest = std::max(m_widest, x + 1);
    if (x < m_xOffset)
        m_xOffset = x;
    else if (x >= m_xOffset + client.right)
        m_xOffset = x - client.right + 1;
    UpdateScrollBars();
}
