#include "shell/viewer_core.h"

#include <chrono>

#include "net/network_texts.h"
#include "pane/log_text.h"

ViewerCore::ViewerCore(ViewerWindowPort& window)
    : m_window(window), m_uiCalls(std::this_thread::get_id(), [this] { m_window.WakeUiThread(); })
{
}

ViewerCore::~ViewerCore() { StopNetwork(); }

void ViewerCore::AppendLogV(const char* format, va_list arguments)
{
    m_pendingLog.Append(FormatLogEntry(format, arguments));
}

void ViewerCore::AppendReceived(std::string_view before, std::string_view bytes, std::string_view after)
{
    m_pendingLog.Append(ReceivedLogEntry(before, bytes, after));
}

void ViewerCore::FlushLog()
{
    m_pendingLog.Take(m_flushBuffer);
    if (!m_flushBuffer.empty())
        m_window.ShowLogText(m_flushBuffer);
    ShowStoreNotices();  // a notice waiting for its line's end is shown on a tick without new text too
}

void ViewerCore::WaitForLogRoom()
{
    // The worker is held up: the window takes the text now rather than at the next tick, so a fast
    // server is slowed as little as the window allows.
    if (m_pendingLog.Full())
        m_window.RequestFlush();
    m_pendingLog.WaitForRoom();
}

void ViewerCore::OnRefreshTick()
{
    m_uiCalls.RunPending();
    m_connection.RefreshSendToList();
    m_connection.ReconnectWhenDue();
    FlushLog();
    constexpr auto kFilterPause = std::chrono::milliseconds(250);
    if (m_filterChanged && std::chrono::steady_clock::now() - *m_filterChanged >= kFilterPause)
        ApplyFilterNow();
    ShowMatchCount();
}

void ViewerCore::ListLocalAddresses()
{
    const DWORD rc = m_state.engine.GetLocalIPs(m_state.localAddresses);
    if (rc != 0) {
        AppendLog("Error retrieving Local IP: %s", GetErrorText(rc).c_str());
    } else {
        const std::uint32_t first = m_state.localAddresses.AddressAt(0);  // network byte order
        const auto* b = reinterpret_cast<const unsigned char*>(&first);
        m_window.SetServerField(static_cast<std::uint32_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3]);
    }
    std::string text = " Local IP = ";
    if (m_state.localAddresses.Count() > 1)
        m_window.AddBindToItem("All local IP's");
    for (std::uint32_t i = 0; i < m_state.localAddresses.Count(); ++i) {
        const std::string ip = FormatIp(m_state.localAddresses.AddressAt(i));
        if (i > 0)
            text += " + ";
        text += ip;
        m_window.AddBindToItem(ip);
    }
    m_window.SelectFirstChoices();
    m_state.demoMode = 0;
    AppendLog("%s", text.c_str());
}

void ViewerCore::BeginClose()
{
    m_state.quit = 1;
    m_pendingLog.Release();     // a worker waiting for the log to have room sees the quit at once
    m_state.engine.CloseAll();  // nothing open gives an error, which does not matter here
}

void ViewerCore::StopNetwork()
{
    BeginClose();
    // The follower calls the window too: it ends while the window still stands (its waits for room
    // end with BeginClose).
    m_follower.Stop();
    WaitForWorkerEnd(false);  // its waits for room end with BeginClose
    m_state.thread.Join();
}

void ViewerCore::WaitForWorkerEnd(bool takeLog)
{
    // The worker may be waiting for a window update it asked for, or for room in the log: carry those
    // out (and take the log's text) until its loop has ended.
    while (m_state.thread.Running()) {
        m_uiCalls.RunPending();
        if (takeLog)
            FlushLog();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
