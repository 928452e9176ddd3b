#include "support/service_fixture.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "winapi/errors/errors.h"
#include "winapi/services/service_manager.h"
#include "support/files.h"
#include "support/wait_until.h"

std::vector<std::string> ServiceFixture::NewMessages()
{
    std::string log = ReadFile(m_root / "ORVNTService.log");
    std::string fresh = log.substr(std::min(m_seenLogBytes, log.size()));
    m_seenLogBytes = log.size();
    return LogMessages(fresh);
}

std::vector<ServiceEvent> ServiceFixture::Events() const
{
    std::vector<ServiceEvent> events;
    std::istringstream in(ReadFile(m_root / "events"));
    ServiceEvent e;
    while (in >> e.kind >> e.slot >> e.pid)
        events.push_back(e);
    return events;
}

std::vector<pid_t> ServiceFixture::Starts(int slot) const
{
    std::vector<pid_t> pids;
    for (const ServiceEvent& e : Events())
        if (e.kind == "start" && e.slot == slot)
            pids.push_back(e.pid);
    return pids;
}

bool ServiceFixture::WaitForStarts(size_t count) const
{
    if (WaitUntil([&] {
            size_t starts = 0;
            for (const ServiceEvent& e : Events())
                starts += e.kind == "start";
            return starts >= count;
        }))
        return true;
    // Said once, here, for every test that waits for its starts: what the service logged and what the
    // stand-ins noted, so that a failure that happens only now and then can be read afterwards.
    std::fprintf(stderr, "fewer than %zu starts; the log:\n%s\nthe events:\n%s\n", count,
                 ReadFile(m_root / "ORVNTService.log").c_str(), ReadFile(m_root / "events").c_str());
    return false;
}

DWORD ServiceFixture::State(const std::string& service) const
{
    SERVICE_STATUS status{};
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE handle = OpenServiceA(manager, service.c_str(), SERVICE_ALL_ACCESS);
    BOOL known = 0;
    // A start the caller made a moment ago is waited out: it is running an instant later.
    WaitUntil([&] {
        known = handle && QueryServiceStatus(handle, &status);
        return !known || status.dwCurrentState != SERVICE_START_PENDING;
    });
    CloseServiceHandle(handle);
    CloseServiceHandle(manager);
    return known ? status.dwCurrentState : 0;
}

DWORD ServiceFixture::Control(const std::string& service, DWORD code) const
{
    SERVICE_STATUS status{};
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE handle = OpenServiceA(manager, service.c_str(), SERVICE_ALL_ACCESS);
    DWORD rc = handle && ControlService(handle, code, &status) ? 0 : GetLastError();
    CloseServiceHandle(handle);
    CloseServiceHandle(manager);
    return rc;
}

std::vector<std::string> EventKinds(const std::vector<ServiceEvent>& events, size_t from)
{
    std::vector<std::string> out;
    std::vector<ServiceEvent> starts;
    auto flushStarts = [&] {
        std::sort(starts.begin(), starts.end(), [](const ServiceEvent& a, const ServiceEvent& b) {
#if defined(_WIN32)
            return a.slot < b.slot;
#else
            return a.pid < b.pid;
#endif
        });
        for (const ServiceEvent& e : starts)
            out.push_back("start " + std::to_string(e.slot));
        starts.clear();
    };
    for (size_t i = from; i < events.size(); ++i) {
        if (events[i].kind == "start") {
            starts.push_back(events[i]);
        } else if (events[i].kind == "quit") {
            flushStarts();
            out.push_back("quit " + std::to_string(events[i].slot));
        }
    }
    flushStarts();
    return out;
}
