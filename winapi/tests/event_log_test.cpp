// The system log on Linux: datagrams in the syslog form, with the daemon facility and the severity of
// the event's type; a log that takes nothing is never waited for, and the next report says how many
// were dropped.
#include <gtest/gtest.h>

#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "winapi/base/unique_fd.h"
#include "winapi/eventlog/event_log.h"

namespace {
class FakeSyslog {
public:
    FakeSyslog()
    {
        char folder[] = "/tmp/orvnt-syslog-XXXXXX";
        m_folder = mkdtemp(folder);
        m_path = m_folder + "/log";
        m_socket.Reset(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, m_path.c_str(), sizeof addr.sun_path - 1);
        bind(m_socket.Get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
        setenv("ORVNT_SYSLOG_SOCKET", m_path.c_str(), 1);
    }
    ~FakeSyslog()
    {
        unsetenv("ORVNT_SYSLOG_SOCKET");
        unlink(m_path.c_str());
        rmdir(m_folder.c_str());
    }
    std::string Next()
    {
        pollfd p{m_socket.Get(), POLLIN, 0};
        if (poll(&p, 1, 10000) != 1)
            return "";
        char buffer[4096];
        const ssize_t n = recv(m_socket.Get(), buffer, sizeof buffer, 0);
        return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "";
    }
    bool Empty()
    {
        pollfd p{m_socket.Get(), POLLIN, 0};
        return poll(&p, 1, 0) == 0;
    }
    void Drain()
    {
        char buffer[4096];
        while (recv(m_socket.Get(), buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
        }
    }

private:
    std::string m_folder, m_path;
    UniqueFd m_socket;
};

void Report(HANDLE source, WORD type, const char* text)
{
    const char* strings[] = {text};
    EXPECT_TRUE(ReportEventA(source, type, 0, 1, nullptr, 1, 0, strings, nullptr));
}

// "<PRI>" and what follows "TAG[PID]: ".
std::string Priority(const std::string& d) { return d.substr(0, d.find('>') + 1); }
std::string Text(const std::string& d) { return d.substr(d.find("]: ") + 3); }
}  // namespace

TEST(EventLog, ReportsGoOutAsSyslogDatagramsWithTheTypesSeverity)
{
    FakeSyslog syslog;
    HANDLE source = RegisterEventSourceA(nullptr, "Demo");
    ASSERT_NE(source, nullptr);
    struct Case {
        WORD type;
        const char* priority;
    } cases[] = {{EVENTLOG_ERROR_TYPE, "<27>"}, {EVENTLOG_WARNING_TYPE, "<28>"}, {EVENTLOG_INFORMATION_TYPE, "<30>"}};
    for (const Case& c : cases) {
        Report(source, c.type, "an entry");
        const std::string d = syslog.Next();
        EXPECT_EQ(Priority(d), c.priority) << d;
        EXPECT_NE(d.find(" Demo[" + std::to_string(getpid()) + "]: "), std::string::npos) << d;
        EXPECT_EQ(Text(d), "an entry");
    }
    EXPECT_TRUE(DeregisterEventSource(source));
    EXPECT_FALSE(ReportEventA(source, EVENTLOG_ERROR_TYPE, 0, 1, nullptr, 0, 0, nullptr, nullptr)) << "closed";
}

TEST(EventLog, AFullOrAbsentLogIsNotWaitedForAndTheDropIsToldNextTime)
{
    FakeSyslog syslog;
    HANDLE source = RegisterEventSourceA(nullptr, "Demo");
    // More than the log's queue holds (a log that no longer reads), none of them waited for.
    const std::string filler(512, 'x');
    for (int i = 0; i < 2000; ++i)
        Report(source, EVENTLOG_INFORMATION_TYPE, filler.c_str());
    syslog.Drain();
    Report(source, EVENTLOG_ERROR_TYPE, "after");
    const std::string note = syslog.Next();
    EXPECT_EQ(Priority(note), "<28>");
    EXPECT_NE(Text(note).find(" earlier entries were not taken by the system log"), std::string::npos) << note;
    EXPECT_EQ(Text(syslog.Next()), "after");
    EXPECT_TRUE(syslog.Empty());
    DeregisterEventSource(source);

    unsetenv("ORVNT_SYSLOG_SOCKET");
    setenv("ORVNT_SYSLOG_SOCKET", "/nonexistent/log", 1);
    HANDLE nowhere = RegisterEventSourceA(nullptr, "Demo");
    ASSERT_NE(nowhere, nullptr) << "a system log that is not there is no failure to register";
    Report(nowhere, EVENTLOG_ERROR_TYPE, "lost");
    DeregisterEventSource(nowhere);
}

TEST(EventLog, ASourceNameThatIsNoSyslogWordGivesATagThatIsOneAndTheNameInTheMessage)
{
    struct Case {
        const char* source;
        const char* tag;
        const char* text;
    } cases[] = {
        {"ORVNTService", "ORVNTService", "started"},
        {"Orvandis Service", "Orvandis_Service", "Orvandis Service: started"},
        {"a[1]:b/c", "a_1__b_c", "a[1]:b/c: started"},
        {"N123456789012345678901234567890123", "N1234567890123456789012345678901", "N123456789012345678901234567890123: started"},
    };
    FakeSyslog syslog;
    for (const Case& c : cases) {
        HANDLE source = RegisterEventSourceA(nullptr, c.source);
        ASSERT_NE(source, nullptr);
        Report(source, EVENTLOG_INFORMATION_TYPE, "started");
        const std::string d = syslog.Next();
        const size_t tagAt = d.find(' ', d.find(':') + 4) + 1;  // after "Mmm dd hh:mm:ss "
        EXPECT_EQ(d.substr(tagAt, d.find('[', tagAt) - tagAt), c.tag) << d;
        EXPECT_EQ(Text(d), c.text) << d;
        DeregisterEventSource(source);
    }
}
