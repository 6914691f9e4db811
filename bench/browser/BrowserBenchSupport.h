#pragma once
// What the screenshot browser benchmarks share: a private application-data
// folder with an engine, settings and a time database, and JPEG bytes.
#include "app/Engine.h"
#include "app/Kestrome.h"
#include "browser/ksBrowser.h"
#include "capture/ScreenshotStore.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <memory>

namespace browserbench {

struct BenchApp {
    BenchApp()
    {
        qputenv("XDG_DATA_HOME", dir.path().toUtf8());
        app.Engine = std::make_unique<Engine>();
        app.Engine->InitSettings();
        app.Engine->InitTimeDatabase();
        app.Engine->SetActivities(QStringLiteral("[]"));
        root = capture::screenshotRootFolder();
    }
    ~BenchApp()
    {
        if (ksBrowser* b = ksBrowser::Existing())
            delete b;
    }
    QTemporaryDir dir;
    Kestrome app;
    QString root;
};

inline QByteArray jpegBytes(const QImage& img, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPG", quality);
    return bytes;
}

} // namespace browserbench
