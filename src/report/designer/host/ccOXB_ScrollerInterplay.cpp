// Tree and canvas together: adding from the tree by double-click and drag,
// the selection carried both ways, deleting from the tree, and the band rows
// kept in step with the canvas.
#include "report/designer/host/ccOXB_Scroller.h"

#include "platform/graphics/Graphics.h"
#include "report/data/TableViewInfo.h"
#include "report/texts/TextConstants.h"
#include "ui/ProjectPictures.h"

#include <QSet>
#include <cmath>

namespace OXB_PrintKit {

namespace {

bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

const QString& kNewItem()
{
    static const QString text = QStringLiteral("NewItem");
    return text;
}

const QString& kItem()
{
    static const QString text = QStringLiteral("Item");
    return text;
}

// Restores a flag however the scope ends.
struct FlagScope {
    explicit FlagScope(bool& flag) : flag(flag) { flag = true; }
    ~FlagScope() { flag = false; }
    bool& flag;
};

} // namespace

// ---- adding

void ccOXB_Scroller::lbSchema_DoubleClick()
{
    const SchemaRow* row = m_schema->Row(m_schema->ListIndex());
    if (!row || row->IsFolder())
        return;
    if (same(row->CellTag, kNewItem())) {
        const QString kind = row->RowTag.text();
        if (same(kind, mStrings::New_Text()))
            m_designer->AddText();
        else if (same(kind, mStrings::New_Line()))
            m_designer->AddLine();
        else if (same(kind, mStrings::New_Image()))
            m_designer->AddPicture();
        else if (same(kind, mStrings::New_Rect()))
            m_designer->AddRect();
        else if (same(kind, mStrings::New_Oval()))
            m_designer->AddOval();
        else if (same(kind, mDesignerStrings::New_Barcode()))
            m_designer->AddBarcode();
        return;
    }
    if (const OXB_DatabaseKit::FieldInfoPtr field = row->RowTag.field())
        m_designer->AddField(field->GetFullName());
}

bool ccOXB_Scroller::lbSchema_DragRow(SchemaDragItem& drag, int rowIndex)
{
    const SchemaRow* row = m_schema->Row(rowIndex);
    if (!row || row->IsFolder())
        return false;
    // Item rows stand for what is already on the report; the canvas takes
    // none of them as a drop, so they are not dragged at all.
    if (row->RowTag.item())
        return false;

    if (const OXB_DatabaseKit::FieldInfoPtr field = row->RowTag.field()) {
        drag.Text = field->GetFullName();
    } else {
        const QString text = row->RowTag.text();
        if (text.contains(QLatin1String(": "))) {
            drag.Text = text;
        } else {
            struct Kind {
                const QString& text;
                PicturePtr (*picture)();
            };
            const Kind kinds[] = {
                {mStrings::New_Text(), &picText},   {mStrings::New_Image(), &picImage},
                {mStrings::New_Rect(), &picRect},   {mStrings::New_Oval(), &picOval},
                {mStrings::New_Line(), &picLine},   {mDesignerStrings::New_Barcode(), &picBarcode},
            };
            const Kind* match = nullptr;
            for (const Kind& k : kinds)
                if (same(text, k.text)) {
                    match = &k;
                    break;
                }
            if (!match)
                return true;
            if (const PicturePtr picture = match->picture())
                drag.DragPicture = picture->image();
            drag.Text = text;
        }
    }

    // The shared measuring surface exists once the canvas has opened; before
    // that a surface of our own measures the same way.
    QImage ownPicture;
    std::unique_ptr<platform::Graphics> ownGraphics;
    platform::Graphics* scratch = ScratchGraphics();
    if (!scratch) {
        ownPicture = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        ownGraphics = std::make_unique<platform::Graphics>(ownPicture);
        scratch = ownGraphics.get();
    }
    scratch->setTextFont(QStringLiteral("Arial"));
    scratch->setTextSize(12);

    if (!drag.DragPicture.isNull()) {
        drag.DropLeft += iDragXOffSet + m_schema->x();
        return true;
    }
    const double height = scratch->TextHeight();
    const double width = scratch->StringWidth(drag.Text);
    QImage picture(std::max(1, static_cast<int>(std::trunc(width + 12))), std::max(1, static_cast<int>(std::trunc(height))),
                   QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        platform::Graphics g(picture);
        g.DrawString(drag.Text, 0, 12);
    }
    drag.DragPicture = picture;
    return true;
}

// ---- selection

void ccOXB_Scroller::lbSchema_Change()
{
    if (mbUpdatingSelection || m_schema->ListIndex() < 0)
        return;
    PrintItemList items;
    for (const SchemaRow* row : m_schema->Rows()) {
        if (!row->isSelected())
            continue;
        if (same(row->CellTag, mStrings::Bands())) {
            if (const BandPtr band = row->RowTag.band()) {
                items.clear();
                items.append(band);
            }
        } else if (same(row->CellTag, kItem())) {
            if (const PrintItemPtr item = row->RowTag.item())
                items.append(item);
        }
    }
    m_designer->SelectItems(items);
    m_designer->update();
}

void ccOXB_Scroller::SelectObjectsInSchema(const PrintItemList& items)
{
    FlagScope guard(mbUpdatingSelection);
    QVector<const PrintItem*> bands;
    QSet<QString> uids;
    for (const PrintItemPtr& item : items) {
        if (!item)
            continue;
        if (item->isBand())
            bands.append(item.get());
        else
            uids.insert(item->UID().toCaseFolded());
    }
    for (SchemaRow* row : m_schema->Rows()) {
        bool select = false;
        if (same(row->CellTag, kItem())) {
            const PrintItemPtr item = row->RowTag.item();
            select = item && uids.contains(item->UID().toCaseFolded());
        } else if (same(row->CellTag, mStrings::Bands())) {
            const BandPtr band = row->RowTag.band();
            select = band && bands.contains(band.get());
        } else {
            continue;
        }
        if (row->isSelected() != select)
            row->setSelected(select);
    }
}

// ---- deleting

bool ccOXB_Scroller::lbSchema_KeyDown(int qtKey, const QString&)
{
    const int current = m_schema->ListIndex();
    if (current < 0)
        return true;
    if (qtKey != Qt::Key_Backspace && qtKey != Qt::Key_Delete)
        return true;
    const SchemaRow* row = m_schema->Row(current);
    if (!row || !same(row->CellTag, kItem()))
        return false;
    const PrintItemPtr item = row->RowTag.item();
    if (!item)
        return false;
    m_designer->SelectItems({item});
    m_designer->DeleteSelection();
    return true;
}

// ---- band rows in step with the canvas

void ccOXB_Scroller::UpdateBandObjects(const BandPtr& band)
{
    const QVector<SchemaRow*> rows = m_schema->Rows();
    qsizetype start = 0;
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (same(rows[i]->CellTag, mStrings::Report())) {
            if (!rows[i]->isExpanded())
                return;
            start = i;
            break;
        }
    for (qsizetype i = start; i < rows.size(); ++i) {
        SchemaRow* row = rows[i];
        if (!same(row->CellTag, mStrings::Bands()) || row->RowTag.band() != band)
            continue;
        if (!row->isExpanded())
            return;
        row->setExpanded(false);
        row->setExpanded(true);
        return;
    }
}

void ccOXB_Scroller::RefreshDesignerObjects()
{
    QVector<int> selected;
    const QVector<SchemaRow*> rows = m_schema->Rows();
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i]->isSelected())
            selected.append(i);
    const BandList bands = m_designer->aroBands;
    for (const BandPtr& band : bands)
        UpdateBandObjects(band);
    const QVector<SchemaRow*> now = m_schema->Rows();
    for (int i : selected)
        if (i < now.size())
            now[i]->setSelected(true);
}

} // namespace OXB_PrintKit
