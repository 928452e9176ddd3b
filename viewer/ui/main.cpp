#include <QApplication>

#include <cstdio>
#include <string>
#include <vector>

#include "shell/viewer_arguments.h"
#include "ui/before_qt.h"
#include "ui/viewer_app.h"

namespace {
int Refuse(const char* program, const std::string& error)
{
    std::fprintf(stderr, "%s: %s\n%s\n", program, error.c_str(), kViewerUsage);
    return 2;
}
}  // namespace

int main(int argc, char** argv)
{
    // Answered before Qt, which aborts without a display.
    const std::vector<std::string> words(argv + 1, argv + argc);
    ViewerArguments arguments;
    std::string error;
    if (!ParseViewerArguments(WithoutQtOptions(words), arguments, error))
        return Refuse(argv[0], error);
    if (arguments.help) {
        std::fputs(kViewerHelp, stdout);
        return 0;
    }
    if (arguments.version) {
        std::printf("OrvandisEnterpriseViewer %s\n", ORVNT_VERSION);
        return 0;
    }
    if (!DisplayNamed(words)) {
        std::fprintf(stderr, "%s: no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n",
                     argv[0]);
        return 1;
    }
    QApplication application(argc, argv);  // takes Qt's own options out of argv
    if (!ParseViewerArguments(std::vector<std::string>(argv + 1, argv + argc), arguments, error))
        return Refuse(argv[0], error);
    CViewerApp app;
    app.InitInstance(arguments);
    return 0;
}
