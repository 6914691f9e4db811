#include "report/render/CSVRenderer.h"

#include "platform/Exceptions.h"
#include "report/pages/GroupItem.h"
#include "report/pages/Page.h"
#include "report/pages/TextItem.h"

using namespace ZRP_Vorlen;

std::optional<QString> CSVRenderer::DefaultGroupKind(const GroupItem& group)
{
    const QVariant kind = group.Lookup(QStringLiteral("GroupType"), QVariant());
    if (!kind.isValid())
        return std::nullopt;
    return kind.toString();
}

CSVRenderer::CSVRenderer(const QString& file, GroupKindFunction groupKind)
    : f(file)
    , m_groupKind(groupKind ? std::move(groupKind) : GroupKindFunction(DefaultGroupKind))
{
}

void CSVRenderer::BeginDocument(const Document&, const View&)
{
    oCSVDocument = std::make_unique<ZRP_CSVDocument>();
    oCSVDocument->setHasHeaderRow(false);
}

void CSVRenderer::BeginGroup(const GroupItem& group, const View&)
{
    if (const std::optional<QString> kind = m_groupKind(group))
        sCurrentGroupType = *kind;
    iCurrentColumn = 0;
    ++iCurrentRow;
}

void CSVRenderer::EndGroup(const GroupItem&, const View&)
{
    sCurrentGroupType.clear();
}

void CSVRenderer::PlainText(const TextItem& item, const View&)
{
    for (const char* skipped : {"Header", "Footer", "ReportHeader", "ReportFooter"}) {
        if (sCurrentGroupType.compare(QLatin1String(skipped), Qt::CaseInsensitive) == 0)
            return;
    }
    if (!oCSVDocument)
        throw platform::NilObjectException();
    oCSVDocument->setCell(iCurrentRow, iCurrentColumn, item.Text());
    ++iCurrentColumn;
}

void CSVRenderer::EndDocument(const Document&, const View&)
{
    if (!oCSVDocument)
        throw platform::NilObjectException();
    if (!oCSVDocument->ExportFile(f, true))
        throw platform::IOException(
            QStringLiteral("Cannot write the CSV file \"%1\": %2").arg(f, oCSVDocument->ExportError()));
}
