#include "winapi/eventlog/event_log.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>

#include "winapi/base/unique_fd.h"
#include "winapi/errors/errors.h"
#include "winapi/kernel/kernel_object.h"

namespace {
constexpr int kDaemonFacility = 3 << 3;
// syslog(3)'s severities.
constexpr int kError = 3, kWarning = 4, kInformation = 6;

int Severity(WORD type)
{
    switch (type) {
    case EVENTLOG_ERROR_TYPE: return kError;
    case EVENTLOG_WARNING_TYPE: return kWarning;
    default: return kInformation;
    }
}

// RFC 3164's tag is at most 32 characters of letters and digits; rsyslog's $programname and
// journalctl -t end it at a blank, '[', ':' or '/'. A source name that is not such a word is told in the
// tag with '_' for each other character, cut at 32, and whole at the head of each message.
constexpr std::size_t kMostTagCharacters = 32;

std::string TagOf(const std::string& source)
{
    std::string tag;
    for (char c : source.substr(0, kMostTagCharacters)) {
        const bool word = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                          c == '-' || c == '.';
        tag += word ? c : '_';
    }
    return tag.empty() ? "_" : tag;
}

// One source's connection to the system log. Reports from several threads go one at a time.
class EventSource : public KernelObject {
public:
    explicit EventSource(const std::string& source)
        : m_tag(TagOf(source)), m_prefix(m_tag == source ? std::string() : source + ": ")
    {
    }
    bool Valid() const { return true; }
    Acquisition TryAcquire() override { return Acquisition::kNone; }
    void AddWakeDescriptors(std::vector<pollfd>&) override {}

    void Report(int severity, const std::string& message)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_dropped > 0) {
            const std::string note = std::to_string(m_dropped) + " earlier entries were not taken by the system log";
            if (!Send(Datagram(kWarning, note)))
                return;  // still full: this one counts as dropped too
            m_dropped = 0;
        }
        Send(Datagram(severity, message));
    }

private:
    std::string Datagram(int severity, const std::string& message) const
    {
        // RFC 3164, as syslog(3) sends it: "<PRI>Mmm dd hh:mm:ss TAG[PID]: MESSAGE".
        char stamp[32] = "";
        const time_t now = time(nullptr);
        struct tm local {};
        if (localtime_r(&now, &local))
            strftime(stamp, sizeof stamp, "%b %e %H:%M:%S", &local);
        return "<" + std::to_string(kDaemonFacility | severity) + ">" + stamp + " " + m_tag + "[" +
               std::to_string(getpid()) + "]: " + m_prefix + message;
    }

    bool Connect()
    {
        m_socket.Reset(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!m_socket.Valid())
            return false;
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const char* path = SystemLogSocketPath();
        if (std::strlen(path) >= sizeof addr.sun_path)
            return false;
        std::strcpy(addr.sun_path, path);
        if (connect(m_socket.Get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
            m_socket.Reset();
            return false;
        }
        return true;
    }

    // Sent at once or not at all: a busy or absent system log never holds the caller.
    bool Send(const std::string& datagram)
    {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!m_socket.Valid() && !Connect())
                break;
            if (send(m_socket.Get(), datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL) >= 0)
                return true;
            if (errno == EAGAIN || errno == ENOBUFS)
                break;
            m_socket.Reset();  // the daemon went (or restarted): connect again once
        }
        ++m_dropped;
        return false;
    }

    std::mutex m_lock;
    std::string m_tag;
    std::string m_prefix;  // the source's whole name where the tag does not hold it
    UniqueFd m_socket;
    unsigned long m_dropped = 0;
};
}  // namespace

const char* SystemLogSocketPath()
{
    const char* path = std::getenv("ORVNT_SYSLOG_SOCKET");
    return path && *path ? path : "/dev/log";
}

HANDLE RegisterEventSourceA(const char* server, const char* source)
{
    if ((server != nullptr && *server != '\0') || source == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return OpenNewObject<EventSource>(source);
}

BOOL ReportEventA(HANDLE log, WORD type, WORD, DWORD, void*, WORD numStrings, DWORD, const char** strings, void*)
{
    const std::shared_ptr<EventSource> source = ObjectOf<EventSource>(log);
    if (!source) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::string message;
    for (WORD i = 0; strings != nullptr && i < numStrings; ++i) {
        if (i > 0)
            message += ' ';
        message += strings[i] ? strings[i] : "";
    }
    source->Report(Severity(type), message);
    return TRUE;
}

BOOL DeregisterEventSource(HANDLE log)
{
    if (!CloseHandleOf<EventSource>(log)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
