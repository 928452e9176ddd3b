#include "shell/start_counter.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
constexpr const char* kName = "CorvalenSoftwaret_OrvandisProViewer";

// Holds an exclusive lock on a descriptor for a scope.
class ExclusiveLock {
public:
    explicit ExclusiveLock(int fd) : m_fd(fd), m_held(flock(fd, LOCK_EX) == 0) {}
    ~ExclusiveLock()
    {
        if (m_held)
            flock(m_fd, LOCK_UN);
    }
    bool Held() const { return m_held; }

private:
    int m_fd;
    bool m_held;
};

bool ReadCount(int fd, std::uint32_t* value)
{
    char text[16] = {};
    ssize_t n = pread(fd, text, sizeof text - 1, 0);
    if (n < 0)
        return false;
    *value = static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10));
    return true;
}

bool WriteCount(int fd, std::uint32_t value)
{
    char text[16];
    int n = std::snprintf(text, sizeof text, "%u\n", value);
    return ftruncate(fd, 0) == 0 && pwrite(fd, text, static_cast<size_t>(n), 0) == n;
}
}  // namespace

StartCounter::StartCounter(std::string folder) : m_folder(std::move(folder)) {}

bool StartCounter::Open()
{
    const std::string base = m_folder + "/" + kName;
    m_countFd.Reset(open((base + ".count").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    m_runningFd.Reset(open((base + ".running").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!m_countFd.Valid() || !m_runningFd.Valid())
        return false;
    ExclusiveLock hold(m_countFd.Get());
    if (!hold.Held())
        return false;
    // Nobody else holds the running lock: no other viewer runs, and the count starts again from 0.
    if (flock(m_runningFd.Get(), LOCK_EX | LOCK_NB) == 0 && !WriteCount(m_countFd.Get(), 0))
        return false;
    return flock(m_runningFd.Get(), LOCK_SH) == 0;
}

bool StartCounter::Raise(std::uint32_t* previous)
{
    if (!m_countFd.Valid() && !Open()) {
        m_countFd.Reset();
        m_runningFd.Reset();
        return false;
    }
    ExclusiveLock hold(m_countFd.Get());
    std::uint32_t value = 0;
    if (!hold.Held() || !ReadCount(m_countFd.Get(), &value) || value >= kMaximum ||
        !WriteCount(m_countFd.Get(), value + 1))
        return false;
    *previous = value;
    return true;
}

bool RaiseViewerStartCounter(std::uint32_t* previous)
{
    static StartCounter* counter = [] {
        std::string folder;
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
            folder = runtime;
        } else {
            folder = "/tmp/orvnt-viewer-" + std::to_string(getuid());
            mkdir(folder.c_str(), 0700);
            struct stat st {};
            // A folder of that name that another user made is not used.
            if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
                folder.clear();
        }
        return folder.empty() ? nullptr : new StartCounter(folder);  // held until the process ends
    }();
    return counter != nullptr && counter->Raise(previous);
}
