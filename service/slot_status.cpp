#include "slot_status.h"

#include "log.h"
#include "winapi/errors/errors.h"
#include "winapi/services/service_dispatcher.h"
#include "text_format.h"

std::string FormatSlotLine(std::int32_t n, const SlotStatus& s)
{
    const bool started = s.starts > 0;
    std::string state;
    switch (s.state) {
    case SlotState::NeverStarted: state = "never-started"; break;
    case SlotState::Running: state = "running"; break;
    case SlotState::Ended: state = Format("ended:%u", static_cast<unsigned>(s.exitCode)); break;
    case SlotState::StartFailed: state = "start-failed"; break;
    }
    const bool hasPid = s.state == SlotState::Running || s.state == SlotState::Ended;
    std::string line = Format("%d %s %s %s %d %s ", static_cast<int>(n), state.c_str(),
                              hasPid ? std::to_string(s.pid).c_str() : "-",
                              started ? FormatLogTime(s.started).c_str() : "- -", started ? s.starts - 1 : 0,
                              s.pendingDelayMs >= 0 ? std::to_string(s.pendingDelayMs).c_str() : "-");
    // One line per slot, whatever the INI file holds.
    for (char c : s.commandLine)
        line += c == '\n' || c == '\r' ? ' ' : c;
    return line + '\n';
}

void SlotStatusBoard::Reset(const std::vector<std::string>& commandLines)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_slots.assign(commandLines.size(), SlotStatus{});
        for (size_t n = 0; n < commandLines.size(); ++n)
            m_slots[n].commandLine = commandLines[n];
    }
    Update(-1, [](SlotStatus&) {});
}

template <typename Change>
void SlotStatusBoard::Update(std::int32_t n, Change change)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (n >= 0 && static_cast<size_t>(n) < m_slots.size())
            change(m_slots[n]);
    }
    if (m_publication.Changed())
        Publish();
}

void SlotStatusBoard::Publish()
{
    std::lock_guard<std::mutex> publishing(m_publishLock);
    // Written afresh and renamed into place: a reader never sees half of it. Outside a service (a
    // console run) there is nowhere to publish, which is no failure. A failure is told once, until a
    // publication succeeds again: -s then shows an older status, or none.
    const DWORD rc = PublishServiceFile(kSlotStatusFile, Text());
    if (rc == ERROR_SUCCESS || rc == ERROR_FAILED_SERVICE_CONTROLLER_CONNECT) {
        m_publishFailing = false;
    } else if (!m_publishFailing) {
        m_publishFailing = true;
        Log(Format("The status of the processes cannot be published for -s, error code = %d, %s", static_cast<int>(rc),
                   SystemMessageText(rc).c_str()));
    }
}

void SlotStatusBoard::ReleasePublication()
{
    if (m_publication.Release())
        Publish();
}

void SlotStatusBoard::PublishOwed()
{
    if (m_publication.TakeOwed())
        Publish();
}

void SlotStatusBoard::Started(std::int32_t n, DWORD pid, const std::string& commandLine)
{
    Update(n, [&](SlotStatus& s) {
        s.state = SlotState::Running;
        s.pid = pid;
        GetLocalTime(&s.started);
        ++s.starts;
        s.pendingDelayMs = -1;
        s.commandLine = commandLine;
    });
}

void SlotStatusBoard::StartFailed(std::int32_t n, const std::string& commandLine)
{
    Update(n, [&](SlotStatus& s) {
        s.state = SlotState::StartFailed;
        s.commandLine = commandLine;
    });
}

void SlotStatusBoard::Ended(std::int32_t n, DWORD pid, DWORD exitCode, std::int64_t pendingDelayMs)
{
    Update(n, [&](SlotStatus& s) {
        if (s.state != SlotState::Running || s.pid != pid)
            return;  // a stale end: the slot has started another process since
        s.state = SlotState::Ended;
        s.exitCode = exitCode;
        s.pendingDelayMs = pendingDelayMs;
    });
}

void SlotStatusBoard::RestartPending(std::int32_t n, std::int64_t delayMs)
{
    Update(n, [&](SlotStatus& s) { s.pendingDelayMs = delayMs; });
}

std::string SlotStatusBoard::Text() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    std::string text;
    for (size_t n = 0; n < m_slots.size(); ++n)
        text += FormatSlotLine(static_cast<std::int32_t>(n), m_slots[n]);
    return text;
}
