#include "report/designer/inspector/RowFitting.h"

#include "platform/Variant.h"
#include "platform/graphics/Graphics.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QVariant>
#include <cmath>

namespace OXB_PropertyListKit {

QString FormatDigits(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    const double r = std::round(value); // halves away from zero
    if (r == 0.0)
        return QStringLiteral("0");
    return QString::number(r, 'f', 0);
}

bool ReadsAsNumber(const QVariant& value)
{
    if (platform::isNumericVariant(value))
        return true;
    if (value.typeId() != QMetaType::QString)
        return false;
    const QString t = value.toString().trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    QLocale::c().toDouble(t, &ok);
    return ok;
}

namespace {

struct Key {
    QString text;
    int width;
    bool number;
    QString family;
    double size;
    bool bold, italic;
    bool operator==(const Key& o) const
    {
        return width == o.width && number == o.number && size == o.size && bold == o.bold && italic == o.italic &&
               family == o.family && text == o.text;
    }
};

size_t qHash(const Key& k, size_t seed = 0)
{
    return ::qHash(k.text, seed) ^ ::qHash(k.width) ^ ::qHash(k.family) ^ (k.bold ? 0x9e37u : 0u) ^
           (k.number ? 0x51u : 0u);
}

QHash<Key, FittedValue>& cache()
{
    static QHash<Key, FittedValue> c;
    return c;
}

// Never ends a prefix between the two halves of a surrogate pair.
qsizetype whole(const QString& s, qsizetype n)
{
    if (n > 0 && n < s.size() && s.at(n - 1).isHighSurrogate() && s.at(n).isLowSurrogate())
        return n - 1;
    return n;
}

// The largest n in [0, len] for which fits(n) holds, fits being true up to some
// point and false after it. Probes grow from short prefixes, so a long value
// that fits only a few characters measures only short texts.
template <typename Fits>
qsizetype largestFitting(qsizetype len, Fits fits)
{
    // Probes double from a short prefix, so a long value of which only a few
    // characters fit is never measured whole.
    qsizetype lo = 0, hi = len; // fits(lo) holds; fits(hi) does not, unless hi is len
    for (qsizetype probe = 16;; probe *= 2) {
        if (probe >= len) {
            if (fits(len))
                return len;
            break;
        }
        if (!fits(probe)) {
            hi = probe;
            break;
        }
        lo = probe;
    }
    while (hi - lo > 1) {
        const qsizetype mid = lo + (hi - lo) / 2;
        if (fits(mid))
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

FittedValue fitText(platform::Graphics& g, const QString& text, int valueWidth)
{
    FittedValue out;
    const double line = g.TextHeight();
    auto fits = [&](qsizetype n) {
        return std::trunc(g.TextHeight(text.left(n), valueWidth)) <= line;
    };
    // A line break never fits on one line: nothing beyond the first can stay.
    qsizetype len = text.size();
    const qsizetype br = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    qsizetype n;
    if (br >= 0) {
        out.cut = true;
        n = largestFitting(br, fits);
    } else {
        n = largestFitting(len, fits);
    }
    n = whole(text, n);
    if (n < len)
        out.cut = true;
    out.text = text.left(n);
    return out;
}

FittedValue fitNumber(platform::Graphics& g, const QString& digits, int valueWidth)
{
    FittedValue out;
    out.text = digits;
    if (g.StringWidth(digits) > valueWidth) {
        out.cut = true;
        const double limit = valueWidth - 14;
        // The shortest leading part at least limit wide: characters are
        // appended while the part is narrower.
        if (limit > 0) {
            const qsizetype narrow = largestFitting(digits.size(), [&](qsizetype n) {
                return g.StringWidth(digits.left(n)) < limit;
            });
            out.cutNumber = digits.left(std::min<qsizetype>(digits.size(), narrow + 1));
        }
    }
    return out;
}

} // namespace

FittedValue FitValue(platform::Graphics& g, const QVariant& value, int valueWidth)
{
    if (value.isNull() && value.typeId() != QMetaType::QString)
        return {};
    const bool number = ReadsAsNumber(value);
    const QString text = number ? FormatDigits(platform::variantToDouble(
                                      value.typeId() == QMetaType::QString
                                          ? QVariant(QLocale::c().toDouble(value.toString().trimmed()))
                                          : value))
                                : platform::variantToText(value);
    const platform::TextStyle& st = g.textStyle();
    Key key{text, valueWidth, number, st.family, st.size, st.bold, st.italic};
    auto& c = cache();
    auto it = c.constFind(key);
    if (it != c.constEnd())
        return *it;
    FittedValue out = number ? fitNumber(g, text, valueWidth) : fitText(g, text, valueWidth);
    if (c.size() > 512)
        c.clear();
    c.insert(key, out);
    return out;
}

void ClearFitCache() { cache().clear(); }

} // namespace OXB_PropertyListKit
