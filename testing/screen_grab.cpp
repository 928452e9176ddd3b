// Saves a picture of the whole X screen as PNG: the screenshot of the viewer's window under Xvfb.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: screen_grab FILE.png\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr || !screen->grabWindow(0).save(argv[1], "PNG")) {
        std::fprintf(stderr, "screen_grab: no picture of the screen\n");
        return 1;
    }
    return 0;
}
