#include "slot_status.h"

#include "log/log.h"
#include "log/text_format.h"

std::string FormatSlotLine(std::int32_t n, const SlotStatus& s)
{
    const bool started = s.starts > 0;
    std::string state;
    switch (s.state) {
    case SlotState::NeverStarted: state = "never-started"; break;
    case SlotState::Running: state = s.health.empty() ? "running" : "running/" + s.health; break;
    case SlotState::Ended: state = Format("ended:%u", static_cast<unsigned>(s.exitCode)); break;
    case SlotState::StartFailed: state = "start-failed"; break;
    }
    if (s.held)
        state = "held";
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
    m_slots.assign(commandLines.size(), SlotStatus{});
    for (size_t n = 0; n < commandLines.size(); ++n)
        m_slots[n].commandLine = commandLines[n];
    m_changed = true;
}

template <typename Change>
void SlotStatusBoard::Update(std::int32_t n, Change change)
{
    if (n >= 0 && static_cast<size_t>(n) < m_slots.size()) {
        change(m_slots[n]);
        m_changed = true;
    }
}

void SlotStatusBoard::Started(std::int32_t n, DWORD pid, const std::string& commandLine)
{
    Update(n, [&](SlotStatus& s) {
        s.state = SlotState::Running;
        s.pid = pid;
        GetLocalTime(&s.started);
        ++s.starts;
        s.pendingDelayMs = -1;
        s.health.clear();
        s.held = false;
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

void SlotStatusBoard::Health(std::int32_t n, const std::string& health)
{
    Update(n, [&](SlotStatus& s) { s.health = health; });
}

void SlotStatusBoard::Held(std::int32_t n, bool held)
{
    Update(n, [&](SlotStatus& s) { s.held = held; });
}

void SlotStatusBoard::LastEnd(std::int32_t n, const std::string& how)
{
    Update(n, [&](SlotStatus& s) {
        s.lastEnd = how;
        GetLocalTime(&s.lastEndAt);
    });
}

std::string SlotStatusBoard::EndsText() const
{
    std::string text;
    for (size_t n = 0; n < m_slots.size(); ++n)
        if (!m_slots[n].lastEnd.empty())
            text += Format("%d %s %s\n", static_cast<int>(n), FormatLogTime(m_slots[n].lastEndAt).c_str(),
                           m_slots[n].lastEnd.c_str());
    return text;
}

std::string SlotStatusBoard::Text() const
{
    std::string text;
    for (size_t n = 0; n < m_slots.size(); ++n)
        text += FormatSlotLine(static_cast<std::int32_t>(n), m_slots[n]);
    return text;
}
