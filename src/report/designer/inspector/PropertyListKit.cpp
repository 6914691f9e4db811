#include "report/designer/inspector/PropertyListKit.h"

#include "platform/Variant.h"
#include "report/common/PreferencesModule.h"
#include "report/data/DBInfo.h"
#include "report/data/DBWrapper.h"
#include "report/data/TableViewInfo.h"
#include "report/design/BarcodeItem.h"
#include "report/design/ImageItem.h"
#include "report/design/LineItem.h"
#include "report/design/OvalItem.h"
#include "report/design/PrintBand.h"
#include "report/design/PrintConstant.h"
#include "report/design/PrintField.h"
#include "report/design/PrintText.h"
#include "report/design/RectItem.h"
#include "report/pages/BarcodeItem.h"

#include <QDir>
#include <QFontDatabase>

namespace OXB_PropertyListKit {

using namespace OXB_PrintKit;

KitState& State()
{
    static KitState s;
    return s;
}

void ResetState() { State() = KitState(); }

namespace {

QString numberText(double v) { return platform::numberToText(v); }

template <typename Row, typename... Args>
std::shared_ptr<Row> add(RowList& rows, Args&&... args)
{
    auto row = std::make_shared<Row>(std::forward<Args>(args)...);
    rows.append(row);
    return row;
}

void section(RowList& rows, const QString& caption) { add<SectionProperty>(rows, caption); }

std::shared_ptr<TextProperty> text(RowList& rows, const QString& caption, const QVariant& value, bool readOnly = false)
{
    return add<TextProperty>(rows, caption, value, readOnly);
}

void check(RowList& rows, const QString& caption, bool value) { add<CheckboxProperty>(rows, caption, value); }
void color(RowList& rows, const QString& caption, const QColor& value) { add<ColorProperty>(rows, caption, value); }

QString shortName(const QString& fullName)
{
    const qsizetype dot = fullName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? fullName : fullName.mid(dot + 1);
}

bool sameText(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// Each text builder keeps its own alignment choices for the whole run.
platform::Dictionary alignmentChoices(platform::Dictionary& kept)
{
    if (kept.isNil())
        kept = platform::Dictionary();
    kept.setValue(qint64(0), QStringLiteral("Default"));
    kept.setValue(qint64(1), QStringLiteral("Left"));
    kept.setValue(qint64(2), QStringLiteral("Center"));
    kept.setValue(qint64(3), QStringLiteral("Right"));
    kept.setValue(qint64(4), QStringLiteral("Justify"));
    return kept;
}

enum class TextBuilder { Text, Constant, Several };

RowList textRows(const OXB_PrintKit::PrintText& item, TextBuilder which)
{
    static platform::Dictionary keptText = platform::Dictionary::nil(), keptConstant = platform::Dictionary::nil(),
                                keptSeveral = platform::Dictionary::nil();
    platform::Dictionary& kept =
        which == TextBuilder::Text ? keptText : which == TextBuilder::Constant ? keptConstant : keptSeveral;
    const bool single = which == TextBuilder::Text;
    const auto* field = dynamic_cast<const OXB_PrintKit::PrintField*>(&item);
    const bool full = !field || field->Type != OXB_PrintKit::PrintField::FieldType::Checkbox;
    const bool bordered = item.Border;
    bool stamp = false;
    if (item.Data.contains(QLatin1String("//"))) {
        const auto band = std::dynamic_pointer_cast<OXB_PrintKit::PrintBand>(item.Band());
        stamp = band && band->IsHeaderFooter();
    }

    RowList rows;
    section(rows, QStringLiteral("Appearance"));
    if (single && full)
        check(rows, QStringLiteral("Border"), item.Border);
    color(rows, QStringLiteral("ForeColor"), item.ForeColor());
    color(rows, QStringLiteral("FillColor"), item.FillColor());
    check(rows, QStringLiteral("Visible"), item.Visible());
    if (single && bordered) {
        section(rows, QStringLiteral("Border"));
        const platform::Dictionary types = OXB_PrintKit::PrintText::BorderTypes();
        add<EnumProperty>(rows, QStringLiteral("BorderType"), types.Lookup(item.BorderType, qint64(0)),
                          OXB_PrintKit::PrintText::BorderTypes());
        check(rows, QStringLiteral("BorderDouble"), item.BorderDouble);
        color(rows, QStringLiteral("BorderColor"), item.BorderColor);
        text(rows, QStringLiteral("BorderWeight"), item.BorderWeight);
    }
    section(rows, QStringLiteral("Font"));
    add<MenuProperty>(rows, QStringLiteral("TextFont"), item.TextFont, State().mnuFonts);
    auto size = text(rows, QStringLiteral("TextSize"), platform::numberToText(item.TextSize));
    if (which != TextBuilder::Several)
        size->BlankAllowed = false;
    check(rows, QStringLiteral("Bold"), item.Bold);
    check(rows, QStringLiteral("Italic"), item.Italic);
    if (!single || full)
        check(rows, QStringLiteral("Underline"), item.Underline);
    if (!single || full) {
        const platform::Dictionary align = alignmentChoices(kept);
        add<EnumProperty>(rows, QStringLiteral("Alignment"), align.Lookup(item.Alignment, QStringLiteral("Default")),
                          align);
    }
    if (which != TextBuilder::Several)
        section(rows, QStringLiteral("Display Value"));
    if (single) {
        text(rows, QStringLiteral("Data"), item.Data)->IsTextArea = true;
    } else if (which == TextBuilder::Constant) {
        auto menu = std::make_shared<MenuItem>();
        State().mnuConstants = menu;
        platform::Dictionary constants = platform::Dictionary::nil();
        if (State().moDBWrapper && State().moDBWrapper->oDBInfo)
            constants = State().moDBWrapper->oDBInfo->dictConstants;
        if (constants)
            for (qint64 i = 0; i <= constants.Count() - 1; ++i)
                menu->children.push_back(MenuItem(platform::variantToText(constants.Key(i))));
        const auto& constant = static_cast<const OXB_PrintKit::PrintConstant&>(item);
        add<MenuProperty>(rows, QStringLiteral("ConstantKey"), constant.ConstantKey, menu);
    }
    if (single && stamp) {
        section(rows, QStringLiteral("Timestamp"));
        add<DateProperty>(rows, QStringLiteral("Format"), item.Format, false);
    }
    if (!single || full) {
        section(rows, QStringLiteral("Behavior"));
        check(rows, QStringLiteral("CanGrow"), item.CanGrow);
    }
    if (single && full)
        check(rows, QStringLiteral("WrapLines"), item.WrapLines);
    return rows;
}

} // namespace

MenuPtr BuildFontMenu()
{
    auto menu = std::make_shared<MenuItem>();
    for (const QString& family : QFontDatabase::families())
        menu->children.push_back(MenuItem(family));
    return menu;
}

// ---- position rows

RowList TemplateGlobals(const OXB_PrintKit::PrintItem& object)
{
    RowList rows;
    if (object.isBand())
        return rows;
    section(rows, QStringLiteral("ID"));
    text(rows, QStringLiteral("UID"), object.UID());
    QString bandType;
    if (const auto band = std::dynamic_pointer_cast<OXB_PrintKit::PrintBand>(object.Band()))
        bandType = band->BandType();
    text(rows, QStringLiteral("Band"), bandType, true);
    section(rows, QStringLiteral("Position"));
    text(rows, QStringLiteral("Left"), numberText(object.Left()))->BlankAllowed = false;
    text(rows, QStringLiteral("Top"), numberText(object.Top()))->BlankAllowed = false;
    if (const auto* line = dynamic_cast<const OXB_PrintKit::PrintLine*>(&object)) {
        text(rows, QStringLiteral("X2"), numberText(line->X2))->BlankAllowed = false;
        text(rows, QStringLiteral("Y2"), numberText(line->Y2()))->BlankAllowed = false;
    } else {
        text(rows, QStringLiteral("Width"), numberText(object.Width()))->BlankAllowed = false;
        text(rows, QStringLiteral("Height"), numberText(object.Height()))->BlankAllowed = false;
    }
    check(rows, QStringLiteral("Locked"), object.Locked());
    return rows;
}

RowList TemplateGlobalsMultiple(const OXB_PrintKit::PrintItem& representative, bool anyLine, bool anyLocked)
{
    RowList rows;
    if (representative.isBand())
        return rows;
    section(rows, QStringLiteral("Position"));
    text(rows, QStringLiteral("Left"), numberText(representative.Left()))->BlankAllowed = false;
    text(rows, QStringLiteral("Top"), numberText(representative.Top()))->BlankAllowed = false;
    if (!anyLine) {
        text(rows, QStringLiteral("Width"), QStringLiteral("-"))->BlankAllowed = false;
        text(rows, QStringLiteral("Height"), QStringLiteral("-"))->BlankAllowed = false;
    }
    check(rows, QStringLiteral("Locked"), anyLocked);
    return rows;
}

// ---- texts

RowList PrintText(const OXB_PrintKit::PrintText& item) { return textRows(item, TextBuilder::Text); }
RowList PrintConstant(const OXB_PrintKit::PrintConstant& item) { return textRows(item, TextBuilder::Constant); }
RowList PrintTextMultiple(const OXB_PrintKit::PrintText& item) { return textRows(item, TextBuilder::Several); }

// ---- fields

void BuildFieldTypesDictionary()
{
    platform::Dictionary d;
    d.setValue(qint64(0), QStringLiteral("Text"));
    d.setValue(qint64(1), QStringLiteral("Number"));
    d.setValue(qint64(2), QStringLiteral("Image"));
    d.setValue(qint64(3), QStringLiteral("Barcode"));
    d.setValue(qint64(4), QStringLiteral("Checkbox"));
    State().dictPrintFieldTypes = d;
}

MenuPtr BuildSchemaMenu()
{
    auto root = std::make_shared<MenuItem>();
    const DBWrapperPtr& source = State().moDBWrapper;
    if (!source || !source->oDBInfo)
        return root;
    for (const OXB_DatabaseKit::TableViewInfoPtr& table : source->oDBInfo->ListTablesAndViews()) {
        if (!table)
            continue;
        MenuItem entry(table->Name);
        for (const OXB_DatabaseKit::FieldInfoPtr& f : table->ListFields()) {
            if (!f)
                continue;
            MenuItem field(f->FieldName);
            field.Tag = table->Name + QLatin1Char('.') + f->FieldName;
            entry.children.push_back(std::move(field));
        }
        root->children.push_back(std::move(entry));
    }
    return root;
}

RowList PrintField(const OXB_PrintKit::PrintField& item)
{
    using FT = OXB_PrintKit::PrintField::FieldType;
    const QString dbmsType = State().moDBWrapper ? State().moDBWrapper->GetDBMSDataType(item.FieldName) : QString();
    const qint64 type = static_cast<qint64>(item.Type);
    platform::Dictionary types = State().dictPrintFieldTypes;
    if (types.isNil()) {
        BuildFieldTypesDictionary();
        types = State().dictPrintFieldTypes;
    }
    RowList rows;
    section(rows, QStringLiteral("Field Type"));
    add<EnumProperty>(rows, QStringLiteral("Type"), types.Lookup(type, qint64(0)), types);
    if (item.Type == FT::Checkbox) {
        section(rows, QStringLiteral("Checkbox"));
        text(rows, QStringLiteral("CheckTrue"), item.CheckTrue);
        text(rows, QStringLiteral("CheckFalse"), item.CheckFalse);
    }
    if (item.IsTextType() || item.Type == FT::Checkbox)
        rows += PrintText(item);
    if (item.Type == FT::Barcode) {
        section(rows, QStringLiteral("Barcode"));
        const platform::Dictionary formats = ZRP_Vorlen::BarcodeItem::Formats();
        add<EnumProperty>(rows, QStringLiteral("BarcodeFormat"), formats.Lookup(item.BarcodeFormat, qint64(8)),
                          formats);
    }
    section(rows, QStringLiteral("DataField"));
    add<MenuProperty>(rows, QStringLiteral("FieldName"), item.FieldName,
                      State().mnuSchema ? State().mnuSchema : std::make_shared<MenuItem>());
    if (!dbmsType.isEmpty())
        text(rows, QStringLiteral("DBMS_Type"), dbmsType)->ReadOnly = true;
    text(rows, QStringLiteral("Alias"), item.Alias, true);
    if (item.IsTextType()) {
        auto menu = std::make_shared<MenuItem>(OXB_DatabaseKit::BuildAggregateMenu());
        add<MenuProperty>(rows, QStringLiteral("Aggregate"), item.Aggregate, menu);
    }
    const bool dateColumn = sameText(dbmsType, "DateTime") || sameText(dbmsType, "Date") ||
                            sameText(dbmsType, "Time") || sameText(dbmsType, "TimeStamp");
    if (dateColumn)
        add<DateProperty>(rows, QStringLiteral("Format"), item.Format, false);
    else if (item.IsTextType())
        text(rows, QStringLiteral("Format"), item.Format);
    check(rows, QStringLiteral("SuppressDuplicates"), item.SuppressDuplicates);
    return rows;
}

// ---- bands

RowList PrintBand(const OXB_PrintKit::PrintBand& band)
{
    const QString type = band.BandType();
    const bool header = sameText(type, "Header"), footer = sameText(type, "Footer"), brk = sameText(type, "Break"),
               reportHeader = sameText(type, "ReportHeader"), body = sameText(type, "Body");
    RowList rows;
    section(rows, QStringLiteral("Position"));
    text(rows, QStringLiteral("Height"), numberText(band.Height()))->ReadOnly = true;
    section(rows, QStringLiteral("Appearance"));
    color(rows, QStringLiteral("FillColor"), band.FillColor());
    if (!header && !footer) {
        check(rows, QStringLiteral("Alternate"), band.Alternate);
        color(rows, QStringLiteral("AlternateColor"), band.AlternateColor);
    }
    check(rows, QStringLiteral("Visible"), band.Visible());
    if (!header)
        check(rows, QStringLiteral("BorderTop"), band.BorderTop);
    if (!footer)
        check(rows, QStringLiteral("BorderBottom"), band.BorderBottom);
    section(rows, QStringLiteral("Behavior"));
    if (brk || reportHeader)
        check(rows, QStringLiteral("PageBreak"), band.PageBreak);
    if (brk)
        check(rows, QStringLiteral("RepeatEachPage"), band.RepeatEachPage);
    text(rows, QStringLiteral("Script"), band.Script())->IsTextArea = true;
    text(rows, QStringLiteral("BandType"), type, true);
    if (brk)
        text(rows, QStringLiteral("GroupBy"), band.GroupBy())->ReadOnly = true;
    if (body)
        text(rows, QStringLiteral("Limit"), band.Limit());
    if (brk || body)
        add<MenuProperty>(rows, QStringLiteral("OrderBy"), band.OrderBy(),
                          State().mnuSchema ? State().mnuSchema : std::make_shared<MenuItem>());
    return rows;
}

// ---- shapes, pictures, barcodes

MenuPtr GetImageNames()
{
    auto root = std::make_shared<MenuItem>();
    const QString folder = PreferencesModule::AppImageDirectory();
    if (folder.isEmpty())
        return root;
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString& name : entries)
        if (name.size() >= 4 && name.right(4).compare(QLatin1String(".png"), Qt::CaseInsensitive) == 0)
            root->children.push_back(MenuItem(name.left(name.size() - 4)));
    return root;
}

RowList PrintImageMultiple(const OXB_PrintKit::PrintImage& item)
{
    RowList rows;
    section(rows, QStringLiteral("Appearance"));
    check(rows, QStringLiteral("Visible"), item.Visible());
    check(rows, QStringLiteral("RetainAspectRatio"), item.RetainAspectRatio);
    return rows;
}

RowList PrintImage(const OXB_PrintKit::PrintImage& item)
{
    RowList rows = PrintImageMultiple(item);
    section(rows, QStringLiteral("Image"));
    add<MenuProperty>(rows, QStringLiteral("Name"), item.Name, GetImageNames());
    return rows;
}

RowList PrintLine(const OXB_PrintKit::PrintLine& item)
{
    RowList rows;
    section(rows, QStringLiteral("Appearance"));
    check(rows, QStringLiteral("Visible"), item.Visible());
    color(rows, QStringLiteral("LineColor"), item.LineColor);
    text(rows, QStringLiteral("LineWidth"), item.LineWidth);
    return rows;
}

RowList PrintLineMultiple(const OXB_PrintKit::PrintLine& item)
{
    RowList rows;
    text(rows, QStringLiteral("X2"), numberText(item.X2))->BlankAllowed = false;
    text(rows, QStringLiteral("Y2"), numberText(item.Y2()))->BlankAllowed = false;
    rows += PrintLine(item);
    return rows;
}

namespace {

RowList outlined(const OXB_PrintKit::PrintOutlinedShape& item)
{
    RowList rows;
    section(rows, QStringLiteral("Appearance"));
    check(rows, QStringLiteral("Visible"), item.Visible());
    color(rows, QStringLiteral("LineColor"), item.LineColor);
    color(rows, QStringLiteral("FillColor"), item.FillColor());
    text(rows, QStringLiteral("LineWidth"), item.LineWidth);
    return rows;
}

} // namespace

RowList PrintOval(const OXB_PrintKit::PrintOval& item) { return outlined(item); }

RowList PrintRect(const OXB_PrintKit::PrintRect& item)
{
    RowList rows = outlined(item);
    text(rows, QStringLiteral("CornerWidth"), item.CornerWidth);
    text(rows, QStringLiteral("CornerHeight"), item.CornerHeight);
    return rows;
}

RowList PrintBarcodeMultiple(const OXB_PrintKit::PrintBarcode& item)
{
    RowList rows;
    section(rows, QStringLiteral("Barcode"));
    add<EnumProperty>(rows, QStringLiteral("BarcodeFormat"),
                      ZRP_Vorlen::BarcodeItem::Formats().Lookup(item.BarcodeFormat, qint64(8)),
                      ZRP_Vorlen::BarcodeItem::Formats());
    return rows;
}

RowList PrintBarcode(const OXB_PrintKit::PrintBarcode& item)
{
    RowList rows;
    section(rows, QStringLiteral("Barcode"));
    text(rows, QStringLiteral("BarcodeText"), item.BarcodeText);
    add<EnumProperty>(rows, QStringLiteral("BarcodeFormat"),
                      ZRP_Vorlen::BarcodeItem::Formats().Lookup(item.BarcodeFormat, qint64(8)),
                      ZRP_Vorlen::BarcodeItem::Formats());
    return rows;
}

// ---- dispatch

qint64 CountTypes(const QStringList& fullClassNames)
{
    qint64 count = 0;
    bool textSeen = false;
    for (const QString& name : fullClassNames) {
        if (sameText(name, "OXB_PrintKit.PrintBand"))
            continue;
        if (sameText(name, "OXB_PrintKit.PrintField") || sameText(name, "OXB_PrintKit.PrintText") ||
            sameText(name, "OXB_PrintKit.PrintConstant")) {
            if (!textSeen)
                ++count;
            textSeen = true;
        } else {
            ++count;
        }
    }
    return count;
}

std::optional<RowList> GetTemplate(const OXB_PrintKit::PrintItemList& objects, const DBWrapperPtr& source)
{
    if (!State().mnuFonts)
        State().mnuFonts = BuildFontMenu();
    if (objects.size() == 1)
        return GetTemplateSingle(objects.first(), source);
    if (objects.size() >= 2)
        return GetTemplateMultiple(objects, source);
    return std::nullopt;
}

RowList GetTemplateSingle(const OXB_PrintKit::PrintItemPtr& object, const DBWrapperPtr& source)
{
    if (State().dictPrintFieldTypes.isNil())
        BuildFieldTypesDictionary();
    if (!State().mnuFonts)
        State().mnuFonts = BuildFontMenu();
    State().moDBWrapper = source;
    State().mnuSchema = BuildSchemaMenu();
    if (!object)
        return {};
    RowList rows = TemplateGlobals(*object);
    PrintItem* o = object.get();
    if (auto* b = dynamic_cast<OXB_PrintKit::PrintBand*>(o))
        rows += PrintBand(*b);
    else if (auto* c = dynamic_cast<OXB_PrintKit::PrintConstant*>(o))
        rows += PrintConstant(*c);
    else if (auto* f = dynamic_cast<OXB_PrintKit::PrintField*>(o))
        rows += PrintField(*f);
    else if (auto* i = dynamic_cast<OXB_PrintKit::PrintImage*>(o))
        rows += PrintImage(*i);
    else if (auto* l = dynamic_cast<OXB_PrintKit::PrintLine*>(o))
        rows += PrintLine(*l);
    else if (auto* ov = dynamic_cast<OXB_PrintKit::PrintOval*>(o))
        rows += PrintOval(*ov);
    else if (auto* r = dynamic_cast<OXB_PrintKit::PrintRect*>(o))
        rows += PrintRect(*r);
    else if (auto* t = dynamic_cast<OXB_PrintKit::PrintText*>(o))
        rows += PrintText(*t);
    else if (auto* bc = dynamic_cast<OXB_PrintKit::PrintBarcode*>(o))
        rows += PrintBarcode(*bc);
    for (const ListItemPtr& row : rows)
        row->PropertyObjects.append(object);
    return rows;
}

RowList GetTemplateMultiple(const OXB_PrintKit::PrintItemList& objects, const DBWrapperPtr&)
{
    QStringList classes;
    bool anyLine = false, anyLocked = false;
    PrintItemPtr representative;
    for (const PrintItemPtr& o : objects) {
        if (!o)
            continue;
        const QString name = o->ClassName();
        bool seen = false;
        for (const QString& c : classes)
            seen = seen || c == name;
        if (!seen)
            classes << name;
        if (sameText(name, "OXB_PrintKit.PrintLine"))
            anyLine = true;
        if (o->Locked())
            anyLocked = true;
        if (!sameText(name, "OXB_PrintKit.PrintBand"))
            representative = o;
    }
    if (!representative)
        return {};
    if (!State().mnuFonts)
        State().mnuFonts = BuildFontMenu();
    RowList rows = TemplateGlobalsMultiple(*representative, anyLine, anyLocked);
    if (CountTypes(classes) == 1) {
        QString kind;
        for (const QString& c : classes)
            if (!sameText(c, "OXB_PrintKit.PrintBand")) {
                kind = shortName(c);
                break;
            }
        PrintItem* o = representative.get();
        if (sameText(kind, "PrintBarcode"))
            rows += PrintBarcodeMultiple(static_cast<OXB_PrintKit::PrintBarcode&>(*o));
        else if (sameText(kind, "PrintConstant") || sameText(kind, "PrintField") || sameText(kind, "PrintText"))
            rows += PrintTextMultiple(static_cast<OXB_PrintKit::PrintText&>(*o));
        else if (sameText(kind, "PrintImage"))
            rows += PrintImageMultiple(static_cast<OXB_PrintKit::PrintImage&>(*o));
        else if (sameText(kind, "PrintLine"))
            rows += PrintLineMultiple(static_cast<OXB_PrintKit::PrintLine&>(*o));
        else if (sameText(kind, "PrintOval"))
            rows += PrintOval(static_cast<OXB_PrintKit::PrintOval&>(*o));
        else if (sameText(kind, "PrintRect"))
            rows += PrintRect(static_cast<OXB_PrintKit::PrintRect&>(*o));
    }
    for (const ListItemPtr& row : rows)
        for (const PrintItemPtr& o : objects)
            row->PropertyObjects.append(o);
    return rows;
}

} // namespace OXB_PropertyListKit
