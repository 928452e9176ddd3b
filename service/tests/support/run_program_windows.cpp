#include <windows.h>

#include <thread>

#include "support/run_program.h"

namespace {
// One argument as the C runtime's command line splitting gives it back.
std::string Quoted(const std::string& arg)
{
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos)
        return arg;
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

int Run(const std::string& program, const std::vector<std::string>& args, const std::string& workDir,
        int timeoutSeconds, HANDLE out, HANDLE err)
{
    std::string line = Quoted(program);
    for (const std::string& a : args)
        line += " " + Quoted(a);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    BOOL inherit = FALSE;
    if (out != nullptr) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = out;
        startup.hStdError = err;
        inherit = TRUE;
    }
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, inherit, 0, nullptr, workDir.c_str(), &startup,
                        &info))
        return -1;
    CloseHandle(info.hThread);
    DWORD code = static_cast<DWORD>(-1);
    if (WaitForSingleObject(info.hProcess, static_cast<DWORD>(timeoutSeconds) * 1000) != WAIT_OBJECT_0)
        TerminateProcess(info.hProcess, 1);
    else
        GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hProcess);
    return static_cast<int>(code);
}

// A pipe whose writing end the child inherits, drained into text by a thread of its own.
class Drain {
public:
    Drain()
    {
        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
        CreatePipe(&m_read, &m_write, &sa, 0);
        SetHandleInformation(m_read, HANDLE_FLAG_INHERIT, 0);
        m_reader = std::thread([this] {
            char buf[4096];
            DWORD got = 0;
            while (ReadFile(m_read, buf, sizeof buf, &got, nullptr) && got > 0)
                m_text.append(buf, got);
        });
    }
    ~Drain() { Finish(); }
    HANDLE Writer() const { return m_write; }
    // Everything the child wrote, once it and every other holder of the writing end are done.
    std::string Finish()
    {
        if (m_write) {
            CloseHandle(m_write);
            m_write = nullptr;
        }
        if (m_reader.joinable())
            m_reader.join();
        if (m_read) {
            CloseHandle(m_read);
            m_read = nullptr;
        }
        return m_text;
    }

private:
    HANDLE m_read = nullptr, m_write = nullptr;
    std::string m_text;
    std::thread m_reader;
};
}  // namespace

int RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& workDir,
               int timeoutSeconds)
{
    return Run(program, args, workDir, timeoutSeconds, nullptr, nullptr);
}

int RunProgramCapturing(int, const std::string& program, const std::vector<std::string>& args,
                        const std::string& workDir, ProgramOutput& output)
{
    Drain out, err;
    int rc = Run(program, args, workDir, 60, out.Writer(), err.Writer());
    output.out = out.Finish();
    output.err = err.Finish();
    return rc;
}

void CopyExecutable(const std::string& from, const std::string& to) { CopyFileA(from.c_str(), to.c_str(), FALSE); }
