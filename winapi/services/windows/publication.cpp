// The service's publications live beside its program, where its INI file and log are:
// "C:\Orvandis\ORVNTService.exe" publishes "processes" as "C:\Orvandis\ORVNTService.processes".
// Such a file outlives the run that wrote it, so its first line names the publishing process
// ("process 1234"): a reader takes only what the service's running process published.
#include <cstring>
#include <string>
#include <vector>

#include "winapi/files/file_io.h"
#include "winapi/process/module_path.h"
#include "winapi/services/service_dispatcher.h"
#include "winapi/services/service_manager.h"
#include "winapi/files/windows/file_helpers.h"

namespace {
// The program's path without its extension, from a path that may be quoted and followed by arguments.
std::string ProgramBase(std::string path)
{
    if (!path.empty() && path[0] == '"') {
        size_t close = path.find('"', 1);
        path = path.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    }
    size_t slash = path.find_last_of("\\/");
    size_t dot = path.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        path.resize(dot);
    return path;
}

std::string PublicationPath(const std::string& program, const char* name) { return ProgramBase(program) + "." + name; }

std::string Publisher(DWORD pid) { return "process " + std::to_string(pid) + "\n"; }
}  // namespace

DWORD PublishServiceFile(const char* name, const std::string& content)
{
    std::string own;
    if (DWORD rc = OwnProgramPath(own))
        return rc;
    return ReplaceFileContent(PublicationPath(own, name), Publisher(GetCurrentProcessId()) + content, false);
}

DWORD ReadServicePublication(SC_HANDLE service, const char* name, std::string& content, size_t limit)
{
    content.clear();
    SERVICE_STATUS_PROCESS status{};
    DWORD size = 0;
    if (!QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status), sizeof status, &size))
        return GetLastError();
    if (status.dwCurrentState == SERVICE_STOPPED)
        return ERROR_SERVICE_NOT_ACTIVE;
    DWORD needed = 0;
    QueryServiceConfigA(service, nullptr, 0, &needed);
    if (needed == 0)
        return GetLastError();
    std::vector<unsigned char> buffer(needed);
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data());
    if (!QueryServiceConfigA(service, config, needed, &needed))
        return GetLastError();
    std::string path = PublicationPath(config->lpBinaryPathName ? config->lpBinaryPathName : "", name);
    const std::string publisher = Publisher(status.dwProcessId);
    std::string text;
    if (DWORD rc = ReadRegularFile(path, text, limit + publisher.size()))
        return rc;
    if (text.compare(0, publisher.size(), publisher) != 0)
        return ERROR_FILE_NOT_FOUND;  // an earlier run's: this one has published nothing yet
    content = text.substr(publisher.size());
    return ERROR_SUCCESS;
}
