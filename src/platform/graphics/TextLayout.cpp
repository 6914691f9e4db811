#include "platform/graphics/TextLayout.h"

#include <QCache>
#include <QCoreApplication>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QTextLayout>
#include <QThread>
#include <algorithm>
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

QList<TextLayout::Line> TextLayout::Lines(const QString& text, const TextStyle& style, double wrapWidth)
{
    // One unwrapped layout of the whole text: each of its lines is one
    // paragraph, and the width of a run of words is read from the cursor
    // positions of that layout, so breaking costs one layout however many
    // words the text holds.
    return withLayout(text, style, 0, Qt::AlignLeft, [wrapWidth](const Laid& l) {
        QList<Line> lines;
        const QString& laid = l.layout->text();
        const int count = l.layout->lineCount();
        for (int i = 0; i < count; ++i) {
            const QTextLine row = l.layout->lineAt(i);
            const int from = row.textStart();
            int to = from + row.textLength();
            if (to > from && laid.at(to - 1) == QChar::LineSeparator)
                --to;
            // Words at single spaces: two spaces in a row hold an empty word.
            QList<int> starts{from};
            for (int p = from; p < to; ++p)
                if (laid.at(p) == QLatin1Char(' '))
                    starts.append(p + 1);
            const auto wordEnd = [&](qsizetype w) { return w + 1 < starts.size() ? starts[w + 1] - 1 : to; };
            const auto x = [&](int pos) { return row.cursorToX(pos) / kReference; };
            const auto addLine = [&](qsizetype firstWord, qsizetype lastWord, bool end) {
                const int a = starts[firstWord];
                lines.append(Line{laid.mid(a, wordEnd(lastWord) - a).trimmed(), end});
            };
            const qsizetype words = starts.size();
            qsizetype first = 0;
            for (qsizetype w = 0; wrapWidth > 0 && w < words; ++w) {
                // A word that does not fit goes to the next line.
                if (w > first && x(int(wordEnd(w))) - x(starts[first]) > wrapWidth) {
                    addLine(first, w - 1, false);
                    first = w;
                }
                // A word wider than the width on its own is cut into pieces
                // that fit, each on a line of its own: nothing of it is lost.
                if (w == first && x(int(wordEnd(w))) - x(starts[w]) > wrapWidth) {
                    int a = starts[w];
                    const int e = int(wordEnd(w));
                    for (;;) {
                        int b = a + 1;
                        while (b < e && laid.at(b).isLowSurrogate())
                            ++b;
                        for (int next = b; next < e;) {
                            ++next;
                            while (next < e && laid.at(next).isLowSurrogate())
                                ++next;
                            if (x(next) - x(a) > wrapWidth)
                                break;
                            b = next;
                        }
                        const bool last = b >= e;
                        lines.append(Line{laid.mid(a, b - a), last && w + 1 == words, true, !last});
                        if (last)
                            break;
                        a = b;
                    }
                    first = w + 1;
                }
            }
            if (first < words)
                addLine(first, words - 1, true);
        }
        if (lines.isEmpty())
            lines.append(Line{QString(), true});
        return lines;
    });
}

QStringList TextLayout::CutLines(const QString& text, const TextStyle& style, double width)
{
    QString lf = text;
    lf.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lf.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList kept;
    for (const QString& line : lf.split(QLatin1Char('\n'))) {
        const double lineWidth = StringWidth(line, style);
        if (lineWidth <= width) {
            kept.append(line);
            continue;
        }
        // Start from an estimate by the average character width and walk to
        // the longest prefix that fits.
        qsizetype n = qsizetype(width / (lineWidth / double(line.size())));
        n = std::clamp<qsizetype>(n, 0, line.size());
        if (StringWidth(line.left(n), style) > width) {
            while (n > 0 && StringWidth(line.left(n), style) > width)
                --n;
        } else {
            while (n < line.size() && StringWidth(line.left(n + 1), style) <= width)
                ++n;
        }
        QString prefix = line.left(n);
        // A prefix that ends where its last word does is kept whole; only a
        // word cut in the middle goes back to the break before it.
        const bool atWordEnd = n > 0
            && (n == line.size() || line.at(n) == QLatin1Char(' ') || line.at(n) == QLatin1Char('\t'));
        for (qsizetype i = prefix.size() - 1; !atWordEnd && i >= 0; --i) {
            const QChar c = prefix.at(i);
            if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('-')) {
                prefix.truncate(i + 1);
                break;
            }
        }
        // A line cut at a space ends with its last word, so that a
        // right-aligned or centred line is placed by what shows of it; a "-"
        // stays.
        while (!prefix.isEmpty() && (prefix.back() == QLatin1Char(' ') || prefix.back() == QLatin1Char('\t')))
            prefix.chop(1);
        kept.append(prefix);
    }
    return kept;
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
