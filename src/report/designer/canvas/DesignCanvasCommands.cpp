// The canvas's editing commands: adding items, labels and page links,
// aligning, styles, deleting, the clipboard, duplicating, distributing,
// drawing order, band fitting, the band editor, text metrics and the query.
#include "report/designer/canvas/DesignCanvas.h"

#include "platform/Prompter.h"
#include "platform/graphics/Graphics.h"
#include "platform/json/JSONItem.h"
#include "report/data/DBInfo.h"
#include "report/data/DBWrapper.h"
#include "report/design/BarcodeItem.h"
#include "report/design/DictStyles.h"
#include "report/design/ImageItem.h"
#include "report/design/ItemFactory.h"
#include "report/design/LineItem.h"
#include "report/design/OvalItem.h"
#include "report/design/PrintConstant.h"
#include "report/design/PrintField.h"
#include "report/design/PrintText.h"
#include "report/design/RectItem.h"
#include "report/design/ReportImageStore.h"
#include "report/design/winBandEditor.h"
#include "report/designer/canvas/winDuplicateRight.h"
#include "report/texts/TextConstants.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <algorithm>
#include <cmath>

namespace OXB_PrintKit {

namespace {
qint64 trunc64(double v) { return static_cast<qint64>(std::trunc(v)); }
const QString& clipboardType()
{
    static const QString t = QStringLiteral("VorlenClipboardType");
    return t;
}
QString lineEnd() { return QStringLiteral("\n"); }
BandPtr bandOf(const PrintItemPtr& item) { return std::static_pointer_cast<PrintBand>(item->Band()); }

// Text items that are about to be copied, as a band of their own for the style
// sheet.
class CopiedTextItems : public IStyledBand {
public:
    QVector<StyledItemPtr> items;
    QVector<StyledItemPtr> StyledItems() const override { return items; }
    QString StyleScript() const override { return QString(); }
};
} // namespace

// ---- text metrics

qint64 DesignCanvas::GetStringWidth(const PrintText& item) const
{
    if (!ScratchGraphics())
        CreateScratchGraphics();
    platform::Graphics& g = *ScratchGraphics();
    g.setTextFont(item.TextFont);
    g.setTextSize(double(item.TextSize));
    g.setBold(item.Bold);
    g.setItalic(item.Italic);
    const QString text = item.Class() == ItemClass::Constant ? static_cast<const PrintConstant&>(item).ConstantKey
                                                               : item.Data;
    return trunc64(g.StringWidth(text));
}

qint64 DesignCanvas::GetTextHeight(const PrintText& item) const
{
    if (!ScratchGraphics())
        CreateScratchGraphics();
    platform::Graphics& g = *ScratchGraphics();
    g.setTextFont(item.TextFont);
    g.setTextSize(double(item.TextSize));
    return trunc64(g.TextHeight());
}

// ---- adding

BandPtr DesignCanvas::GetBandByType(const QString& type) const
{
    for (const BandPtr& band : aroBands)
        if (band->BandType().compare(type, Qt::CaseInsensitive) == 0)
            return band;
    return nullptr;
}

std::optional<DesignCanvas::AddPlace> DesignCanvas::bodyPlace() const
{
    const BandPtr body = GetBandByType(QStringLiteral("Body"));
    if (!body)
        return std::nullopt;
    return AddPlace{body, 5.0, 5.0};
}

std::optional<DesignCanvas::AddPlace> DesignCanvas::placeAt(qint64 x, qint64 y) const
{
    const qint64 i = InBandIndex(y);
    if (i < 0)
        return std::nullopt;
    const BandPtr band = aroBands[i];
    return AddPlace{band, double(trunc64(double(x) - band->Left())),
                    double(trunc64(double(y) - band->Top() - 10.0 * double(band->Index)))};
}

void DesignCanvas::addAt(const std::optional<AddPlace>& place, const QString& undoName,
                         const std::function<PrintItemPtr(const AddPlace&)>& make, const QString& uidBase,
                         bool clearSelection)
{
    // Without a band to receive it nothing is added and nothing recorded.
    if (!place)
        return;
    UndoAdd(undoName);
    PrintItemPtr item = make(*place);
    finishAdd(*place, item, uidBase, clearSelection);
}

// Adds an item made by make at the place's point.
void DesignCanvas::addPlaced(const std::optional<AddPlace>& place, const QString& undoName,
                             const std::function<PrintItemPtr()>& make, const QString& uidBase, bool clearSelection)
{
    addAt(place, undoName, [&make](const AddPlace& p) {
        PrintItemPtr item = make();
        item->setLeft(p.left);
        item->setTop(p.top);
        return item;
    }, uidBase, clearSelection);
}

void DesignCanvas::finishAdd(const AddPlace& place, const PrintItemPtr& item, const QString& uidBase,
                             bool clearSelection)
{
    item->setBand(place.band);
    item->setUID(GetUniqueName(item.get(), uidBase));
    if (clearSelection)
        ClearSelections();
    item->setSelected(true);
    place.band->AppendItem(item);
    FindOrphanedItems(mStrings::Item_extended_beyond_the() + lineEnd() + mStrings::It_has_been_confined_to());
    raiseSelectionChanged();
    Q_EMIT BandObjectsUpdated(place.band);
}

PrintItemPtr DesignCanvas::makeText(const QString& data)
{
    EnsureDictStyles();
    auto t = std::make_shared<PrintText>(this);
    t->Data = data;
    return t;
}

// A new text item sized to its text.
PrintItemPtr DesignCanvas::newTextItem()
{
    auto t = std::static_pointer_cast<PrintText>(makeText(QStringLiteral("New Text Item")));
    t->setWidth(double(GetStringWidth(*t) + 6));
    t->setHeight(double(GetTextHeight(*t)));
    return t;
}

void DesignCanvas::AddText(qint64 x, qint64 y)
{
    addPlaced(placeAt(x, y), mStrings::Add_Text(), [this] { return newTextItem(); }, QStringLiteral("Text"), false);
}

void DesignCanvas::AddText()
{
    addPlaced(bodyPlace(), mStrings::Add_Text(), [this] { return newTextItem(); }, QStringLiteral("Text"), true);
}

PrintItemPtr DesignCanvas::makeField(const QString& name)
{
    EnsureDictStyles();
    auto f = std::make_shared<PrintField>(this);
    f->FieldName = name;
    f->Alias = name;
    f->Data = name;
    if (oDBWrapper && oDBWrapper->oDBInfo &&
        oDBWrapper->GetDBMSDataType(name).compare(QLatin1String("BOOLEAN"), Qt::CaseInsensitive) == 0)
        f->Type = PrintField::FieldType::Checkbox;
    f->setWidth(double(GetStringWidth(*f) + 6));
    f->setHeight(double(GetTextHeight(*f)));
    return f;
}

void DesignCanvas::AddField(qint64 x, qint64 y, const QString& name)
{
    addPlaced(placeAt(x, y), mStrings::Add_Field(), [this, name] { return makeField(name); }, name, true);
}

void DesignCanvas::AddField(const QString& name)
{
    addPlaced(bodyPlace(), mStrings::Add_Field(), [this, name] { return makeField(name); }, name, true);
}

PrintItemPtr DesignCanvas::makeConstant(const QString& key)
{
    EnsureDictStyles();
    auto c = std::make_shared<PrintConstant>(this);
    c->ConstantKey = key;
    c->setWidth(double(GetStringWidth(*c) + 6));
    c->setHeight(double(GetTextHeight(*c)));
    return c;
}

void DesignCanvas::AddConstant(qint64 x, qint64 y, const QString& key)
{
    addPlaced(placeAt(x, y), mStrings::Add_Constant(), [this, key] { return makeConstant(key); }, mStrings::Constants() + key, true);
}

void DesignCanvas::AddConstant(const QString& key)
{
    addPlaced(bodyPlace(), mStrings::Add_Constant(), [this, key] { return makeConstant(key); }, mStrings::Constants() + key, true);
}

PrintItemPtr DesignCanvas::makePicture(const QString& name)
{
    auto i = std::make_shared<PrintImage>(this);
    i->Name = name;
    i->setWidth(50);
    i->setHeight(25);
    return i;
}

void DesignCanvas::AddPicture(qint64 x, qint64 y, const QString& name)
{
    addPlaced(placeAt(x, y), mStrings::Add_Picture(), [this, name] { return makePicture(name); }, QStringLiteral("Image"), true);
}

void DesignCanvas::AddPicture()
{
    addPlaced(bodyPlace(), mStrings::Add_Picture(), [this] { return makePicture(QString()); }, QStringLiteral("Image"), true);
}

PrintItemPtr DesignCanvas::makeLine(double left, double top)
{
    auto l = std::make_shared<PrintLine>(this);
    l->setLeft(left);
    l->setTop(top);
    l->X2 = left + 50;
    l->setY2(top);
    return l;
}

void DesignCanvas::AddLine(qint64 x, qint64 y)
{
    addAt(placeAt(x, y), mStrings::Add_Line(), [this](const AddPlace& p) { return makeLine(p.left, p.top); },
          QStringLiteral("Line"), false);
}

void DesignCanvas::AddLine()
{
    addAt(bodyPlace(), mStrings::Add_Line(), [this](const AddPlace& p) { return makeLine(p.left, p.top); },
          QStringLiteral("Line"), true);
}

PrintItemPtr DesignCanvas::makeShape(const QString& type)
{
    PrintItemPtr s;
    if (type == QLatin1String("rect"))
        s = std::make_shared<PrintRect>(this);
    else
        s = std::make_shared<PrintOval>(this);
    s->setWidth(16);
    s->setHeight(16);
    return s;
}

void DesignCanvas::AddRect(qint64 x, qint64 y)
{
    addPlaced(placeAt(x, y), mStrings::Add_Rect(), [this] { return makeShape(QStringLiteral("rect")); }, QStringLiteral("Rect"), false);
}

void DesignCanvas::AddRect()
{
    addPlaced(bodyPlace(), mStrings::Add_Rect(), [this] { return makeShape(QStringLiteral("rect")); }, QStringLiteral("Rect"), true);
}

void DesignCanvas::AddOval(qint64 x, qint64 y)
{
    addPlaced(placeAt(x, y), mStrings::Add_Oval(), [this] { return makeShape(QStringLiteral("oval")); }, QStringLiteral("Oval"), false);
}

void DesignCanvas::AddOval()
{
    addPlaced(bodyPlace(), mStrings::Add_Oval(), [this] { return makeShape(QStringLiteral("oval")); }, QStringLiteral("Oval"), true);
}

PrintItemPtr DesignCanvas::makeBarcode()
{
    auto b = std::make_shared<PrintBarcode>(this);
    b->BarcodeText = QStringLiteral("123456");
    b->setWidth(85);
    b->setHeight(40);
    return b;
}

void DesignCanvas::AddBarcode(qint64 x, qint64 y)
{
    addPlaced(placeAt(x, y), mDesignerStrings::Add_Barcode(), [this] { return makeBarcode(); }, QStringLiteral("Barcode"), false);
}

void DesignCanvas::AddBarcode()
{
    addPlaced(bodyPlace(), mDesignerStrings::Add_Barcode(), [this] { return makeBarcode(); }, QStringLiteral("Barcode"), true);
}

// ---- labels and page links

PrintItemPtr DesignCanvas::newLabel(const PrintField&, const QString& text, const BandPtr& band)
{
    auto label = std::static_pointer_cast<PrintText>(makeText(text));
    label->Bold = true;
    label->setBand(band);
    label->setUID(GetUniqueName(label.get(), QStringLiteral("Text")));
    return label;
}

void DesignCanvas::AddLabelsAbove()
{
    const PrintItemList selection = SelectedItems();
    // Recorded like every other command that adds items, so that undo takes
    // back exactly these labels.
    UndoAdd(mStrings::Create_Field_Labels_Abov());
    PrintItemList labels;
    for (const PrintItemPtr& item : selection) {
        if (item->Class() == ItemClass::Field) {
            const auto& field = static_cast<const PrintField&>(*item);
            const BandPtr band = bandOf(item);
            if (band) {
                auto label = std::static_pointer_cast<PrintText>(newLabel(field, field.Alias, band));
                label->setLeft(field.Left());
                label->Alignment = field.Alignment;
                label->setWidth(field.Width());
                label->setHeight(double(GetTextHeight(*label)));
                label->setTop(field.Top() - label->Height() - 4);
                band->AppendItem(label);
                labels.append(label);
            }
        }
        item->setSelected(false);
    }
    for (const PrintItemPtr& label : labels)
        ToggleItemSelection(label);
}

void DesignCanvas::AddLabelsLeft()
{
    UndoAdd(mStrings::Label_s_Left());
    for (const PrintItemPtr& item : SelectedItems()) {
        if (item->Class() != ItemClass::Field)
            continue;
        const auto& field = static_cast<const PrintField&>(*item);
        const BandPtr band = bandOf(item);
        if (!band)
            continue;
        auto label = std::static_pointer_cast<PrintText>(
            newLabel(field, field.Alias.isEmpty() ? field.FieldName : field.Alias, band));
        label->Alignment = 3;
        label->setWidth(double(GetStringWidth(*label) + 6));
        label->setHeight(double(GetTextHeight(*label)));
        label->setTop(field.Top());
        label->setLeft(std::max(0.0, field.Left() - 4 - label->Width()));
        band->AppendItem(label);
    }
}

void DesignCanvas::AddLabelsToHeader()
{
    PrintItemList labels;
    UndoAdd(mStrings::Header_Label_s());
    const BandPtr header = GetBandByType(QStringLiteral("Header"));
    for (const PrintItemPtr& item : SelectedItems()) {
        if (item->Class() == ItemClass::Field && header) {
            const auto& field = static_cast<const PrintField&>(*item);
            auto label = std::static_pointer_cast<PrintText>(newLabel(field, field.Alias, header));
            label->setLeft(field.Left());
            label->Alignment = field.Alignment;
            label->setWidth(field.Width());
            label->setHeight(double(GetTextHeight(*label)));
            label->setTop(header->Height() - label->Height());
            header->AppendItem(label);
            labels.append(label);
        }
        item->setSelected(false);
    }
    for (const PrintItemPtr& label : labels)
        ToggleItemSelection(label);
}

void DesignCanvas::AddHTMLLinks()
{
    const BandPtr header = GetBandByType(QStringLiteral("Header"));
    if (!header)
        return;
    UndoAdd(mStrings::Add_HTML_Page_Links());
    DeselectAnyBands();
    ClearSelections();
    const auto make = [&](const QString& text, double left, double top) {
        auto t = std::static_pointer_cast<PrintText>(makeText(text));
        t->setBand(header);
        t->setUID(GetUniqueName(t.get(), QStringLiteral("Text")));
        t->setLeft(left);
        t->setTop(top);
        t->setWidth(65);
        t->setSelected(true);
        header->AppendItem(t);
        return t;
    };
    const auto prev = make(QStringLiteral("LINK_Prev"), header->Width() - 140, 0);
    make(QStringLiteral("LINK_Next"), prev->Left() + prev->Width() + 10, prev->Top());
    invalidate();
}

// ---- alignment and styles

void DesignCanvas::AlignEdges(const QString& edge, const PrintItemList& items)
{
    enum { Left, Right, Top, Bottom } which;
    QString name;
    if (edge.compare(QLatin1String("left"), Qt::CaseInsensitive) == 0) {
        which = Left;
        name = mStrings::Align_Left_Edges();
    } else if (edge.compare(QLatin1String("right"), Qt::CaseInsensitive) == 0) {
        which = Right;
        name = mStrings::Align_Right_Edges();
    } else if (edge.compare(QLatin1String("top"), Qt::CaseInsensitive) == 0) {
        which = Top;
        name = mStrings::Align_Top_Edges();
    } else if (edge.compare(QLatin1String("bottom"), Qt::CaseInsensitive) == 0) {
        which = Bottom;
        name = mStrings::Align_Bottom_Edges();
    } else {
        return;
    }
    UndoAdd(name);
    // Bands keep their place in the stack; only items line up.
    PrintItemList targets;
    for (const PrintItemPtr& item : items)
        if (item && !item->isBand())
            targets.append(item);
    qint64 ref = (which == Left || which == Top) ? 100000 : 0;
    for (const PrintItemPtr& item : targets) {
        switch (which) {
        case Left: ref = std::min(ref, trunc64(item->Left())); break;
        case Right: ref = std::max(ref, trunc64(item->Right())); break;
        case Top: ref = std::min(ref, trunc64(item->Top())); break;
        case Bottom: ref = std::max(ref, trunc64(item->Bottom())); break;
        }
    }
    for (const PrintItemPtr& item : targets) {
        switch (which) {
        case Left: item->setLeft(double(ref)); break;
        case Right: item->setLeft(double(ref) - item->Width()); break;
        case Top: item->setTop(double(ref)); break;
        case Bottom: item->setTop(double(ref) - item->Height()); break;
        }
    }
}

void DesignCanvas::ApplyStyle(const PrintStylePtr& style)
{
    if (!style)
        return;
    const PrintItemList selection = SelectedItems();
    bool any = false;
    for (const PrintItemPtr& item : selection)
        any = any || item->isText() || item->isRect() || item->Class() == ItemClass::Oval;
    if (!any)
        return;
    UndoAdd(mStrings::Styles());
    for (const PrintItemPtr& item : selection) {
        if (item->isText())
            static_cast<PrintText&>(*item).ApplyStyle(style);
        else if (item->isRect())
            static_cast<PrintRect&>(*item).ApplyStyle(*style);
        else if (item->Class() == ItemClass::Oval)
            static_cast<PrintOval&>(*item).ApplyStyle(*style);
    }
    GrowTextsToALine();
}

void DesignCanvas::GrowTextsToALine()
{
    if (!ScratchGraphics())
        CreateScratchGraphics();
    platform::Graphics& g = *ScratchGraphics();
    const double scale = QualityScale();
    for (const BandPtr& band : aroBands) {
        if (!band->Visible() && !mShowInvisibleItems)
            continue;
        for (const PrintItemPtr& item : band->Items()) {
            if (!item->isText() || (!item->Visible() && !mShowInvisibleItems))
                continue;
            auto& text = static_cast<PrintText&>(*item);
            // Drawing fits a constant's key even while it is hidden, and a
            // constant without a key not at all; another hidden text is only
            // hatched and keeps its box.
            if (text.Class() == ItemClass::Constant ? static_cast<const PrintConstant&>(text).ConstantKey.isEmpty()
                                                    : !text.Visible())
                continue;
            g.setBold(text.Bold);
            g.setItalic(text.Italic);
            g.setUnderline(text.Underline);
            g.setTextFont(text.TextFont);
            g.setTextSize(double(text.TextSize) * scale);
            const double line = g.TextHeight();
            if (line > scale * text.Height())
                text.setHeight(line);
        }
    }
}

void DesignCanvas::UpdateStyles(const QStringList& names)
{
    StyleDictionary& dict = EnsureDictStyles();
    for (const BandPtr& band : aroBands)
        for (const PrintItemPtr& item : band->Items()) {
            QString name;
            if (item->isText())
                name = static_cast<PrintText&>(*item).VorlenStyle;
            else if (item->isRect() || item->Class() == ItemClass::Oval)
                name = static_cast<PrintOutlinedShape&>(*item).VorlenStyle;
            else
                continue;
            // The item takes its style's present attributes; a style that is
            // gone leaves the item with the default style.
            PrintStylePtr style = dict.Lookup(name);
            if (style && !names.isEmpty() && !names.contains(name, Qt::CaseInsensitive))
                continue;
            if (!style)
                style = dict.Lookup(QStringLiteral("DefaultStyle"));
            if (!style)
                style = DefaultStyle();
            if (item->isText())
                static_cast<PrintText&>(*item).ApplyStyle(style);
            else if (item->isRect())
                static_cast<PrintRect&>(*item).ApplyStyle(*style);
            else
                static_cast<PrintOval&>(*item).ApplyStyle(*style);
        }
    GrowTextsToALine();
}

// ---- deleting and the clipboard

void DesignCanvas::DeleteSelection()
{
    const PrintItemList selection = SelectedItems();
    if (selection.size() == 1 && selection.first()->isBand()) {
        platform::prompter().ErrorBox(mStrings::kYouCannotDeleteTheseGroups() + lineEnd() + lineEnd()
                                          + mStrings::kUseTheBandsEditor(),
                                      platform::MessageDialogSpec::Icon::Caution);
    } else {
        UndoAdd(mStrings::Delete_Items());
        for (const PrintItemPtr& item : selection) {
            if (item->isBand())
                continue;
            if (const BandPtr band = bandOf(item))
                band->RemoveItem(item);
            if (item == oHoverOverItem)
                oHoverOverItem.reset();
        }
        if (!selection.isEmpty()) {
            const PrintItemPtr last = selection.last();
            const BandPtr band = last->isBand() ? std::static_pointer_cast<PrintBand>(last) : bandOf(last);
            if (band)
                Q_EMIT BandObjectsUpdated(band);
        }
    }
    raiseSelectionChanged();
    update();
}

void DesignCanvas::CopyCutPasteFlags(bool& copy, bool& cut, bool& paste) const
{
    const PrintItemList selection = SelectedItems();
    bool copyable = !selection.isEmpty();
    qint64 firstIndex = 0;
    for (qsizetype i = 0; i < selection.size(); ++i) {
        const PrintItemPtr& item = selection[i];
        const PrintItemPtr band = item->Band();
        if (!IsItemCopyable(item) || !band) {
            copyable = false;
            break;
        }
        if (i == 0)
            firstIndex = band->BandIndex();
        else if (band->BandIndex() != firstIndex) {
            copyable = false;
            break;
        }
    }
    copy = cut = copyable;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const bool available = data && data->hasFormat(clipboardType());
    const bool bandTarget = !selection.isEmpty() && SelectionIsOnlyBand();
    paste = available && (copyable || bandTarget);
}

void DesignCanvas::CopyCutPasteState(QAction* copyItem, QAction* cutItem, QAction* pasteItem) const
{
    bool copy = false, cut = false, paste = false;
    CopyCutPasteFlags(copy, cut, paste);
    if (copyItem)
        copyItem->setEnabled(copy);
    if (cutItem)
        cutItem->setEnabled(cut);
    if (pasteItem)
        pasteItem->setEnabled(paste);
}

void DesignCanvas::HandleEditCopy()
{
    const PrintItemList selection = SelectedItems();
    if (selection.isEmpty())
        return;
    // A text item's record names its look by a style. Font, size, emphasis,
    // alignment and colours changed on the item itself are folded into a
    // named style of the sheet first, as saving the report does, so that a
    // paste into any report of this run looks the same as the original.
    auto copiedTexts = std::make_shared<CopiedTextItems>();
    for (const PrintItemPtr& item : selection)
        if (IsItemCopyable(item))
            if (auto text = std::dynamic_pointer_cast<PrintText>(item))
                copiedTexts->items.append(text);
    if (!copiedTexts->items.isEmpty())
        ExtractReportStyles(StyledBandList{copiedTexts});

    platform::JSONItem array = platform::JSONItem::newArray();
    qint64 count = 0;
    for (const PrintItemPtr& item : selection) {
        if (!IsItemCopyable(item))
            continue;
        array.Append(item->SerializeJSON().toVariant());
        ++count;
    }
    if (count == 0)
        return;
    auto* data = new QMimeData;
    data->setData(clipboardType(), array.ToString().toUtf8());
    QGuiApplication::clipboard()->setMimeData(data);
}

void DesignCanvas::HandleEditCut()
{
    HandleEditCopy();
    BandPtr remembered;
    for (const PrintItemPtr& item : SelectedItems()) {
        if (!IsItemCopyable(item))
            item->setSelected(false);
        if (const BandPtr band = bandOf(item))
            remembered = band;
    }
    DeleteSelection();
    if (remembered)
        SelectBand(remembered);
    update();
}

void DesignCanvas::HandleEditPaste()
{
    const PrintItemList selection = SelectedItems();
    if (selection.isEmpty()) {
        Beep();
        return;
    }
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(clipboardType())) {
        Beep();
        return;
    }
    platform::JSONItem parsed;
    try {
        parsed = platform::JSONItem::parse(data->data(clipboardType()));
    } catch (const std::exception&) {
        Beep();
        return;
    }
    // The whole payload is checked before anything changes: an array of item
    // records of known kinds whose picture names stay inside the image store.
    if (!parsed.IsArray()) {
        Beep();
        return;
    }
    for (qint64 i = 0; i < parsed.Count(); ++i) {
        const QVariant element = parsed.ValueAt(i);
        if (!platform::JSONItem::isItem(element)) {
            Beep();
            return;
        }
        const platform::JSONItem record = platform::JSONItem::fromVariant(element);
        if (!record.IsObject() || !ItemFactory::IsKnown(record.Lookup(QStringLiteral("type"), QString()).toString())) {
            Beep();
            return;
        }
        if (record.Lookup(QStringLiteral("type"), QString()).toString().compare(QLatin1String("image"),
                                                                                 Qt::CaseInsensitive) == 0) {
            const QString name = record.Lookup(QStringLiteral("name"), QString()).toString();
            if (!name.isEmpty() && !IsPictureName(name)) {
                Beep();
                return;
            }
        }
    }
    const PrintItemPtr first = selection.first();
    const BandPtr target = first->isBand() ? std::static_pointer_cast<PrintBand>(first) : bandOf(first);
    if (!target) {
        Beep();
        return;
    }
    // The paste is one step of its own in the history.
    const ReportUndoPtr before = UndoSetup();
    before->Action = QString(mStrings::Paste()).remove(QLatin1Char('&'));
    const PrintItemList keep = target->Items();
    try {
        DeselectAllItems();
        target->DeserializeItems(parsed.toVariant(), this, 5, true);
    } catch (const std::exception&) {
        // The band reads every record before it appends one; put the old
        // selection back and say no.
        target->Items() = keep;
        for (const PrintItemPtr& item : selection)
            item->setSelected(true);
        Beep();
        return;
    }
    UndoAdd(before);
    raiseSelectionChanged();
    update();
}

// ---- duplicating

void DesignCanvas::DuplicateItems()
{
    const PrintItemList selection = SelectedItems();
    UndoAdd(mStrings::Duplicate());
    for (const PrintItemPtr& source : selection) {
        if (!IsItemCopyable(source))
            continue;
        const BandPtr band = bandOf(source);
        if (!band)
            continue;
        PrintItemPtr copy = source->MakeClone();
        copy->setDesigner(this);
        copy->setBand(band);
        copy->setUID(GetUniqueName(copy.get(), source->UID()));
        copy->setTop(copy->Top() + 5);
        copy->setLeft(copy->Left() + 5);
        if (copy->isLine()) {
            auto& line = static_cast<PrintLine&>(*copy);
            line.X2 += 5;
            line.setY2(line.Y2() + 5);
        }
        band->AppendItem(copy);
        if (copy->isLine())
            static_cast<PrintLine&>(*copy).VorlenStyle.clear();
        else if (copy->isRect() || copy->Class() == ItemClass::Oval)
            static_cast<PrintOutlinedShape&>(*copy).VorlenStyle.clear();
        copy->setSelected(true);
        source->setSelected(false);
    }
}

void DesignCanvas::DuplicateRight(const PrintItemPtr& item)
{
    if (!item || item->Class() != ItemClass::Field)
        return;
    const BandPtr band = bandOf(item);
    if (!band)
        return;
    QStringList names;
    if (fieldPicker) {
        names = fieldPicker(oDBWrapper);
    } else {
        winDuplicateRight picker(window());
        names = picker.Setup(oDBWrapper);
    }
    if (names.isEmpty())
        return;
    UndoAdd(mStrings::Duplicate());
    ClearSelections();
    double next = double(trunc64(item->Right() + 5));
    for (const QString& name : names) {
        auto copy = std::static_pointer_cast<PrintField>(item->MakeClone());
        copy->setDesigner(this);
        copy->setBand(band);
        copy->setUID(GetUniqueName(copy.get(), name));
        copy->Alias = name;
        copy->Data = name;
        copy->FieldName = name;
        copy->setLeft(next);
        copy->setSelected(true);
        band->AppendItem(copy);
        next = double(trunc64(copy->Right() + 5));
    }
    FindOrphanedItems(mStrings::Items_extended_beyond_th() + lineEnd() + mStrings::They_have_been_confined());
    invalidate();
}

// ---- distributing, drawing order, band fitting

void DesignCanvas::DistributeHorizontally()
{
    PrintItemList items;
    for (const PrintItemPtr& item : SelectedItems())
        if (!item->isBand())
            items.append(item);
    if (items.size() < 2)
        return;
    UndoAdd(mStrings::Distribute_Horizontally());
    std::stable_sort(items.begin(), items.end(),
                     [](const PrintItemPtr& a, const PrintItemPtr& b) { return trunc64(a->Left()) < trunc64(b->Left()); });
    const qint64 n = items.size();
    const qint64 start = trunc64(items.first()->Left());
    const qint64 end = trunc64(items.last()->Left() + items.last()->Width());
    const qint64 w = trunc64(double(end - start - 3 * (n - 1)) / double(n));
    for (qint64 k = 0; k < n; ++k) {
        items[k]->setLeft(double(start + k * (w + 3)));
        items[k]->setWidth(double(w));
    }
}

void DesignCanvas::DistributeVertically()
{
    PrintItemList items;
    for (const PrintItemPtr& item : SelectedItems())
        if (!item->isBand())
            items.append(item);
    if (items.size() < 2)
        return;
    UndoAdd(mStrings::Distribute_Vertically());
    double sum = 0;
    for (const PrintItemPtr& item : items)
        sum += item->Height();
    std::stable_sort(items.begin(), items.end(),
                     [](const PrintItemPtr& a, const PrintItemPtr& b) { return trunc64(a->Top()) < trunc64(b->Top()); });
    const double top = items.first()->Top();
    const double bottom = items.last()->Top() + items.last()->Height();
    const double gap = (bottom - top - sum) / double(items.size() - 1);
    double y = top;
    for (const PrintItemPtr& item : items) {
        item->setTop(y);
        y = y + item->Height() + gap;
    }
}

void DesignCanvas::moveInList(const PrintItemPtr& item, PrintItemList& items, const QString& undoName, int where)
{
    const qsizetype index = items.indexOf(item);
    if (index < 0)
        return;
    UndoAdd(undoName);
    items.removeAt(index);
    qsizetype to = 0;
    switch (where) {
    case -1: to = index - 1; break;
    case 1: to = index + 1; break;
    case -2: to = 0; break;
    default: to = items.size(); break;
    }
    items.insert(std::clamp<qsizetype>(to, 0, items.size()), item);
}

void DesignCanvas::HandleMoveForward(const PrintItemPtr& item, PrintItemList& items)
{
    moveInList(item, items, mStrings::Move_Forward(), 1);
}

void DesignCanvas::HandleMoveBackward(const PrintItemPtr& item, PrintItemList& items)
{
    moveInList(item, items, mStrings::Move_Backward(), -1);
}

void DesignCanvas::HandleMoveToFront(const PrintItemPtr& item, PrintItemList& items)
{
    moveInList(item, items, mStrings::Move_To_Front(), 2);
}

void DesignCanvas::HandleMoveToBack(const PrintItemPtr& item, PrintItemList& items)
{
    moveInList(item, items, mStrings::Move_To_Back(), -2);
}

void DesignCanvas::MinimizeBandSize()
{
    if (!oMouseInBand)
        return;
    UndoAdd(mStrings::Minimize_Band_Size());
    double h = 0;
    for (const PrintItemPtr& item : oMouseInBand->Items())
        h = std::max(h, item->Top() + item->Height());
    oMouseInBand->setHeight(h);
    AdjustBands();
}

void DesignCanvas::ShowBandEditor()
{
    PrintBand::SortBandsByTop(aroBands);
    std::optional<BandList> result;
    if (bandEditor) {
        result = bandEditor(oDBWrapper, aroBands);
    } else {
        winBandEditor editor(window());
        editor.winParent = window();
        result = editor.Setup(oDBWrapper, aroBands);
    }
    if (!result)
        return;
    UndoAdd(mStrings::Add_Bands());
    oHoverOverItem.reset();
    oMouseInBand.reset();
    aroBands = *result;
    for (const BandPtr& band : aroBands) {
        band->setDesigner(this);
        for (const PrintItemPtr& item : band->Items())
            item->setDesigner(this);
    }
    invalidate();
}

// ---- the query

QString DesignCanvas::UpdateSQL() const
{
    if (!oDBWrapper || !oDBWrapper->oDBInfo)
        return QString();
    return oDBWrapper->oDBInfo->UpdateSQL(AsDataBands(aroBands));
}

QString DesignCanvas::EnquoteOrderBy(const QString& text)
{
    QStringList out;
    const QChar quote(34);
    for (const QString& rawTerm : text.split(QLatin1Char(','))) {
        const QStringList words = rawTerm.trimmed().split(QLatin1Char(' '));
        QString name = words.value(0).trimmed();
        name.replace(QString(quote), QString(quote) + quote);
        QString term = quote + name + quote;
        if (words.size() >= 2 && words[1].trimmed().compare(QLatin1String("Desc"), Qt::CaseInsensitive) == 0)
            term += QStringLiteral(" Desc");
        out << term;
    }
    return out.join(QStringLiteral(", "));
}

QStringList DesignCanvas::ReportFields() const
{
    QStringList out;
    for (const BandPtr& band : aroBands)
        for (const PrintItemPtr& item : band->Items())
            if (item->Class() == ItemClass::Field) {
                const QString& name = static_cast<const PrintField&>(*item).FieldName;
                if (!out.contains(name, Qt::CaseInsensitive))
                    out << name;
            }
    return out;
}

} // namespace OXB_PrintKit
