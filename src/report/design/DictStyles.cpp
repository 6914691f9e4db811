#include "report/design/DictStyles.h"

#include "platform/DebugLog.h"
#include "platform/Exceptions.h"
#include "platform/Prompter.h"
#include "platform/graphics/Color.h"
#include "report/common/PreferencesModule.h"
#include "report/texts/TextConstants.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

namespace OXB_PrintKit {

namespace {

const QString kDefaultStyle = QStringLiteral("DefaultStyle");

std::unique_ptr<StyleDictionary>& sheet()
{
    static std::unique_ptr<StyleDictionary> s;
    return s;
}

bool onMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

QString alignText(qint64 alignment, const QString& fallback)
{
    switch (alignment) {
    case 0:
    case 1: return QStringLiteral("Left");
    case 2: return QStringLiteral("Center");
    case 3: return QStringLiteral("Right");
    case 4: return QStringLiteral("Justify");
    default: return fallback;
    }
}

PrintStylePtr textStyleFrom(const ItemLook& look)
{
    auto style = PrintStyle::Create();
    style->Type = QStringLiteral("Text");
    style->TextFont = look.textFont;
    style->TextSize = look.textSize;
    style->TextColor = look.foreColor;
    style->Bold = look.bold;
    style->Italic = look.italic;
    style->Underline = look.underline;
    style->FillColor = look.fillColor;
    style->TextAlign = alignText(look.alignment, style->TextAlign);
    return style;
}

PrintStylePtr shapeStyleFrom(const ItemLook& look, bool withCorners)
{
    auto style = PrintStyle::Create();
    style->Type = QStringLiteral("Shape");
    style->FillColor = look.fillColor;
    style->LineColor = look.lineColor;
    style->LineWidth = look.lineWidth;
    if (withCorners) {
        style->CornerHeight = look.cornerHeight;
        style->CornerWidth = look.cornerWidth;
    }
    return style;
}

PrintStylePtr buildShape(IStyledItem& item, const QString& prefix, bool withCorners)
{
    const StyleDictionary* dict = DictStyles();
    if (!dict)
        throw platform::NilObjectException(QStringLiteral("The style sheet has not been made"));
    auto style = shapeStyleFrom(item.StyleLook(), withCorners);
    for (qint64 n = 1;; ++n) {
        const QString name = prefix + QString::number(n);
        if (!dict->HasKey(name)) {
            style->Name = name;
            break;
        }
    }
    item.setStyleName(style->Name);
    return style;
}

// The sheet style with the look of a text item's record: the item's own
// style while it has that look, else the first in sheet order; null for none.
PrintStylePtr sheetStyleWithLook(const StyleDictionary& sheet, const QString& own, const PrintStyle& look)
{
    PrintStylePtr match = sheet.Lookup(own);
    if (match && match->CompareAllButName(look))
        return match;
    for (const PrintStylePtr& candidate : sheet.Values())
        if (candidate->CompareAllButName(look))
            return candidate;
    return nullptr;
}

void tellUser(const QString& text)
{
    if (onMainThread())
        platform::prompter().MessageBox(text);
    else
        platform::DebugLog(text);
}

} // namespace

StyleDictionary* DictStyles()
{
    return sheet().get();
}

StyleDictionary& EnsureDictStyles()
{
    auto& s = sheet();
    if (!s)
        s = std::make_unique<StyleDictionary>();
    return *s;
}

void ResetDictStyles()
{
    sheet().reset();
}

QString StylesFilePath()
{
    const QString folder = PreferencesModule::AppDataDirectory();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("Styles"));
}

void StylesLoad()
{
    StyleDictionary& dict = EnsureDictStyles();
    const QString path = StylesFilePath();
    if (path.isEmpty())
        throw platform::IOException(QStringLiteral("The report data folder is missing"));

    const QFileInfo info(path);
    if (!info.exists() || info.isDir()) {
        auto seed = PrintStyle::Create();
        seed->Name = kDefaultStyle;
        seed->TextFont = QStringLiteral("Arial");
        seed->TextSize = 10;
        dict.setValue(kDefaultStyle, seed);
        return;
    }

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::IOException(QStringLiteral("Cannot read the style sheet ") + path + QStringLiteral(": ")
                                    + file.errorString());
    QByteArray data = file.readAll();
    file.close();
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    if (data.trimmed().isEmpty())
        return;

    platform::JSONItem array;
    try {
        array = platform::JSONItem::parse(data);
    } catch (const platform::JSONException& e) {
        throw platform::JSONException(QStringLiteral("The style sheet ") + path + QStringLiteral(" is not JSON: ")
                                      + e.Message());
    }
    if (!array.IsArray())
        throw platform::TypeMismatchException(QStringLiteral("The style sheet ") + path
                                              + QStringLiteral(" does not hold an array of styles"));
    for (qint64 i = 0; i < array.Count(); ++i) {
        const QVariant element = array.ValueAt(i);
        if (!platform::JSONItem::isItem(element) || !platform::JSONItem::fromVariant(element).IsObject())
            throw platform::TypeMismatchException(QStringLiteral("The style sheet ") + path + QStringLiteral(": element ")
                                                  + QString::number(i) + QStringLiteral(" is not a style object"));
        auto style = std::make_shared<PrintStyle>(platform::JSONItem::fromVariant(element));
        dict.addIfAbsent(style->Name, style);
    }
}

PrintStylePtr DefaultStyle()
{
    auto style = PrintStyle::Create();
    style->Name = kDefaultStyle;
    style->Type = QStringLiteral("Text");
    style->TextFont = QStringLiteral("Verdana");
    style->TextSize = 11;
    return style;
}

PrintStylePtr CurrentDefaultStyle()
{
    if (const StyleDictionary* dict = DictStyles()) {
        if (PrintStylePtr style = dict->Lookup(kDefaultStyle))
            return style;
    }
    return DefaultStyle();
}

QString DerivedTextName(const PrintStyle& style, bool blackAsWord)
{
    QString name = style.TextFont + QLatin1Char('_') + QString::number(style.TextSize) + QLatin1Char('_')
                 + style.TextAlign;
    if (style.Bold)
        name += QLatin1String("_Bold");
    if (style.Italic)
        name += QLatin1String("_Italic");
    if (style.Underline)
        name += QLatin1String("_Underline");
    const quint32 text = platform::colorToValue(style.TextColor);
    if (blackAsWord && text == 0)
        name += QLatin1String("_Black");
    else
        name += QLatin1Char('_') + platform::colorToText(style.TextColor);
    const quint32 fill = platform::colorToValue(style.FillColor);
    if (fill != 0x00FFFFFFu && fill != 0xFFFFFFFFu)
        name += QLatin1Char('_') + platform::colorToText(style.FillColor);
    return name;
}

PrintStylePtr BuildStyleText(IStyledItem& item)
{
    auto style = textStyleFrom(item.StyleLook());
    style->Name = DerivedTextName(*style, true);
    item.setStyleName(style->Name);
    return style;
}

PrintStylePtr BuildStyleRect(IStyledItem& item)
{
    return buildShape(item, QStringLiteral("ShapeStyle_Rect_"), true);
}

PrintStylePtr BuildStyleOval(IStyledItem& item)
{
    return buildShape(item, QStringLiteral("ShapeStyle_Oval_"), false);
}

void BuildStyles(const StyledBandList& bands, bool force)
{
    if (force)
        ResetDictStyles();
    StyleDictionary& dict = EnsureDictStyles();
    for (const StyledBandPtr& band : bands) {
        if (!band)
            throw platform::NilObjectException(QStringLiteral("BuildStyles: a band is missing"));
        for (const StyledItemPtr& item : band->StyledItems()) {
            if (!item)
                continue;
            const StyleItemKind kind = item->StyleLook().kind;
            if (kind == StyleItemKind::Other || dict.HasKey(item->StyleName()))
                continue;
            PrintStylePtr style;
            if (kind == StyleItemKind::Text)
                style = BuildStyleText(*item);
            else if (kind == StyleItemKind::Rect)
                style = BuildStyleRect(*item);
            else
                style = BuildStyleOval(*item);
            dict.addIfAbsent(style->Name, style);
        }
    }
}

void ExtractScriptStyles(const QString& script, StyleDictionary& styles)
{
    // Calls as the script editor's command menu writes them: the name in
    // double quotes directly after a comma, closed by a parenthesis.
    static const QRegularExpression pattern(QStringLiteral("(?Umi-s)SC_SetStyle\\(.*,\"(.*)\"\\)"));
    // The sheet belongs to the main thread: elsewhere it is only read, and
    // never made.
    static const StyleDictionary none;
    const StyleDictionary* sheetNow = onMainThread() ? &EnsureDictStyles() : DictStyles();
    const StyleDictionary& dict = sheetNow ? *sheetNow : none;
    auto it = pattern.globalMatch(script);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const QString name = match.captured(1);
        if (const PrintStylePtr style = dict.Lookup(name)) {
            styles.addIfAbsent(style->Name, style);
        } else {
            tellUser(mStrings::You_have_a_script_refere() + QLatin1Char(' ') + name + QLatin1Char(' ')
                     + mStrings::which_does_not_exist());
        }
    }
}

StyleDictionary ExtractReportStyles(const StyledBandList& bands)
{
    StyleDictionary& global = EnsureDictStyles();
    StyleDictionary result;
    const PrintStylePtr defaultStyle = CurrentDefaultStyle();
    result.addIfAbsent(defaultStyle->Name, defaultStyle);

    qint64 shapeNumber = 0;
    auto nextShapeName = [&]() {
        for (;; ++shapeNumber) {
            const QString name = QStringLiteral("ShapeStyle_") + QString::number(shapeNumber);
            if (!result.HasKey(name) && !global.HasKey(name))
                return name;
        }
    };

    for (const StyledBandPtr& band : bands) {
        if (!band)
            throw platform::NilObjectException(QStringLiteral("ExtractReportStyles: a band is missing"));
        const QString script = band->StyleScript();
        if (!script.isEmpty())
            ExtractScriptStyles(script, result);
        for (const StyledItemPtr& item : band->StyledItems()) {
            if (!item)
                continue;
            const ItemLook look = item->StyleLook();
            PrintStylePtr style;
            switch (look.kind) {
            case StyleItemKind::Text: {
                style = textStyleFrom(look);
                // The item's own style keeps its name while the item looks
                // like it; otherwise the first style with its look names it.
                const PrintStylePtr match = sheetStyleWithLook(global, item->StyleName(), *style);
                if (match) {
                    style->Name = match->Name;
                } else {
                    style->Name = DerivedTextName(*style, false);
                    global.setValue(style->Name, style);
                }
                item->setStyleName(style->Name);
                break;
            }
            case StyleItemKind::Rect:
            case StyleItemKind::Oval:
                style = global.Lookup(item->StyleName());
                if (!style) {
                    style = shapeStyleFrom(look, look.kind == StyleItemKind::Rect);
                    style->Name = nextShapeName();
                    item->setStyleName(style->Name);
                }
                break;
            case StyleItemKind::Other:
                break;
            }
            // Lines, pictures and barcodes bring no style (and no unnamed entry).
            if (style)
                result.addIfAbsent(style->Name, style);
        }
    }
    return result;
}

void NameTextStylesByLook(const StyledBandList& bands)
{
    StyleDictionary& sheet = EnsureDictStyles();
    for (const StyledBandPtr& band : bands) {
        if (!band)
            continue;
        for (const StyledItemPtr& item : band->StyledItems()) {
            if (!item)
                continue;
            const ItemLook look = item->StyleLook();
            if (look.kind != StyleItemKind::Text)
                continue;
            const PrintStylePtr style = textStyleFrom(look);
            if (const PrintStylePtr match = sheetStyleWithLook(sheet, item->StyleName(), *style)) {
                item->setStyleName(match->Name);
                continue;
            }
            const QString derived = DerivedTextName(*style, true);
            style->Name = derived;
            if (sheet.HasKey(derived)) {
                for (qint64 n = 2; sheet.HasKey(style->Name); ++n)
                    style->Name = derived + QLatin1Char('_') + QString::number(n);
                sheet.setValue(style->Name, style);
            }
            item->setStyleName(style->Name);
        }
    }
}

void AddReportStyles(const platform::JSONItem& stylesArray)
{
    StyleDictionary& dict = EnsureDictStyles();
    const StyleDictionary report = StyleDictionary::FromJSON(stylesArray, false);
    for (const PrintStylePtr& style : report.Values())
        dict.addIfAbsent(style->Name, style);
    if (!dict.HasKey(kDefaultStyle))
        dict.setValue(kDefaultStyle, DefaultStyle());
}

} // namespace OXB_PrintKit
