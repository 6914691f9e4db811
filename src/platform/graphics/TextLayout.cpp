#include "platform/graphics/TextLayout.h"

#include <QCache>
#include <QCoreApplication>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QTextLayout>
#include <QThread>
#include <cmath>
#include <cstring>
#include <memory>

namespace platform {

QFont TextStyle::font() const
{
    QFont f(family);
    f.setPointSizeF(size > 0 ? size : 1.0);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    return f;
}

namespace {

// Layouts are made at this multiple of the requested size and scaled back, so
// that metrics (which font engines round to whole units) grow in proportion
// to the size: text measured at 12 points takes exactly half the room of the
// same text drawn at 24.
constexpr double kReference = 16.0;

struct Laid {
    std::unique_ptr<QTextLayout> layout;
    double height = 0;
    double naturalWidth = 0;
    double ascent = 0;
};

struct Cache {
    QMutex mutex;
    QCache<QString, Laid> entries{4000};
    // Layout device of exactly 72 dots per inch: one point is one unit.
    QImage device;
    Cache()
        : device(1, 1, QImage::Format_ARGB32_Premultiplied)
    {
        const int dotsPerMeter = qRound(72.0 / 0.0254);
        device.setDotsPerMeterX(dotsPerMeter);
        device.setDotsPerMeterY(dotsPerMeter);
    }
};

Cache& cache()
{
    static Cache* c = [] {
        auto* created = new Cache;
        // Font engines go with the application object; drop the layouts first.
        if (QCoreApplication::instance())
            qAddPostRoutine([] { TextLayout::ClearCache(); });
        return created;
    }();
    return *c;
}

QString normalizedText(const QString& text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    t.replace(QLatin1Char('\r'), QChar::LineSeparator);
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return t;
}

// The bits of a double as four code units: keys only need to be unique, and
// this spares a decimal conversion on every measurement.
void appendBits(QString& key, double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i)
        key += QChar(static_cast<char16_t>(bits >> (16 * i)));
}

QString cacheKey(const QString& text, const TextStyle& s, double wrapWidth, Qt::Alignment alignment)
{
    QString key;
    key.reserve(text.size() + s.family.size() + 16);
    key += s.family;
    key += QChar(0x1F);
    appendBits(key, s.size);
    key += QChar(u'0' + (s.bold ? 1 : 0) + (s.italic ? 2 : 0) + (s.underline ? 4 : 0));
    appendBits(key, wrapWidth > 0 ? wrapWidth : 0);
    key += QChar(static_cast<char16_t>(int(alignment)));
    key += text;
    return key;
}

std::unique_ptr<Laid> makeLayout(
    const QImage& device, const QString& text, const TextStyle& style, double wrapWidth, Qt::Alignment alignment)
{
    auto laid = std::make_unique<Laid>();
    TextStyle big = style;
    big.size = (style.size > 0 ? style.size : 1.0) * kReference;
    laid->layout = std::make_unique<QTextLayout>(normalizedText(text), big.font(), const_cast<QImage*>(&device));
    QTextOption option;
    option.setUseDesignMetrics(true);
    const bool wrap = wrapWidth > 0;
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setAlignment(wrap ? alignment : Qt::AlignLeft);
    laid->layout->setTextOption(option);
    laid->layout->setCacheEnabled(true);
    laid->layout->beginLayout();
    double y = 0;
    bool first = true;
    for (;;) {
        QTextLine line = laid->layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(wrap ? wrapWidth * kReference : 1.0e8);
        line.setPosition(QPointF(0, y));
        if (first) {
            laid->ascent = line.ascent() / kReference;
            first = false;
        }
        y += line.height();
        laid->naturalWidth = std::max(laid->naturalWidth, double(line.naturalTextWidth()) / kReference);
    }
    laid->layout->endLayout();
    laid->height = y / kReference;
    return laid;
}

// Runs f on the layout of the text. Layouts are cached on the application's
// thread only: Qt's font engines belong to the thread that made them and die
// with it, so other threads (report runs measuring their pages) lay out
// afresh each time, with the same result.
template <typename F>
auto withLayout(const QString& text, const TextStyle& style, double wrapWidth, Qt::Alignment alignment, F&& f)
{
    Cache& c = cache();
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        const std::unique_ptr<Laid> laid = makeLayout(c.device, text, style, wrapWidth, alignment);
        return f(*laid);
    }
    QMutexLocker lock(&c.mutex);
    const QString key = cacheKey(text, style, wrapWidth, alignment);
    Laid* laid = c.entries.object(key);
    if (!laid) {
        laid = makeLayout(c.device, text, style, wrapWidth, alignment).release();
        c.entries.insert(key, laid, 1);
    }
    return f(*laid);
}

} // namespace

double TextLayout::StringWidth(const QString& text, const TextStyle& style)
{
    return withLayout(text, style, 0, Qt::AlignLeft, [](const Laid& l) { return l.naturalWidth; });
}

double TextLayout::LineHeight(const TextStyle& style)
{
    return withLayout(QString(), style, 0, Qt::AlignLeft, [](const Laid& l) { return l.height; });
}

double TextLayout::Ascent(const TextStyle& style)
{
    return withLayout(QString(), style, 0, Qt::AlignLeft, [](const Laid& l) { return l.ascent; });
}

double TextLayout::TextHeight(const QString& text, const TextStyle& style, double wrapWidth)
{
    return withLayout(text, style, wrapWidth, Qt::AlignLeft, [](const Laid& l) { return l.height; });
}

void TextLayout::Draw(QPainter& painter, const QString& text, const TextStyle& style, double x, double baselineY,
    double wrapWidth, Qt::Alignment alignment)
{
    if (text.isEmpty())
        return;
    withLayout(text, style, wrapWidth, alignment, [&](const Laid& laid) {
        painter.save();
        painter.translate(x, baselineY - laid.ascent);
        painter.scale(1.0 / kReference, 1.0 / kReference);
        laid.layout->draw(&painter, QPointF(0, 0));
        painter.restore();
    });
}

void TextLayout::ClearCache()
{
    Cache& c = cache();
    QMutexLocker lock(&c.mutex);
    c.entries.clear();
}

} // namespace platform
