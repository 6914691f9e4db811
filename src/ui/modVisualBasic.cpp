#include "ui/modVisualBasic.h"

#include "platform/Exceptions.h"
#include "platform/Prompter.h"
#include "platform/Variant.h"
#include "ui/Fonts.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace modVisualBasic {

std::shared_ptr<QImage> g_TempPic;

void CreateScratchPicture()
{
    // Only measured against (its resolution counts, not its size), so one
    // pixel does what a 4 MB picture would.
    g_TempPic = std::make_shared<QImage>(1, 1, QImage::Format_ARGB32_Premultiplied);
    g_TempPic->fill(Qt::transparent);
}

namespace {
bool isNumberText(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    return re.match(text).hasMatch();
}
} // namespace

qint64 Int(const QVariant& value)
{
    const QString text = platform::variantToText(value).trimmed();
    if (!isNumberText(text))
        throw platform::RuntimeException(QStringLiteral("Type Mismatch"), 13);
    double d = 0;
    if (platform::isNumericVariant(value)) {
        d = value.toDouble();
    } else {
        bool ok = false;
        d = text.toDouble(&ok);
        if (!ok)
            d = platform::textToNumber(text);
    }
    // Range check before converting: outside Int32 (and NaN) is the smallest value.
    constexpr double lo = -2147483649.0;
    constexpr double hi = 2147483648.0;
    if (!(d > lo && d < hi))
        return std::numeric_limits<qint32>::min();
    return static_cast<qint64>(static_cast<qint32>(std::trunc(d)));
}

qint64 TextHeight(const QString& text, qint64 width, const QString& fontName, qint64 fontSize)
{
    if (!g_TempPic || g_TempPic->isNull()) {
        platform::prompter().ErrorBox(QStringLiteral(
            "modVisualBasic.TextHeight: the scratch picture g_TempPic has not been set. Create it at start-up and release it at quit."), platform::MessageDialogSpec::Icon::Stop);
        return -1;
    }
    if (text.trimmed().isEmpty())
        return 0;
    if (fontName.trimmed().isEmpty() || fontSize < 1 || fontSize > 100)
        return -1;
    try {
        QPainter painter(g_TempPic.get());
        painter.setFont(ui::MakeFont(fontName, static_cast<double>(fontSize)));
        const QFontMetricsF fm(painter.font(), g_TempPic.get());
        const double w = static_cast<double>(qMax<qint64>(1, width));
        const QRectF r = fm.boundingRect(QRectF(0, 0, w, 1e9), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
        return static_cast<qint64>(r.height());
    } catch (...) {
        return -1;
    }
}

bool DoesFontExist(const QString& fontName)
{
    if (fontName.trimmed().isEmpty())
        return false;
    const QStringList families = QFontDatabase::families();
    for (const QString& f : families)
        if (f.compare(fontName, Qt::CaseSensitive) == 0)
            return true;
    return false;
}

} // namespace modVisualBasic
