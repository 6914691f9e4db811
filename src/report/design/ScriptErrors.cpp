#include "report/design/ScriptErrors.h"

#include "report/texts/ReportTexts.h"

namespace OXB_PrintKit {

QString ErrorCodeToString(qint64 code)
{
    return reporttexts::CompilerErrorText(code);
}

QString ErrorCodeToString(qint64 code, const platform::Dictionary& errorInfo)
{
    const QString& text = reporttexts::CompilerErrorText(code);
    if (!text.contains(QLatin1Char('%')))
        return text;
    const QString one = QStringLiteral("1");
    const QString two = QStringLiteral("2");
    const bool has1 = errorInfo.HasKey(one);
    const bool has2 = errorInfo.HasKey(two);
    if (has1 && has2)
        return reporttexts::Fill(text, errorInfo.Value(one).toString(), errorInfo.Value(two).toString());
    if (has1)
        return reporttexts::Fill(text, errorInfo.Value(one).toString());
    if (has2) {
        QString out = text;
        const qsizetype at = out.indexOf(QLatin1String("%2"));
        if (at >= 0)
            out.replace(at, 2, errorInfo.Value(two).toString());
        return out;
    }
    return text;
}

} // namespace OXB_PrintKit
