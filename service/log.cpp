#include "log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

#include "host.h"
#include "platform/critical_section.h"
#include "platform/format_message.h"
#include "text_format.h"

namespace {
CriticalSection& LogLock()
{
    static CriticalSection lock;
    return lock;
}

// One write on an O_APPEND descriptor lands whole at the end, so that writers never interleave. A
// short one (a full disk, a file size limit) would leave half an entry that the next one continues:
// the part that was written is taken back, as long as nothing was written after it. No lock is taken,
// so that no run ever waits on another account's writer.
void WriteWhole(int fd, const std::string& bytes)
{
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n <= 0 || static_cast<size_t>(n) == bytes.size())
        return;
    const off_t end = lseek(fd, 0, SEEK_CUR);
    struct stat st {};
    if (end >= n && fstat(fd, &st) == 0 && st.st_size == end)
        (void)!ftruncate(fd, end - n);
}
}  // namespace

std::string FormatLogTime(const SYSTEMTIME& t)
{
    return Format("%02d/%02d/%04d %02d:%02d:%02d", t.wMonth, t.wDay, t.wYear, t.wHour, t.wMinute, t.wSecond);
}

std::string FormatLogEntry(const SYSTEMTIME& t, const std::string& message)
{
    std::string entry = FormatLogTime(t) + " - ";
    entry.reserve(entry.size() + message.size() + 8);
    for (char c : message) {
        if (c == '\n')
            entry += '\r';
        entry += c;
    }
    return entry;
}

void WriteLogLine(const std::string& logPath, const std::string& message)
{
    std::lock_guard<CriticalSection> hold(LogLock());
    SYSTEMTIME now{};
    GetLocalTime(&now);
    int fd = open(logPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    WriteWhole(fd, FormatLogEntry(now, message));
    close(fd);
}

std::string SystemMessageText(DWORD code)
{
    char text[256];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code, 0, text, sizeof text, nullptr);
    if (n == 0)
        return "No system text for this code";
    return std::string(text, n);
}

void Log(const std::string& message) { WriteLogLine(TheHost().paths.logPath, message); }

void LogCallFailure(const char* call, DWORD code)
{
    Log(Format("%s failed, error code = %d, %s\n", call, static_cast<int>(code), SystemMessageText(code).c_str()));
}
