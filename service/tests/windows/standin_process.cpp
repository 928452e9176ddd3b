// A supervised process for the service host's tests on Windows: "standin_process EVENTS SLOT" writes
// "start SLOT PID" to the file EVENTS, serves its message queue, and on the quit request writes
// "quit SLOT PID" and ends with 0. "standin_process EVENTS SLOT STATUS" ends with STATUS at once.
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {
void Append(const char* path, const std::string& line)
{
    HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const std::string tail = std::string(argv[2]) + " " + std::to_string(GetCurrentProcessId()) + "\n";
    // The queue exists before the start is told, so a quit request sent after it is never lost.
    MSG msg;
    PeekMessageA(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    Append(argv[1], "start " + tail);
    if (argc > 3)
        return std::atoi(argv[3]);
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    Append(argv[1], "quit " + tail);
    return 0;
}
