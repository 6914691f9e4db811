#pragma once
// A private X server (Xvfb) for benchmarks, its screens painted with a picture
// of roughly what a desktop holds, so grabs and encodings do realistic work.
#include <QByteArray>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QStringList>
#include <xcb/xcb.h>

namespace benchsupport {

// Windows, bars and lines of text over a gradient; the same picture for the
// same size on every run.
inline QImage desktopPicture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor(40, 70, 120));
    g.setColorAt(1, QColor(150, 90, 60));
    p.fillRect(img.rect(), g);
    QRandomGenerator rng(7);
    for (int i = 0; i < 12; ++i) {
        const QRect r(rng.bounded(w - w / 3), rng.bounded(h - h / 3), w / 4 + rng.bounded(w / 4), h / 4 + rng.bounded(h / 4));
        p.fillRect(r, QColor(245, 245, 245));
        p.fillRect(QRect(r.topLeft(), QSize(r.width(), 28)), QColor(rng.bounded(256), rng.bounded(256), rng.bounded(256)));
        p.setPen(Qt::black);
        for (int y = r.top() + 44; y < r.bottom() - 10; y += 18) {
            QString line;
            for (int k = 0; k < r.width() / 8; ++k)
                line += QChar(rng.bounded(6) == 0 ? ' ' : QChar('a' + rng.bounded(26)));
            p.drawText(r.left() + 8, y, line);
        }
    }
    p.end();
    return img;
}

class PrivateXServer {
public:
    // One screen per size, such as "1920x1080x24"; running stays false when
    // Xvfb is missing or does not start.
    explicit PrivateXServer(const QStringList& screenSizes)
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty() || screenSizes.isEmpty())
            return;
        // The server picks a free display number and tells it on stdout.
        QStringList args{QStringLiteral("-displayfd"), QStringLiteral("1")};
        for (int i = 0; i < screenSizes.size(); ++i)
            args << QStringLiteral("-screen") << QString::number(i) << screenSizes[i];
        args << QStringLiteral("-nolisten") << QStringLiteral("tcp") << QStringLiteral("-noreset");
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(xvfb, args);
        if (!process.waitForStarted(5000))
            return;
        QByteArray number;
        while (!number.contains('\n') && process.waitForReadyRead(10000))
            number += process.readAllStandardOutput();
        number = number.trimmed();
        if (number.isEmpty())
            return;
        display = ':' + number;
        running = true;
        for (int i = 0; i < screenSizes.size(); ++i)
            paint(i);
    }
    ~PrivateXServer()
    {
        process.terminate();
        process.waitForFinished(3000);
    }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    QByteArray screen(int n) const { return display + '.' + QByteArray::number(n); }

    QProcess process;
    QByteArray display;
    bool running = false;

private:
    void paint(int screenNo)
    {
        int sn = 0;
        xcb_connection_t* c = xcb_connect(screen(screenNo).constData(), &sn);
        auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < sn; ++i)
            xcb_screen_next(&it);
        xcb_screen_t* s = it.data;
        const QImage img = desktopPicture(s->width_in_pixels, s->height_in_pixels);
        const xcb_gcontext_t gc = xcb_generate_id(c);
        xcb_create_gc(c, gc, s->root, 0, nullptr);
        const quint32 maxBytes = xcb_get_maximum_request_length(c) * 4 - 64;
        const int rows = qMax(1, int(maxBytes / quint32(img.bytesPerLine())));
        for (int y = 0; y < img.height(); y += rows) {
            const int h = qMin(rows, img.height() - y);
            xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, s->root, gc, quint16(img.width()), quint16(h), 0, qint16(y), 0, 24,
                          quint32(img.bytesPerLine() * h), img.constScanLine(y));
        }
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        xcb_disconnect(c);
    }
};

} // namespace benchsupport
