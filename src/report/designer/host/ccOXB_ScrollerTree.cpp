// The schema and object tree: its top level, the filling of a folder when it
// is expanded and the bold captions of the top-level folders.
#include "report/designer/host/ccOXB_Scroller.h"

#include "platform/Variant.h"
#include "platform/graphics/Graphics.h"
#include "report/data/DBWrapper.h"
#include "report/design/PrintText.h"
#include "report/texts/TextConstants.h"
#include "ui/ProjectPictures.h"

namespace OXB_PrintKit {

namespace {

bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The text of an item row: its name and what kind of item it is.
QString itemRowText(const PrintItem& item)
{
    const QString uid = item.UID();
    switch (item.Class()) {
    case ItemClass::Field:
        return uid + QStringLiteral(" {Field: ") + static_cast<const PrintText&>(item).Data + QLatin1Char('}');
    case ItemClass::Text:
    case ItemClass::Constant:
        return uid + QStringLiteral(" {") + static_cast<const PrintText&>(item).Data + QLatin1Char('}');
    case ItemClass::Image:
        return uid + QStringLiteral(" {Image}");
    case ItemClass::Oval:
        return uid + QStringLiteral(" {Oval}");
    case ItemClass::Rect:
        return uid + QStringLiteral(" {Rectangle}");
    case ItemClass::Line:
        return uid + QStringLiteral(" {Line}");
    default:
        return uid;
    }
}

} // namespace

void ccOXB_Scroller::LoadObjectList()
{
    m_schema->DeleteAllRows();
    const std::shared_ptr<OXB_DatabaseKit::DBWrapper> source = m_designer->oDBWrapper;
    if (!source)
        return;
    auto folder = [this](const QString& caption) { m_schema->AddFolder(caption)->CellTag = caption; };
    folder(mStrings::Objects());
    folder(mStrings::Constants());
    if (!source->ListTables().isEmpty())
        folder(mStrings::Tables());
    if (!source->ListViews().isEmpty())
        folder(mStrings::Views());
    folder(mStrings::Report());
}

void ccOXB_Scroller::lbSchema_ExpandRow(int row)
{
    const SchemaRow* r = m_schema->Row(row);
    if (!r)
        return;
    const QString tag = r->CellTag;
    if (same(tag, mStrings::Objects()))
        Handle_ExpandObjects();
    else if (same(tag, mStrings::Constants()))
        Handle_ExpandConstants();
    else if (same(tag, mStrings::Tables()))
        Handle_ExpandTables();
    else if (same(tag, mStrings::Views()))
        Handle_ExpandViews();
    else if (same(tag, mStrings::Report()))
        Handle_ExpandReport();
    else if (same(tag, mStrings::Bands()))
        Handle_ExpandBands(row);
    else
        Handle_ExpandToFields(row);
}

void ccOXB_Scroller::Handle_ExpandObjects()
{
    struct Kind {
        const QString& text;
        PicturePtr (*picture)();
        const QString& tag;
    };
    const Kind kinds[] = {
        {mStrings::kText(), &picText, mStrings::New_Text()},
        {mStrings::Image(), &picImage, mStrings::New_Image()},
        {mStrings::Line(), &picLine, mStrings::New_Line()},
        {mStrings::Rect(), &picRect, mStrings::New_Rect()},
        {mStrings::Oval(), &picOval, mStrings::New_Oval()},
        {mStrings::Barcode(), &picBarcode, mDesignerStrings::New_Barcode()},
    };
    for (const Kind& k : kinds) {
        SchemaRow* row = m_schema->AddRow(k.text);
        if (const PicturePtr picture = k.picture())
            row->setIcon(0, picture->icon());
        row->RowTag = SchemaRowTag(k.tag);
        row->CellTag = QStringLiteral("NewItem");
    }
}

void ccOXB_Scroller::Handle_ExpandConstants()
{
    const std::shared_ptr<OXB_DatabaseKit::DBWrapper> source = m_designer->oDBWrapper;
    if (!source)
        return;
    const platform::Dictionary constants = source->Constants();
    for (qint64 i = 0; i < constants.Count(); ++i) {
        const QString key = platform::variantToText(constants.Key(i));
        const QString value = platform::variantToText(constants.ValueAt(i));
        const QString text = key + QStringLiteral(": ") + value;
        m_schema->AddRow(text)->RowTag = SchemaRowTag(text);
    }
}

void ccOXB_Scroller::Handle_ExpandTables()
{
    const std::shared_ptr<OXB_DatabaseKit::DBWrapper> source = m_designer->oDBWrapper;
    if (!source)
        return;
    for (const OXB_DatabaseKit::TableViewInfoPtr& table : source->ListTables())
        m_schema->AddFolder(table->Name)->RowTag = SchemaRowTag(table);
}

void ccOXB_Scroller::Handle_ExpandViews()
{
    const std::shared_ptr<OXB_DatabaseKit::DBWrapper> source = m_designer->oDBWrapper;
    if (!source)
        return;
    for (const OXB_DatabaseKit::TableViewInfoPtr& view : source->ListViews())
        m_schema->AddFolder(view->Name)->RowTag = SchemaRowTag(view);
}

void ccOXB_Scroller::Handle_ExpandReport()
{
    for (const BandPtr& band : m_designer->aroBands) {
        SchemaRow* row = m_schema->AddFolder(band->BandType() + QStringLiteral(" {Band}"));
        row->CellTag = mStrings::Bands();
        row->RowTag = SchemaRowTag(band);
    }
}

void ccOXB_Scroller::Handle_ExpandBands(int row)
{
    const SchemaRow* r = m_schema->Row(row);
    const BandPtr band = r ? r->RowTag.band() : nullptr;
    if (!band)
        return;
    for (const PrintItemPtr& item : band->Items()) {
        SchemaRow* itemRow = m_schema->AddRow(itemRowText(*item));
        itemRow->CellTag = QStringLiteral("Item");
        itemRow->RowTag = SchemaRowTag(item);
    }
}

void ccOXB_Scroller::Handle_ExpandToFields(int row)
{
    const SchemaRow* r = m_schema->Row(row);
    const OXB_DatabaseKit::TableViewInfoPtr table = r ? r->RowTag.table() : nullptr;
    if (!table)
        return;
    for (const OXB_DatabaseKit::FieldInfoPtr& field : table->ListFields()) {
        SchemaRow* fieldRow = m_schema->AddRow(field->FieldName);
        fieldRow->CellTag = QStringLiteral("Field");
        fieldRow->RowTag = SchemaRowTag(field);
    }
}

bool ccOXB_Scroller::lbSchema_CellTextPaint(platform::Graphics& g, int row, int column, int x, int y)
{
    const SchemaRow* r = m_schema->Row(row);
    if (!r || r->isSelected())
        return false;
    const QString text = r->text(0);
    const bool caption = same(text, mStrings::Tables()) || same(text, mStrings::Views()) ||
                         same(text, mStrings::Objects()) || same(text, mStrings::Report()) ||
                         same(text, mStrings::Constants());
    if (!caption || !same(r->CellTag, text))
        return false;
    g.setBold(true);
    // At x 0 on the list's own baseline, where the other rows' texts sit: a fixed
    // one cuts the descenders off once the font is larger than the row.
    g.DrawString(text, 0, y);
    return true;
}

} // namespace OXB_PrintKit
