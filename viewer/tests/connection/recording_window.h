#pragma once
// A window for the connection logic's tests: records every log entry, the title and the "to:" list.
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "connection/connection_control.h"
#include "pane/log_text.h"

class RecordingWindow : public ConnectionWindow {
public:
    ConnectionFields fields;
    std::vector<SendToEntry> sendTo;
    int sendToSelection = -1;

    void AppendLogV(const char* format, va_list arguments) override
    {
        std::string entry = FormatLogEntry(format, arguments);
        std::lock_guard<std::mutex> hold(m_lock);
        m_log += entry;
        ++m_entries;
    }
    // A test that sends far more than it needs to read back records long entries shortened to this many
    // bytes (and a note of what was left out), so that its own record does not grow with what went by.
    std::size_t recordAtMost = ~std::size_t{0};

    void AppendReceived(std::string_view before, std::string_view bytes, std::string_view after) override
    {
        std::string entry = ReceivedLogEntry(before, bytes, after);
        if (entry.size() > recordAtMost) {
            const std::size_t left = entry.size() - recordAtMost;
            entry.resize(recordAtMost);
            entry += "[" + std::to_string(left) + " more bytes]\r\n";
        }
        std::lock_guard<std::mutex> hold(m_lock);
        m_log += entry;
        ++m_entries;
    }
    void SetTitle(const std::string& title) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_title = title;
    }
    void EmptySendToList() override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        sendTo.clear();
        sendToSelection = -1;
    }
    ConnectionFields ReadFields() override { return fields; }
    void SetPortField(int port) override { fields.port = port; }
    void ClearLogPane() override { ++clears; }
    std::vector<SendToEntry> SendToList() override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return sendTo;
    }
    int SendToSelection() override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return sendToSelection;
    }
    void SetSendToList(const std::vector<SendToEntry>& entries, int selection) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        sendTo = entries;
        sendToSelection = selection;
    }

    std::string Log()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_log;
    }
    std::string Title()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_title;
    }
    int Entries()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_entries;
    }
    bool LogHas(const std::string& text) { return Log().find(text) != std::string::npos; }
    void ClearLog()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_log.clear();
    }
    int clears = 0;

private:
    std::mutex m_lock;
    std::string m_log;
    int m_entries = 0;
    std::string m_title = "Connected";
};
