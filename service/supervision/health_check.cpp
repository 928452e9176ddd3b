#include "health_check.h"

#include <vector>

#include "settings/ini_values.h"
#include "log/log.h"
#include "log/text_format.h"
#include "winapi/errors/errors.h"
#include "winapi/process/process.h"
#include "winapi/winsock/winsock.h"

namespace {
bool WholeNumber(const std::string& text) { return !text.empty() && text.size() <= 9 && text.find_first_not_of("0123456789") == std::string::npos; }

// A key of seconds (or a count) above 0: its value, or def with an entry when it is malformed.
std::int64_t PositiveKey(std::int32_t n, const char* key, const std::string& text, std::int64_t def)
{
    if (text.empty())
        return def;
    if (!WholeNumber(text) || IniNumber(text) <= 0) {
        Log(Format("The %s of process %d, '%s', is not a whole number above 0; %lld is used\n", key, n, text.c_str(),
                   static_cast<long long>(def)));
        return def;
    }
    return IniNumber(text);
}

// "tcp:PORT": the port, or 0 when the check is no port check.
int TcpPort(const std::string& check)
{
    if (check.rfind("tcp:", 0) != 0)
        return 0;
    const std::string port = check.substr(4);
    if (!WholeNumber(port) || IniNumber(port) < 1 || IniNumber(port) > 65535)
        return -1;
    return IniNumber(port);
}

bool ProbePort(int port, std::int64_t timeoutMs, std::string& answer)
{
    ws::WSADATA data{};
    if (ws::WSAStartup(0x0202, &data) != 0) {
        answer = "no socket can be had";
        return false;
    }
    bool healthy = false;
    ws::SOCKET s = ws::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ws::WSAEVENT event = ws::WSACreateEvent();
    if (s == INVALID_SOCKET || event == nullptr || ws::WSAEventSelect(s, event, FD_CONNECT) != 0) {
        answer = Format("no socket can be had, error code = %d", ws::WSAGetLastError());
    } else {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int rc = ws::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        const int code = rc == 0 ? 0 : ws::WSAGetLastError();
        if (rc != 0 && code != WSAEWOULDBLOCK) {
            answer = Format("connection failed: %s", SystemMessageText(static_cast<DWORD>(code)).c_str());
        } else if (ws::WSAWaitForMultipleEvents(1, &event, 0, static_cast<DWORD>(timeoutMs), 0) != WSA_WAIT_EVENT_0) {
            answer = Format("no answer within %lld s", static_cast<long long>(timeoutMs / 1000));
        } else {
            ws::WSANETWORKEVENTS events{};
            ws::WSAEnumNetworkEvents(s, event, &events);
            const int error = events.iErrorCode[FD_CONNECT_BIT];
            healthy = error == 0;
            answer = healthy ? "healthy" : Format("connection failed: %s", SystemMessageText(static_cast<DWORD>(error)).c_str());
        }
    }
    if (event != nullptr)
        ws::WSACloseEvent(event);
    if (s != INVALID_SOCKET)
        ws::closesocket(s);
    ws::WSACleanup();
    return healthy;
}

bool ProbeCommand(const std::string& command, const std::string& workingDir, std::int64_t timeoutMs, std::string& answer)
{
    std::vector<char> line(command.c_str(), command.c_str() + command.size() + 1);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION started{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, 0, NORMAL_PRIORITY_CLASS, nullptr,
                        workingDir.empty() ? nullptr : workingDir.c_str(), &startup, &started)) {
        const DWORD code = GetLastError();
        answer = Format("the check cannot be started, error code = %d, %s", static_cast<int>(code), SystemMessageText(code).c_str());
        return false;
    }
    if (started.hThread != nullptr)
        CloseHandle(started.hThread);
    bool healthy = false;
    if (WaitForSingleObject(started.hProcess, static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0) {
        TerminateProcess(started.hProcess, 1);
        WaitForSingleObject(started.hProcess, 5000);
        answer = Format("no answer within %lld s", static_cast<long long>(timeoutMs / 1000));
    } else {
        DWORD code = 1;
        GetExitCodeProcess(started.hProcess, &code);
        healthy = code == 0;
        answer = healthy ? "healthy" : Format("exit status %u", static_cast<unsigned>(code));
    }
    CloseHandle(started.hProcess);
    return healthy;
}
}  // namespace

HealthSettings ParseHealthSettings(std::int32_t n, const std::string& check, const std::string& interval,
                                   const std::string& timeout, const std::string& retries)
{
    HealthSettings s;
    s.check = check;
    if (check.empty())
        return s;
    if (TcpPort(check) < 0) {
        Log(Format("The HealthCheck of process %d, '%s', names no port from 1 to 65535; the process is not checked\n", n,
                   check.c_str()));
        s.check.clear();
        return s;
    }
    s.intervalMs = PositiveKey(n, "HealthInterval", interval, s.intervalMs / 1000) * 1000;
    s.timeoutMs = PositiveKey(n, "HealthTimeout", timeout, s.timeoutMs / 1000) * 1000;
    s.retries = static_cast<std::int32_t>(PositiveKey(n, "HealthRetries", retries, s.retries));
    return s;
}

bool ProbeHealth(const std::string& check, const std::string& workingDir, std::int64_t timeoutMs, std::string& answer)
{
    const int port = TcpPort(check);
    return port > 0 ? ProbePort(port, timeoutMs, answer) : ProbeCommand(check, workingDir, timeoutMs, answer);
}
