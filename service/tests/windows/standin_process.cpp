// A supervised process for the service host's tests on Windows: "standin_process EVENTS SLOT" writes
// "start SLOT PID" to the file EVENTS, serves its message queue, and on the quit request writes
// "quit SLOT PID" and ends with 0. "standin_process EVENTS SLOT STATUS" ends with STATUS at once;
// "standin_process EVENTS SLOT deaf" never reads its queue and runs until it is terminated;
// "standin_process EVENTS SLOT slow" writes "quit SLOT PID" at the request and ends a minute later.
// "standin_process EVENTS SLOT talk" first writes "out 1", "err 1", "out 2", "err 2", a line each, "out"
// to its standard output and "err" to its standard error; "... lines" first writes "line 0" to
// "line 1999" to its standard output; then both serve their queue as the plain stand-in does, or, given
// a status after the mode, end with it.
// Started as the engine (its switch, -FS or -FSL, alone), it appends the switch to "engine-args" in its
// working folder and notes its events as slot 0's in "events" beside itself.
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {
void Append(const std::string& path, const std::string& line)
{
    HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

void Say(DWORD stream, const std::string& line)
{
    DWORD written = 0;
    WriteFile(GetStdHandle(stream), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}
}  // namespace

int main(int argc, char** argv)
{
    std::string events = argc > 1 ? argv[1] : "", slot = argc > 2 ? argv[2] : "";
    if (argc == 2 && std::string(argv[1]).rfind("-FS", 0) == 0) {
        Append("engine-args", std::string(argv[1]) + "\n");
        char own[MAX_PATH];
        DWORD n = GetModuleFileNameA(nullptr, own, sizeof own);
        events = std::string(own, n < sizeof own ? n : 0);
        events = events.substr(0, events.find_last_of('\\') + 1) + "events";
        slot = "0";
    } else if (argc < 3) {
        return 2;
    }
    const std::string tail = slot + " " + std::to_string(GetCurrentProcessId()) + "\n";
    // The queue exists before the start is told, so a quit request sent after it is never lost.
    MSG msg;
    PeekMessageA(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    const std::string mode = argc > 3 ? argv[3] : "";
    if (mode == "talk") {
        for (int i = 1; i <= 2; ++i) {
            Say(STD_OUTPUT_HANDLE, "out " + std::to_string(i) + "\n");
            Say(STD_ERROR_HANDLE, "err " + std::to_string(i) + "\n");
        }
    } else if (mode == "lines") {
        for (int i = 0; i < 2000; ++i)
            Say(STD_OUTPUT_HANDLE, "line " + std::to_string(i) + "\n");
    }
    Append(events, "start " + tail);
    if (mode == "deaf")
        Sleep(INFINITE);
    if (!mode.empty() && mode != "talk" && mode != "lines" && mode != "slow")
        return std::atoi(argv[3]);
    if (argc > 4)
        return std::atoi(argv[4]);
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    Append(events, "quit " + tail);
    if (mode == "slow")
        Sleep(60000);
    return 0;
}
