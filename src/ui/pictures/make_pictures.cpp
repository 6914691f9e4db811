// Writes the program's pictures as PNG files into the folder given as argument.
#include "PictureArt.h"

#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: ks_make_pictures <folder>\n");
        return 2;
    }
    return PictureArt::writeAll(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
