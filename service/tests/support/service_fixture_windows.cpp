#include <windows.h>

#include <sstream>

#include "winapi/errors/errors.h"
#include "support/files.h"
#include "support/processes.h"
#include "support/run_program.h"
#include "support/service_fixture.h"
#include "support/wait_until.h"

namespace {
std::string Replace(std::string text, const std::string& what, const std::string& with)
{
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + with.size()))
        text.replace(p, what.size(), with);
    return text;
}

// A program built beside the running test.
std::string Sibling(const std::string& name)
{
    char own[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, own, sizeof own);
    std::string path(own, n < sizeof own ? n : 0);
    return path.substr(0, path.find_last_of('\\') + 1) + name;
}

// The service names an INI file gives, as the service host reads them (the default included).
std::vector<std::string> ServiceNames(const std::string& ini)
{
    std::vector<std::string> names;
    std::istringstream in(ini);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("ServiceName=", 0) == 0)
            names.push_back(line.substr(12));
    }
    names.push_back("ORVNTService");
    return names;
}

struct ServiceManager {
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ~ServiceManager()
    {
        if (manager)
            CloseServiceHandle(manager);
    }
    // The running service's process id and state (0 and 0 when not installed).
    bool Query(const std::string& name, SERVICE_STATUS_PROCESS& status) const
    {
        status = {};
        SC_HANDLE service = manager ? OpenServiceA(manager, name.c_str(), SERVICE_QUERY_STATUS) : nullptr;
        if (service == nullptr)
            return false;
        DWORD needed = 0;
        BOOL ok = QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                                       sizeof status, &needed);
        CloseServiceHandle(service);
        return ok;
    }
};
}  // namespace

ServiceFixture::ServiceFixture(const std::string& ini, const char* program) : m_services(ServiceNames(ini))
{
    m_exe = m_root / "ORVNTService.exe";
    CopyExecutable(program ? std::string(program) : Sibling("ORVNTService.exe"), m_exe);
    std::string text = Replace(ini, "$ROOT", m_root.path());
    const std::string standIn = "\"" + Sibling("standin_process.exe") + "\" \"" + (m_root / "events") + "\" ";
    for (int slot = 0; slot < 128; ++slot) {
        text = Replace(text, "$STANDIN(" + std::to_string(slot) + ")", standIn + std::to_string(slot));
        text = Replace(text, "$QUICK(" + std::to_string(slot) + ")", standIn + std::to_string(slot) + " 3");
        text = Replace(text, "$DEAF(" + std::to_string(slot) + ")", standIn + std::to_string(slot) + " deaf");
        text = Replace(text, "$SLOW(" + std::to_string(slot) + ")", standIn + std::to_string(slot) + " slow");
        text = Replace(text, "$TALKER(" + std::to_string(slot) + ")", standIn + std::to_string(slot) + " talk");
        text = Replace(text, "$QUICKTALKER(" + std::to_string(slot) + ")", standIn + std::to_string(slot) + " talk 3");
        text = Replace(text, "$LINES(" + std::to_string(slot) + ")", standIn + std::to_string(slot) + " lines");
    }
    WriteFile(m_root / "ORVNTService.ini", text);
}

namespace {
constexpr const char* kAppPathsKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Orvandis.exe";
}  // namespace

void ServiceFixture::InstallEngine()
{
    const std::string engine = m_root / "Orvandis.exe";
    CopyExecutable(Sibling("standin_process.exe"), engine);
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kAppPathsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) ==
        ERROR_SUCCESS) {
        RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(engine.c_str()),
                       static_cast<DWORD>(engine.size() + 1));
        RegCloseKey(key);
    }
    m_engineInstalled = true;
}

ServiceFixture::~ServiceFixture()
{
    if (m_engineInstalled)
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kAppPathsKey);
    // The service manager outlives the test: whatever the test left installed or running goes.
    ServiceManager scm;
    for (const std::string& name : m_services) {
        SC_HANDLE service = scm.manager ? OpenServiceA(scm.manager, name.c_str(), SERVICE_ALL_ACCESS) : nullptr;
        if (service == nullptr)
            continue;
        SERVICE_STATUS status{};
        ControlService(service, SERVICE_CONTROL_STOP, &status);
        SERVICE_STATUS_PROCESS now{};
        WaitUntil([&] { return !scm.Query(name, now) || now.dwCurrentState == SERVICE_STOPPED; });
        DeleteService(service);
        CloseServiceHandle(service);
    }
    for (const ServiceEvent& e : Events()) {
        if (HANDLE p = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(e.pid))) {
            TerminateProcess(p, 1);
            CloseHandle(p);
        }
    }
}

void ServiceFixture::NoteServiceProcesses() const
{
    ServiceManager scm;
    SERVICE_STATUS_PROCESS status{};
    for (const std::string& name : m_services)
        if (scm.Query(name, status) && status.dwProcessId != 0)
            m_servicePids.insert(status.dwProcessId);
}

int ServiceFixture::Run(const std::vector<std::string>& args) const
{
    int rc = RunProgram(m_exe, args, m_root.path());
    NoteServiceProcesses();
    return rc;
}

int ServiceFixture::RunCapturing(const std::vector<std::string>& args, ProgramOutput& output, int) const
{
    int rc = RunProgramCapturing(-1, m_exe, args, m_root.path(), output);
    NoteServiceProcesses();
    return rc;
}

bool ServiceFixture::NothingLeftRunning() const
{
    NoteServiceProcesses();
    return WaitUntil([&] {
        for (const ServiceEvent& e : Events())
            if (ProcessAlive(e.pid))
                return false;
        for (unsigned long pid : m_servicePids)
            if (ProcessAlive(static_cast<pid_t>(pid)))
                return false;
        return true;
    });
}
