// The tests that need a real window manager start their own X display with
// openbox, so that they run the same under any other display (or none).
#include "WindowManagerDisplay.h"
#include "ui/WindowFit.h"

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strncmp(argv[i], "--gtest_list_tests", 18) == 0;
    wmtest::WindowManagerDisplay display;
    if (!listing) {
        QString error;
        if (display.start(1280, 720, &error)) {
            wmtest::setDisplayRunning(true);
        } else {
            std::fprintf(stderr, "No display with a window manager: %s\n", qPrintable(error));
        }
    }
    qputenv("QT_QPA_PLATFORM", wmtest::displayRunning() ? "xcb" : "offscreen");
    int rc = 0;
    {
        QApplication app(argc, argv);
        app.setQuitOnLastWindowClosed(false);
        // As the program does.
        ui::FitEveryWindowOnShow();
        ::testing::InitGoogleTest(&argc, argv);
        rc = RUN_ALL_TESTS();
    }
    display.stop();
    return rc;
}
