#include <QApplication>

#include <cstdio>
#include <string>
#include <vector>

#include "shell/viewer_arguments.h"
#include "ui/viewer_app.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);  // takes Qt's own options out of argv
    ViewerArguments arguments;
    std::string error;
    if (!ParseViewerArguments(std::vector<std::string>(argv + 1, argv + argc), arguments, error)) {
        std::fprintf(stderr, "%s: %s\n%s\n", argv[0], error.c_str(), kViewerUsage);
        return 2;
    }
    CViewerApp app;
    app.InitInstance(arguments);
    return 0;
}
