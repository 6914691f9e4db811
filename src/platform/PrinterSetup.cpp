#include "platform/PrinterSetup.h"

#include <QMarginsF>
#include <QRect>
#include <QSizeF>
#include <QPageSize>
#include <QStringList>
#include <cmath>

namespace platform {

namespace {
const QString kMagic = QStringLiteral("KestromePrinterSetup");
constexpr double kMaxPagePoints = 14400.0; // 200 inches
constexpr double kMinPagePoints = 1.0;

qint64 dots(double points, int dpi)
{
    return static_cast<qint64>(std::llround(points * dpi / 72.0));
}

double readNumber(const QString& text, bool* ok)
{
    const double v = text.trimmed().toDouble(ok);
    if (*ok && !std::isfinite(v))
        *ok = false;
    return v;
}
} // namespace

PrinterSetup::PrinterSetup()
    : m_layout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point)
{
}

void PrinterSetup::setPageLayout(const QPageLayout& layout)
{
    if (layout.isValid())
        m_layout = layout;
}

void PrinterSetup::setResolution(int dpi)
{
    m_resolution = qBound(kMinResolution, dpi, kMaxResolution);
}

int PrinterSetup::HorizontalResolution() const
{
    return MaxHorizontalResolution > 0 ? qMin(m_resolution, MaxHorizontalResolution) : m_resolution;
}

int PrinterSetup::VerticalResolution() const
{
    return MaxVerticalResolution > 0 ? qMin(m_resolution, MaxVerticalResolution) : m_resolution;
}

qint64 PrinterSetup::PageWidth() const
{
    return dots(m_layout.fullRectPoints().width(), HorizontalResolution());
}

qint64 PrinterSetup::PageHeight() const
{
    return dots(m_layout.fullRectPoints().height(), VerticalResolution());
}

qint64 PrinterSetup::PageLeft() const
{
    return dots(m_layout.paintRectPoints().left(), HorizontalResolution());
}

qint64 PrinterSetup::PageTop() const
{
    return dots(m_layout.paintRectPoints().top(), VerticalResolution());
}

qint64 PrinterSetup::Width() const
{
    return dots(m_layout.paintRectPoints().width(), HorizontalResolution());
}

qint64 PrinterSetup::Height() const
{
    return dots(m_layout.paintRectPoints().height(), VerticalResolution());
}

QString PrinterSetup::SetupString() const
{
    const QSizeF size = m_layout.pageSize().size(QPageSize::Point);
    const QMarginsF m = m_layout.margins(QPageLayout::Point);
    QStringList lines;
    lines << kMagic + QLatin1Char(' ') + QString::number(kVersion);
    // The name is one line: line breaks in it become blanks.
    QString name = m_printer;
    name.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    lines << QStringLiteral("printer=") + name;
    lines << QStringLiteral("pageSizeId=") + QString::number(int(m_layout.pageSize().id()));
    lines << QStringLiteral("pageWidth=") + QString::number(size.width(), 'g', 10);
    lines << QStringLiteral("pageHeight=") + QString::number(size.height(), 'g', 10);
    lines << QStringLiteral("orientation=")
                 + (m_layout.orientation() == QPageLayout::Landscape ? QStringLiteral("landscape")
                                                                    : QStringLiteral("portrait"));
    lines << QStringLiteral("margins=") + QString::number(m.left(), 'g', 10) + QLatin1Char(',')
                 + QString::number(m.top(), 'g', 10) + QLatin1Char(',') + QString::number(m.right(), 'g', 10)
                 + QLatin1Char(',') + QString::number(m.bottom(), 'g', 10);
    lines << QStringLiteral("resolution=") + QString::number(m_resolution);
    return lines.join(QLatin1Char('\n'));
}

void PrinterSetup::setSetupString(const QString& text)
{
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = normalised.split(QLatin1Char('\n'));
    const QStringList head = lines.value(0).trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool versionOk = false;
    const int version = head.value(1).toInt(&versionOk);
    if (head.value(0) != kMagic || !versionOk || version < 1 || version > kVersion)
        return; // not ours, or from a later program: keep what we have

    QString printer = m_printer;
    int resolution = m_resolution;
    QPageSize::PageSizeId id = QPageSize::Custom;
    double width = 0, height = 0;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins;
    bool haveMargins = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1);
        bool ok = false;
        if (key == QLatin1String("printer")) {
            printer = value;
        } else if (key == QLatin1String("pageSizeId")) {
            const int v = value.trimmed().toInt(&ok);
            if (ok && v >= 0 && v <= int(QPageSize::LastPageSize))
                id = QPageSize::PageSizeId(v);
        } else if (key == QLatin1String("pageWidth")) {
            const double v = readNumber(value, &ok);
            if (ok)
                width = v;
        } else if (key == QLatin1String("pageHeight")) {
            const double v = readNumber(value, &ok);
            if (ok)
                height = v;
        } else if (key == QLatin1String("orientation")) {
            orientation = value.trimmed().compare(QLatin1String("landscape"), Qt::CaseInsensitive) == 0
                              ? QPageLayout::Landscape
                              : QPageLayout::Portrait;
        } else if (key == QLatin1String("margins")) {
            const QStringList parts = value.split(QLatin1Char(','));
            double v[4] = {0, 0, 0, 0};
            bool all = parts.size() == 4;
            for (int k = 0; all && k < 4; ++k) {
                v[k] = readNumber(parts.at(k), &ok);
                all = ok && v[k] >= 0 && v[k] <= kMaxPagePoints;
            }
            if (all) {
                margins = QMarginsF(v[0], v[1], v[2], v[3]);
                haveMargins = true;
            }
        } else if (key == QLatin1String("resolution")) {
            const int v = value.trimmed().toInt(&ok);
            if (ok)
                resolution = v;
        }
    }

    QPageSize size;
    if (id != QPageSize::Custom)
        size = QPageSize(id);
    else if (width >= kMinPagePoints && height >= kMinPagePoints && width <= kMaxPagePoints
             && height <= kMaxPagePoints)
        size = QPageSize(QSizeF(width, height), QPageSize::Point);
    if (size.isValid()) {
        QPageLayout layout(size, orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        if (haveMargins) {
            // Margins that leave no paper are dropped.
            const QSizeF full = layout.fullRectPoints().size();
            if (margins.left() + margins.right() < full.width() && margins.top() + margins.bottom() < full.height())
                layout.setMargins(margins);
        }
        if (layout.isValid())
            m_layout = layout;
    }
    m_printer = printer;
    setResolution(resolution);
}

} // namespace platform
