#include "commands/status_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "log/log.h"
#include "winapi/errors/errors.h"
#include "winapi/services/service_manager.h"
#include "supervision/slot_status.h"
#include "commands/status_lines.h"

namespace {
constexpr int kRunning = 0;
constexpr int kFailed = 1;
constexpr int kStopped = 3;
constexpr int kHostDead = 4;  // the service does not run, but processes it started still do
constexpr size_t kLongestStatus = kLongestStatusPublication;

const char* StateName(DWORD state)
{
    switch (state) {
    case SERVICE_STOPPED: return "stopped";
    case SERVICE_START_PENDING: return "start-pending";
    case SERVICE_STOP_PENDING: return "stop-pending";
    case SERVICE_RUNNING: return "running";
    case SERVICE_CONTINUE_PENDING: return "continue-pending";
    case SERVICE_PAUSE_PENDING: return "pause-pending";
    case SERVICE_PAUSED: return "paused";
    default: return "unknown";
    }
}

int Failed(const std::string& serviceName, DWORD code)
{
    const std::string text = SystemMessageText(code);
    std::fprintf(stderr, "%s: %s (error code %u)\n", serviceName.c_str(), text.c_str(), static_cast<unsigned>(code));
    return kFailed;
}

// The answer is what a monitoring script acts on: one that could not be written all the way is a
// failure, with the reason, never a silent exit code.
int Printed(const std::string& serviceName, const std::string& text, int code)
{
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0)
        return code;
    const int error = errno != 0 ? errno : EIO;
    std::fprintf(stderr, "%s: the status could not be written: %s\n", serviceName.c_str(), std::strerror(error));
    return kFailed;
}

// The JSON object's beginning: the service and its state (and more fields, as given).
std::string JsonHead(const std::string& serviceName, const std::string& state, const std::string& more = "")
{
    return "{\"service\":" + JsonString(serviceName) + ",\"state\":" + JsonString(state) + more;
}

int Stopped(const std::string& serviceName, const char* state, bool json)
{
    if (json)
        return Printed(serviceName, JsonHead(serviceName, state) + ",\"slots\":[]}\n", kStopped);
    return Printed(serviceName, serviceName + " " + state + "\n", kStopped);
}

std::string JsonNumberOrNull(const std::string& field) { return field == "-" ? "null" : field; }

// One slot line as a JSON object, with its last end from the ends publication (empty: none).
std::string SlotJson(const std::string& line, const std::string& lastEnd)
{
    const std::vector<std::string> f = SlotLineFields(line);
    std::string state = f[1], exitCode = "null", health = "null";
    const bool held = state == "held";
    if (state.rfind("ended:", 0) == 0) {
        exitCode = state.substr(6);
        state = "ended";
    } else if (state.rfind("running/", 0) == 0) {
        health = JsonString(state.substr(8));
        state = "running";
    }
    std::string end = "null";
    if (!lastEnd.empty()) {  // "date time how"
        const size_t space = lastEnd.find(' ', lastEnd.find(' ') + 1);
        end = "{\"how\":" + JsonString(lastEnd.substr(space + 1)) + ",\"at\":" + JsonString(lastEnd.substr(0, space)) + "}";
    }
    return "{\"slot\":" + f[0] + ",\"state\":" + JsonString(state) + ",\"exitCode\":" + exitCode +
           ",\"pid\":" + JsonNumberOrNull(f[2]) + ",\"started\":" + (f[3] == "-" ? "null" : JsonString(f[3] + " " + f[4])) +
           ",\"restarts\":" + f[5] + ",\"pendingRestartMs\":" + JsonNumberOrNull(f[6]) + ",\"health\":" + health +
           ",\"lastEnd\":" + end + ",\"held\":" + (held ? "true" : "false") + ",\"command\":" + JsonString(f[7]) + "}";
}

// The ends publication's valid lines, by slot: "date time how".
std::map<std::string, std::string> EndsBySlot(const std::string& published)
{
    std::map<std::string, std::string> ends;
    size_t at = 0;
    for (std::string line; NextPublishedLine(published, at, line);)
        if (IsEndLine(line))
            ends[line.substr(0, line.find(' '))] = line.substr(line.find(' ') + 1);
    return ends;
}

struct ServiceHandles {
    SC_HANDLE manager = nullptr;
    SC_HANDLE service = nullptr;
    ~ServiceHandles()
    {
        if (service)
            CloseServiceHandle(service);
        if (manager)
            CloseServiceHandle(manager);
    }
};
}  // namespace

int ShowServiceStatus(const std::string& serviceName, bool json)
{
    if (serviceName.empty()) {
        std::fprintf(stderr, "The service name is empty.\n");
        return kFailed;
    }
    ServiceHandles h;
    h.manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (h.manager == nullptr)
        return Failed(serviceName, GetLastError());
    h.service = OpenServiceA(h.manager, serviceName.c_str(), SERVICE_QUERY_STATUS | SERVICE_QUERY_CONFIG);
    if (h.service == nullptr) {
        DWORD code = GetLastError();
        return code == ERROR_SERVICE_DOES_NOT_EXIST ? Stopped(serviceName, "not-installed", json) : Failed(serviceName, code);
    }
    SERVICE_STATUS status{};
    if (!QueryServiceStatus(h.service, &status))
        return Failed(serviceName, GetLastError());
    if (status.dwCurrentState == SERVICE_STOPPED) {
        // Its host died without stopping: what it started runs unsupervised, which is no "stopped".
        DWORD left = 0;
        if (CountServiceProcessesLeft(h.service, left) == ERROR_SUCCESS && left > 0)
            return Printed(serviceName,
                           json ? JsonHead(serviceName, "host-dead", ",\"processesLeft\":" + std::to_string(left)) +
                                      ",\"slots\":[]}\n"
                                : serviceName + " host-dead " + std::to_string(left) + "\n",
                           kHostDead);
        return Stopped(serviceName, "stopped", json);
    }
    std::string published;
    DWORD rc = ReadServicePublication(h.service, kSlotStatusFile, published, kLongestStatus);
    if (rc == ERROR_FILE_NOT_FOUND)
        published.clear();  // started, nothing published yet
    else if (rc == ERROR_SERVICE_NOT_ACTIVE)
        return Stopped(serviceName, "stopped", json);  // stopped meanwhile
    else if (rc == ERROR_FILE_CORRUPT) {
        std::fprintf(stderr, "%s: the published status is larger than %u MiB, too large to be the service's own "
                             "(error code %u)\n",
                     serviceName.c_str(), static_cast<unsigned>(kLongestStatus >> 20), static_cast<unsigned>(rc));
        return kFailed;
    } else if (rc != ERROR_SUCCESS)
        return Failed(serviceName, rc);  // running, but its status cannot be read: never "stopped"
    // Only lines of the service's own form, escaped: the file is writable by the service's account.
    // Printed as it is escaped, 64 KiB at a time: besides the file, what is held stays that small,
    // whatever the file holds.
    constexpr size_t kChunk = 64 * 1024;
    std::map<std::string, std::string> ends;
    if (json) {
        std::string published;
        if (ReadServicePublication(h.service, kSlotEndsFile, published, kLongestStatus) == ERROR_SUCCESS)
            ends = EndsBySlot(published);
    }
    std::string chunk = json ? JsonHead(serviceName, StateName(status.dwCurrentState)) + ",\"slots\":["
                             : serviceName + " " + StateName(status.dwCurrentState) + "\n";
    bool first = true;
    int code = kRunning;
    int bad = 0;
    size_t at = 0;
    for (std::string line; code == kRunning && NextPublishedLine(published, at, line);) {
        if (!IsSlotLine(line)) {
            ++bad;  // damaged or planted
            continue;
        }
        if (json) {
            const std::string slot = line.substr(0, line.find(' '));
            chunk += (first ? "" : ",") + SlotJson(line, ends.count(slot) ? ends[slot] : "");
            first = false;
        } else {
            // For people: an empty command line shows as "-", as every other empty field does.
            chunk += EscapedForTerminal(line) + (line.back() == ' ' ? "-\n" : "\n");
        }
        if (chunk.size() >= kChunk) {
            code = Printed(serviceName, chunk, kRunning);
            chunk.clear();
        }
    }
    if (code == kRunning && at < published.size())
        ++bad;  // a last line without its line end: torn or planted
    if (json)
        chunk += "]}\n";
    if (code == kRunning)
        code = Printed(serviceName, chunk, kRunning);
    if (bad == 0)
        return code;
    std::fprintf(stderr, "%s: %d line%s of the published status not in the service's form, left out\n",
                 serviceName.c_str(), bad, bad == 1 ? "" : "s");
    return kFailed;
}
