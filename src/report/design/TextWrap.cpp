#include "report/design/TextWrap.h"

#include "platform/Variant.h"
#include "platform/graphics/Graphics.h"

#include <cmath>

namespace OXB_PrintKit {

namespace {

// Paragraphs at CR LF, CR and LF; an empty text is one empty paragraph.
QStringList paragraphs(const QString& text)
{
    QStringList out;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            out << text.mid(start, i - start);
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    out << text.mid(start);
    return out;
}

} // namespace

QStringList GetWrapLines(const platform::Graphics& g, const QString& text, qint64 width, qint64 height)
{
    if (height != -1) {
        const double lines = std::floor(static_cast<double>(height) / g.TextHeight());
        return GetXWrapLines(g, text, width, static_cast<qint64>(lines));
    }
    const double limit = static_cast<double>(width);
    QStringList result;
    for (const QString& paragraph : paragraphs(text)) {
        if (g.StringWidth(paragraph) < limit) {
            result << paragraph;
            continue;
        }
        QString pending;
        for (const QString& word : paragraph.split(QLatin1Char(' '))) {
            QString candidate = pending;
            candidate += QLatin1Char(' ');
            candidate += word;
            if (g.StringWidth(candidate) < limit) {
                pending = std::move(candidate);
            } else {
                result << pending;
                pending = word;
            }
        }
        result << pending;
    }
    if (result.size() >= 2 && result.first().isEmpty())
        result.removeFirst();
    while (result.size() > 1 && result.last().isEmpty())
        result.removeLast();
    return result;
}

QStringList GetXWrapLines(const platform::Graphics& g, const QString& text, qint64 width, qint64 maxLines)
{
    const double limit = static_cast<double>(width);
    QStringList result;
    for (const QString& paragraph : paragraphs(text)) {
        QString pending;
        double pendingWidth = 0;  // width of pending as measured
        for (const QString& word : paragraph.split(QLatin1Char(' '))) {
            const double wordWidth = g.StringWidth(word);
            if (pendingWidth + wordWidth < limit) {
                pending += QLatin1Char(' ');
                pending += word;
                pendingWidth = g.StringWidth(pending);
            } else {
                result << pending;
                if (maxLines > 0 && result.size() == maxLines)
                    return result;
                pending = word;
                pendingWidth = wordWidth;
            }
        }
        result << pending;
    }
    return result;
}

QStringList VariantArrayToStringArray(const QVariantList& values)
{
    QStringList out;
    out.reserve(values.size());
    for (const QVariant& v : values)
        out << platform::variantToText(v);
    return out;
}

} // namespace OXB_PrintKit
