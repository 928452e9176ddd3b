#include "log/log.h"

#include <cstdio>
#include <mutex>

#include "winapi/kernel/critical_section.h"
#include "winapi/files/file_io.h"
#include "winapi/errors/format_message.h"
#include "log/system_log_event.h"
#include "log/text_format.h"

namespace {
std::string& HostLogPath()
{
    static std::string path;
    return path;
}

CriticalSection& LogLock()
{
    static CriticalSection lock;
    return lock;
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
    // A line end written as CR LF already stays CR LF: never CR CR LF.
    for (char c : message) {
        if (c == '\n' && (entry.empty() || entry.back() != '\r'))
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
    std::string entry = FormatLogEntry(now, message);
    DWORD code = AppendEntry(logPath, entry);
    if (code == 0)
        return;
    // An administrator without the right to write the log (a prompt that is not elevated, an account that
    // is not root) would otherwise learn nothing, not even that the command was refused: the entry goes
    // to the console instead, where there is one.
    static bool told = false;
    if (!told) {
        std::fprintf(stderr, "The log file %s cannot be written, error code = %d, %s\n", logPath.c_str(),
                     static_cast<int>(code), SystemMessageText(code).c_str());
        told = true;
    }
    std::fwrite(entry.data(), 1, entry.size(), stderr);
    std::fflush(stderr);
}

std::string SystemMessageText(DWORD code)
{
    char text[256];
    // Without the flag Windows gives no text at all for a message with inserts ("%1 is not a valid
    // Win32 application."): the text with its inserts unfilled says more.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                             sizeof text, nullptr);
    if (n == 0)
        return "No system text for this code";
    // The system's text ends in a line break; inside an entry it would split the entry in two.
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n'))
        --n;
    return std::string(text, n);
}

void SetLogPath(const std::string& logPath) { HostLogPath() = logPath; }
const std::string& LogPath() { return HostLogPath(); }

namespace {
// The source's handle for the program's life; null when nothing is reported.
HANDLE& SystemLogHandle()
{
    static HANDLE handle = nullptr;
    return handle;
}

void ReportToSystemLog(const std::string& message)
{
    HANDLE source = SystemLogHandle();
    if (source == nullptr)
        return;
    // One line, as the system's log shows one event: the entry's own line breaks go.
    std::string text;
    text.reserve(message.size());
    for (char c : message)
        if (c != '\r')
            text += c == '\n' ? ' ' : c;
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    const SystemLogEvent event = EventForEntry(message);
    const char* strings[] = {text.c_str()};
    ReportEventA(source, event.type, 0, event.id, nullptr, 1, 0, strings, nullptr);
}
}  // namespace

void SetSystemLogSource(const std::string& source)
{
    HANDLE& handle = SystemLogHandle();
    if (handle != nullptr)
        DeregisterEventSource(handle);
    handle = source.empty() ? nullptr : RegisterEventSourceA(nullptr, source.c_str());
}

namespace {
bool g_echo = false;
}  // namespace

void SetLogEcho(bool echo) { g_echo = echo; }

void Log(const std::string& message)
{
    WriteLogLine(HostLogPath(), message);
    ReportToSystemLog(message);
    if (g_echo) {
        std::string line = message;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

void LogCallFailure(const char* call, DWORD code)
{
    Log(Format("%s failed, error code = %d, %s\n", call, static_cast<int>(code), SystemMessageText(code).c_str()));
}
