#include <QApplication>

#include "ui/viewer_app.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    CViewerApp app;
    app.InitInstance();
    return 0;
}
