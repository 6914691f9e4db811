#include "reports/ProjectFileTypes.h"

#include <QStringList>
#include <memory>

namespace ProjectFileTypes {

namespace {
std::unique_ptr<FileType>& reportType()
{
    static std::unique_ptr<FileType> type;
    return type;
}
} // namespace

QString FileType::Filter() const
{
    QStringList patterns;
    for (const QString& ext : Extensions.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString e = ext.trimmed();
        if (!e.isEmpty())
            patterns << QLatin1Char('*') + (e.startsWith(QLatin1Char('.')) ? e : QLatin1Char('.') + e);
    }
    return Name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

void _Initialize()
{
    if (reportType())
        return;
    auto type = std::make_unique<FileType>();
    type->Name = QStringLiteral("VorlenDesigner");
    type->Extensions = QStringLiteral(".vorlen_report");
    type->MacType = QStringLiteral("YYYY");
    type->MacCreator = QStringLiteral("XXXX");
    type->MimeType = QString();
    type->Imported = true;
    type->ConformsTo = QString();
    reportType() = std::move(type);
}

const FileType* VorlenDesigner() { return reportType().get(); }

} // namespace ProjectFileTypes
