#include <QApplication>

#include <cstdio>
#include <optional>

#include "shell/server_argument.h"
#include "ui/viewer_app.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);  // takes Qt's own options out of argv
    std::optional<ServerArgument> server;
    if (argc > 2) {
        std::fprintf(stderr, "usage: %s [HOST[:PORT]]\n", argv[0]);
        return 2;
    }
    if (argc == 2) {
        ServerArgument parsed;
        std::string error;
        if (!ParseServerArgument(argv[1], parsed, error)) {
            std::fprintf(stderr, "%s: %s\nusage: %s [HOST[:PORT]]\n", argv[0], error.c_str(), argv[0]);
            return 2;
        }
        server = parsed;
    }
    CViewerApp app;
    app.InitInstance(server);
    return 0;
}
