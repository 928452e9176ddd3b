#include "supervision/process_end_text.h"

#include <csignal>
#include <cstring>

#include "log/text_format.h"
#include "winapi/process/process.h"

#if defined(_WIN32)
namespace {
struct NamedStatus {
    DWORD code;
    const char* name;
};
// The NTSTATUS codes a crashed program ends with most often.
constexpr NamedStatus kStatusNames[] = {
    {0xC0000005, "access violation"},        {0xC000001D, "illegal instruction"},
    {0xC0000094, "integer division by zero"}, {0xC00000FD, "stack overflow"},
    {0xC0000409, "stack buffer overrun"},     {0xC0000374, "heap corruption"},
    {0xC000013A, "ended by Ctrl+C"},          {0xC0000142, "DLL initialization failed"},
    {0xC0000135, "a DLL was not found"},      {0x80000003, "breakpoint"},
    {0xC0000096, "privileged instruction"},   {0xC0000017, "no memory"},
};
}  // namespace

std::string ProcessEndText(HANDLE process)
{
    DWORD code = 0;
    if (!GetExitCodeProcess(process, &code))
        return "unknown";
    for (const NamedStatus& s : kStatusNames)
        if (s.code == code)
            return Format("exit code 0x%08lX, %s", static_cast<unsigned long>(code), s.name);
    return code >= 0xC0000000 ? Format("exit code 0x%08lX", static_cast<unsigned long>(code))
                              : Format("exit code %lu", static_cast<unsigned long>(code));
}
#else
namespace {
const char* SignalName(int signal)
{
    switch (signal) {
    case SIGHUP: return "SIGHUP";
    case SIGINT: return "SIGINT";
    case SIGQUIT: return "SIGQUIT";
    case SIGILL: return "SIGILL";
    case SIGTRAP: return "SIGTRAP";
    case SIGABRT: return "SIGABRT";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGKILL: return "SIGKILL";
    case SIGUSR1: return "SIGUSR1";
    case SIGSEGV: return "SIGSEGV";
    case SIGUSR2: return "SIGUSR2";
    case SIGPIPE: return "SIGPIPE";
    case SIGALRM: return "SIGALRM";
    case SIGTERM: return "SIGTERM";
    case SIGXCPU: return "SIGXCPU";
    case SIGXFSZ: return "SIGXFSZ";
    case SIGSYS: return "SIGSYS";
    default: return nullptr;
    }
}
}  // namespace

std::string ProcessEndText(HANDLE process)
{
    ProcessEnd end;
    if (!GetProcessEnd(process, &end))
        return "unknown";
    if (!end.signalled)
        return Format("exit status %d", end.status);
    const char* name = SignalName(end.signal);
    std::string text = name ? Format("signal %d (%s)", end.signal, name) : Format("signal %d", end.signal);
    return end.coreDumped ? text + ", core dumped" : text;
}
#endif

std::string RunLengthText(std::int64_t ms)
{
    if (ms < 0)
        ms = 0;
    if (ms < 60000)
        return Format("%.1f s", static_cast<double>(ms) / 1000);
    const std::int64_t s = ms / 1000;
    if (s < 3600)
        return Format("%lld min %lld s", static_cast<long long>(s / 60), static_cast<long long>(s % 60));
    return Format("%lld h %lld min", static_cast<long long>(s / 3600), static_cast<long long>(s % 3600 / 60));
}
