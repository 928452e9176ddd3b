// The viewer on Windows: a GUI program with one dialog window.
#include <windows.h>
#include <winsock2.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "shell/viewer_arguments.h"
#include "win32/viewer_window.h"

namespace {
// --help and --version: on the console the viewer was started from, if any (a GUI program has none of
// its own), else in a message box.
int Tell(const std::string& text)
{
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
        DWORD written = 0;
        if (out != nullptr && out != INVALID_HANDLE_VALUE &&
            WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
            return 0;
    }
    MessageBoxA(nullptr, text.c_str(), "OrvandisEnterpriseViewer", MB_OK | MB_ICONINFORMATION);
    return 0;
}

int Refuse(const std::string& text)
{
    // A GUI program has no console to print to.
    MessageBoxA(nullptr, text.c_str(), "OrvandisEnterpriseViewer", MB_OK | MB_ICONERROR);
    return 2;
}
}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show)
{
    WSADATA wsa{};
    WSAStartup(MAKEWORD(2, 0), &wsa);  // for the argument's host name; the engine starts its own

    ViewerArguments arguments;
    std::string error;
    if (!ParseViewerArguments(std::vector<std::string>(__argv + 1, __argv + __argc), arguments, error))
        return Refuse(error + "\n" + kViewerUsage);
    if (arguments.help)
        return Tell(kViewerHelp);
    if (arguments.version)
        return Tell(std::string("OrvandisEnterpriseViewer ") + ORVNT_VERSION + "\n");

    {
        ViewerWindow window;
        if (arguments.server)
            window.Core().ConnectWhenShown(arguments.server->address, arguments.server->port);
        if (arguments.reconnect)
            window.Core().SetReconnect(true);  // for this run: the remembered setting stays as it is
        if (!window.Create(instance))
            return Refuse("The window cannot be created.");
        if (!arguments.open.empty())
            window.Core().OpenLog(arguments.open, arguments.follow);
        ShowWindow(window.Handle(), show);
        MSG msg{};
        while (!window.Closed() && GetMessageW(&msg, nullptr, 0, 0) > 0) {
            if (window.FilterKey(msg))
                continue;
            if (!IsDialogMessageW(window.Handle(), &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
    }
    WSACleanup();
    return 0;
}
