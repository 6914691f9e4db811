#include "PictureArt.h"

#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

namespace PictureArt {
namespace {

QImage canvas(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// The navigation glyphs are drawn on a 14 x 14 grid.
enum class Nav { Back, BackFaster, BackFastest, Play, Next, NextFaster, NextFastest, Pause };

void triangle(QPainter& p, double x0, double x1, bool pointRight)
{
    QPainterPath path;
    if (pointRight) {
        path.moveTo(x0, 2.5);
        path.lineTo(x1, 7.0);
        path.lineTo(x0, 11.5);
    } else {
        path.moveTo(x1, 2.5);
        path.lineTo(x0, 7.0);
        path.lineTo(x1, 11.5);
    }
    path.closeSubpath();
    p.drawPath(path);
}

QImage navIcon(Nav kind, const QColor& colour)
{
    QImage img = canvas(14, 14);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    switch (kind) {
    case Nav::Back: // bar and one triangle
        p.drawRect(QRectF(2.5, 2.5, 2, 9));
        triangle(p, 5, 11.5, false);
        break;
    case Nav::BackFaster:
        triangle(p, 1, 7, false);
        triangle(p, 7, 13, false);
        break;
    case Nav::BackFastest:
        p.drawRect(QRectF(0.5, 2.5, 2, 9));
        triangle(p, 2.5, 7.5, false);
        triangle(p, 7.5, 12.5, false);
        break;
    case Nav::Play:
        triangle(p, 3, 12, true);
        break;
    case Nav::Next:
        triangle(p, 2.5, 9, true);
        p.drawRect(QRectF(9.5, 2.5, 2, 9));
        break;
    case Nav::NextFaster:
        triangle(p, 1, 7, true);
        triangle(p, 7, 13, true);
        break;
    case Nav::NextFastest:
        triangle(p, 1.5, 6.5, true);
        triangle(p, 6.5, 11.5, true);
        p.drawRect(QRectF(11.5, 2.5, 2, 9));
        break;
    case Nav::Pause:
        p.drawRect(QRectF(3, 2.5, 3, 9));
        p.drawRect(QRectF(8, 2.5, 3, 9));
        break;
    }
    return img;
}

// A lens in a rounded body, the program's mark: the tray icon at any scale.
QImage statusIcon(int scale)
{
    const int s = 22 * scale;
    QImage img = canvas(s, s);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    QLinearGradient g(0, 0, 0, 22);
    g.setColorAt(0, QColor(0x2f, 0x9e, 0x8f));
    g.setColorAt(1, QColor(0x1d, 0x6f, 0x7a));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(1, 4, 20, 15), 3.5, 3.5);
    p.drawRoundedRect(QRectF(6, 2, 8, 4), 1.5, 1.5);
    p.setBrush(QColor(0xf4, 0xf7, 0xf6));
    p.drawEllipse(QPointF(11, 11.5), 5.2, 5.2);
    p.setBrush(QColor(0x1d, 0x6f, 0x7a));
    p.drawEllipse(QPointF(11, 11.5), 3.2, 3.2);
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QPointF(9.8, 10.3), 1.0, 1.0);
    return img;
}

// A camera in black on transparent; it serves as a mask.
QImage cameraBW()
{
    QImage img = canvas(34, 22);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath body;
    body.addRoundedRect(QRectF(1, 5, 32, 16), 3, 3);
    body.addRoundedRect(QRectF(10, 1, 12, 6), 2, 2);
    QPainterPath lens;
    lens.addEllipse(QPointF(17, 13), 6, 6);
    QPainterPath ring;
    ring.addEllipse(QPointF(17, 13), 3.5, 3.5);
    p.fillPath(body.subtracted(lens).united(ring), Qt::black);
    p.fillRect(QRectF(26, 8, 4, 2.5), Qt::white);
    return img;
}

QImage aboutBanner()
{
    QImage img = canvas(610, 189);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 610, 189);
    bg.setColorAt(0, QColor(0x12, 0x3d, 0x4a));
    bg.setColorAt(1, QColor(0x27, 0x8a, 0x80));
    p.fillRect(img.rect(), bg);
    // Soft rings behind the mark.
    p.setPen(QPen(QColor(255, 255, 255, 28), 10));
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 4; ++i)
        p.drawEllipse(QPointF(500, 95), 40.0 + i * 26, 40.0 + i * 26);
    // The mark at four times its tray size.
    p.drawImage(QRectF(44, 50, 88, 88), statusIcon(4));
    // The name.
    QFont f;
    f.setPixelSize(46);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0xf4, 0xf7, 0xf6));
    p.drawText(QRectF(156, 52, 330, 56), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Kestrome"));
    QFont small;
    small.setPixelSize(17);
    p.setFont(small);
    p.setPen(QColor(0xd0, 0xe8, 0xe4));
    p.drawText(QRectF(158, 108, 330, 28), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Activity recorder"));
    return img;
}

QImage gear16()
{
    QImage img = canvas(16, 16);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath teeth;
    for (int i = 0; i < 8; ++i) {
        QTransform t;
        t.translate(8, 8);
        t.rotate(i * 45.0);
        QPainterPath tooth;
        tooth.addRect(QRectF(-1.6, -7.5, 3.2, 3.5));
        teeth.addPath(t.map(tooth));
    }
    QPainterPath wheel;
    wheel.addEllipse(QPointF(8, 8), 5.2, 5.2);
    QPainterPath hole;
    hole.addEllipse(QPointF(8, 8), 2.2, 2.2);
    p.fillPath(wheel.united(teeth).subtracted(hole), QColor(0x55, 0x5b, 0x61));
    return img;
}

QImage plusMinus(bool plus)
{
    QImage img = canvas(16, 16);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = plus ? QColor(0x2e, 0x9d, 0x4a) : QColor(0xc8, 0x3a, 0x32);
    p.setPen(QPen(c.darker(130), 1));
    p.setBrush(c);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4, 7, 8, 2));
    if (plus)
        p.drawRect(QRectF(7, 4, 2, 8));
    return img;
}

QImage pencil()
{
    QImage img = canvas(16, 16);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(8, 8);
    p.rotate(45);
    p.setPen(QPen(QColor(0x6b, 0x4a, 0x1c), 0.8));
    p.setBrush(QColor(0xf2, 0xb9, 0x3b));
    p.drawRect(QRectF(-2, -7, 4, 10));
    p.setBrush(QColor(0xe8, 0x8a, 0x9a));
    p.drawRect(QRectF(-2, -8, 4, 2));
    QPainterPath tip;
    tip.moveTo(-2, 3);
    tip.lineTo(2, 3);
    tip.lineTo(0, 7);
    tip.closeSubpath();
    p.setBrush(QColor(0xf3, 0xdc, 0xb0));
    p.drawPath(tip);
    return img;
}

QImage shapeIcon(const QString& kind)
{
    QImage img = canvas(16, 16);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x33, 0x3a, 0x44);
    const QColor fill(0x8f, 0xc3, 0xe8);
    p.setPen(QPen(ink, 1.2));
    if (kind == QLatin1String("rect")) {
        p.setBrush(fill);
        p.drawRect(QRectF(2.5, 3.5, 11, 9));
    } else if (kind == QLatin1String("oval")) {
        p.setBrush(fill);
        p.drawEllipse(QRectF(1.5, 3.5, 13, 9));
    } else if (kind == QLatin1String("line")) {
        p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(2.5, 13.5), QPointF(13.5, 2.5));
    } else if (kind == QLatin1String("text")) {
        // A capital T built from two bars.
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawRect(QRectF(2.5, 2, 11, 2.4));
        p.drawRect(QRectF(6.8, 2, 2.4, 12));
        p.drawRect(QRectF(5, 12.5, 6, 1.5));
    } else if (kind == QLatin1String("image")) {
        p.setBrush(QColor(0xe9, 0xf3, 0xfb));
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xf2, 0xc1, 0x3d));
        p.drawEllipse(QPointF(5, 6), 1.6, 1.6);
        QPainterPath hills;
        hills.moveTo(2, 13);
        hills.lineTo(6.5, 8);
        hills.lineTo(9, 10.5);
        hills.lineTo(11, 8.5);
        hills.lineTo(14, 13);
        hills.closeSubpath();
        p.setBrush(QColor(0x4c, 0x9a, 0x5a));
        p.drawPath(hills);
    } else if (kind == QLatin1String("barcode")) {
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        const double widths[] = {1, 0.6, 1.6, 0.6, 1, 1.6, 0.6, 1, 0.6, 1.6};
        double x = 1.5;
        for (int i = 0; i < 10; ++i) {
            p.drawRect(QRectF(x, 2.5, widths[i], 11));
            x += widths[i] + 0.7;
        }
    }
    return img;
}

// The small check boxes of the property inspector, 13 x 13.
QImage checkBox(int state)
{
    QImage img = canvas(13, 13);
    QPainter p(&img);
    p.setPen(QColor(0x70, 0x70, 0x70));
    QLinearGradient g(0, 0, 0, 13);
    g.setColorAt(0, QColor(0xf4, 0xf4, 0xf4));
    g.setColorAt(1, Qt::white);
    p.setBrush(g);
    p.drawRect(0, 0, 12, 12);
    p.setRenderHint(QPainter::Antialiasing);
    if (state == 1) {
        p.setPen(QPen(QColor(0x21, 0x2a, 0x33), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        tick.moveTo(3, 6.5);
        tick.lineTo(5.3, 9);
        tick.lineTo(10, 3.5);
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    } else if (state == 2) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x21, 0x2a, 0x33));
        p.drawRect(QRectF(3.5, 3.5, 6, 6));
    }
    return img;
}

QImage gradient()
{
    QImage img = canvas(16, 20);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, 20);
    g.setColorAt(0, QColor(0xfa, 0xfa, 0xfa));
    g.setColorAt(1, QColor(0xd6, 0xd9, 0xdd));
    p.fillRect(img.rect(), g);
    return img;
}

} // namespace

QStringList fileNames()
{
    return {QStringLiteral("StatusIcon.png"), QStringLiteral("StatusIcon@2x.png"), QStringLiteral("StatusIcon@3x.png"),
            QStringLiteral("CameraBW.png"), QStringLiteral("about.png"), QStringLiteral("back_14.png"),
            QStringLiteral("back_14_faster.png"), QStringLiteral("back_14_fastest.png"), QStringLiteral("play_14.png"),
            QStringLiteral("next_14.png"), QStringLiteral("next_14_faster.png"), QStringLiteral("next_14_fastest.png"),
            QStringLiteral("back_14_white.png"), QStringLiteral("back_14_faster_white.png"),
            QStringLiteral("back_14_fastest_white.png"), QStringLiteral("play_14_white.png"),
            QStringLiteral("next_14_white.png"), QStringLiteral("next_14_faster_white.png"),
            QStringLiteral("next_14_fastest_white.png"), QStringLiteral("pause_14.png"),
            QStringLiteral("pause_14_white.png"), QStringLiteral("gear_16.png"), QStringLiteral("picAdd.png"),
            QStringLiteral("picDelete.png"), QStringLiteral("picEdit.png"), QStringLiteral("picText.png"),
            QStringLiteral("picRect.png"), QStringLiteral("picOval.png"), QStringLiteral("picLine.png"),
            QStringLiteral("picImage.png"), QStringLiteral("picBarcode.png"), QStringLiteral("ChkSmallWin.png"),
            QStringLiteral("ChkSmallCheckedWin.png"), QStringLiteral("ChkSmallOtherWin.png"),
            QStringLiteral("picGradient.png")};
}

QImage draw(const QString& fileName)
{
    QString name = fileName;
    if (name.endsWith(QLatin1String(".png")))
        name.chop(4);
    if (name == QLatin1String("StatusIcon"))
        return statusIcon(1);
    if (name == QLatin1String("StatusIcon@2x"))
        return statusIcon(2);
    if (name == QLatin1String("StatusIcon@3x"))
        return statusIcon(3);
    if (name == QLatin1String("CameraBW"))
        return cameraBW();
    if (name == QLatin1String("about"))
        return aboutBanner();
    if (name == QLatin1String("gear_16"))
        return gear16();

    const bool white = name.endsWith(QLatin1String("_white"));
    QString nav = name;
    if (white)
        nav.chop(6);
    const QColor ink = white ? QColor(0xf2, 0xf2, 0xf2) : QColor(0x3a, 0x3f, 0x45);
    static const QList<QPair<QString, Nav>> navs = {
        {QStringLiteral("back_14"), Nav::Back},        {QStringLiteral("back_14_faster"), Nav::BackFaster},
        {QStringLiteral("back_14_fastest"), Nav::BackFastest}, {QStringLiteral("play_14"), Nav::Play},
        {QStringLiteral("next_14"), Nav::Next},        {QStringLiteral("next_14_faster"), Nav::NextFaster},
        {QStringLiteral("next_14_fastest"), Nav::NextFastest}, {QStringLiteral("pause_14"), Nav::Pause}};
    for (const auto& [n, kind] : navs)
        if (n == nav)
            return navIcon(kind, ink);

    if (name == QLatin1String("picAdd"))
        return plusMinus(true);
    if (name == QLatin1String("picDelete"))
        return plusMinus(false);
    if (name == QLatin1String("picEdit"))
        return pencil();
    if (name == QLatin1String("picText"))
        return shapeIcon(QStringLiteral("text"));
    if (name == QLatin1String("picRect"))
        return shapeIcon(QStringLiteral("rect"));
    if (name == QLatin1String("picOval"))
        return shapeIcon(QStringLiteral("oval"));
    if (name == QLatin1String("picLine"))
        return shapeIcon(QStringLiteral("line"));
    if (name == QLatin1String("picImage"))
        return shapeIcon(QStringLiteral("image"));
    if (name == QLatin1String("picBarcode"))
        return shapeIcon(QStringLiteral("barcode"));
    if (name == QLatin1String("ChkSmallWin"))
        return checkBox(0);
    if (name == QLatin1String("ChkSmallCheckedWin"))
        return checkBox(1);
    if (name == QLatin1String("ChkSmallOtherWin"))
        return checkBox(2);
    if (name == QLatin1String("picGradient"))
        return gradient();
    return QImage();
}

bool writeAll(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return false;
    bool ok = true;
    for (const QString& file : fileNames()) {
        const QImage img = draw(file);
        if (img.isNull() || !img.save(QDir(folder).filePath(file), "PNG"))
            ok = false;
    }
    return ok;
}

} // namespace PictureArt
