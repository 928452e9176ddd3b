// The viewer on Windows: a GUI program with one dialog window.
#include <windows.h>
#include <winsock2.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "shell/server_argument.h"
#include "win32/viewer_window.h"

namespace {
constexpr const char* kUsage = "usage: OrvandisEnterpriseViewer [HOST[:PORT]]";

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

    std::optional<ServerArgument> server;
    if (__argc > 2)
        return Refuse(kUsage);
    if (__argc == 2) {
        ServerArgument parsed;
        std::string error;
        if (!ParseServerArgument(__argv[1], parsed, error))
            return Refuse(error + "\n" + kUsage);
        server = parsed;
    }

    {
        ViewerWindow window;
        if (server)
            window.ConnectWhenShown(server->address, server->port);
        if (!window.Create(instance))
            return Refuse("The window cannot be created.");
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
