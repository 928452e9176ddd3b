// Runs the window's tests with real widgets on Qt's offscreen platform, so no display is needed.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The viewers' start counter of these tests lives in a folder of their own.
    std::string runtime = "/tmp/orvnt-ui-tests-XXXXXX";
    if (mkdtemp(runtime.data()) != nullptr) {
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        setenv("XDG_CONFIG_HOME", runtime.c_str(), 1);  // and the user's settings
        setenv("XDG_CACHE_HOME", runtime.c_str(), 1);   // and where the Server Log is kept
    }
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    std::system(("rm -rf " + runtime).c_str());
    return rc;
}
