// The main of the browser's scale tests: offscreen, on two screens (the
// second one of twice the first one's scale), scaled by QT_SCALE_FACTOR
// (1.5 unless the environment sets one), which Qt reads once, when the
// application object is made.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" KS_TWO_SCREENS_CONFIG);
    if (qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR"))
        qputenv("QT_SCALE_FACTOR", "1.5");
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
