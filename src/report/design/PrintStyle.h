#pragma once
#include "platform/Dictionary.h"
#include "platform/json/JSONItem.h"
#include "report/pages/Types.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QVariant>
#include <memory>
#include <span>

namespace OXB_PrintKit {

class PrintStyle;
using PrintStylePtr = std::shared_ptr<PrintStyle>;

// One named text or shape style of the report designer. Items hold only the
// name of their style; the record itself lives in a style dictionary.
//
// The JSON form is one object with one string member per property, named as
// the property and written in the property order of Properties(): Booleans
// "True"/"False", integers in decimal, doubles in decimal with a point,
// colours in the colour text form ("&cRRGGBBTT").
class PrintStyle {
public:
    // Properties in their property order (names sorted alphabetically).
    bool Bold = false;
    double CornerHeight = 0.0;
    double CornerWidth = 0.0;
    QColor FillColor = QColor(255, 255, 255);   // opaque white
    bool Italic = false;
    QColor LineColor = QColor(0, 0, 0);         // opaque black
    double LineWidth = 1.0;
    QString Name;
    QString TextAlign = QStringLiteral("Left");  // "Left", "Center", "Right", "Justify" (and "Default")
    QColor TextColor = QColor(0, 0, 0);
    QString TextFont = QStringLiteral("Arial");
    qint64 TextSize = 12;
    QString Type;                                // "Text" or "Shape"
    bool Underline = false;

    PrintStyle() = default;
    // Each property read from the dictionary under its name (keys ignore
    // case), defaults for missing keys. Throws NilObjectException for a nil
    // dictionary.
    explicit PrintStyle(const platform::Dictionary& values);
    // Reads the JSON form. Members match by exact name; a missing, null or
    // empty member keeps the default; a member "name" (small n) that is not
    // empty decides the name over "Name".
    explicit PrintStyle(const platform::JSONItem& json);

    static PrintStylePtr Create() { return std::make_shared<PrintStyle>(); }
    PrintStylePtr Clone() const { return std::make_shared<PrintStyle>(*this); }

    // A new JSON object holding the JSON form of the style: all fourteen
    // members, empty texts included. Throws NilObjectException for null.
    static platform::JSONItem SerializeJSON(const PrintStyle& style);
    static platform::JSONItem SerializeJSON(const PrintStylePtr& style);

    // True when every property but Name agrees: numbers and colours exactly
    // (colours as whole 32-bit values, transparency included), TextAlign,
    // TextFont and Type ignoring case.
    bool CompareAllButName(const PrintStyle& other) const;
    bool CompareAllButName(const PrintStylePtr& other) const;  // NilObjectException for null

    // The style's name drawn in its text attributes on a transparent picture
    // of the name's extent, over FillColor unless that is opaque or fully
    // transparent white. A null image when the name has no extent.
    QImage Draw() const;

    // A new page-model style set with the text attributes (bold, colour, font,
    // italic, size, underline and, for a known alignment text, the alignment).
    ZRP_Vorlen::StylePtr VorlenStyleSet() const;

    // ---- properties by name
    enum class Kind { Boolean, Integer, Double, Color, String };
    struct Property {
        const char* name;
        Kind kind;
        QVariant (*get)(const PrintStyle&);
        void (*set)(PrintStyle&, const QVariant&);  // value already of the property's kind
    };
    // The fourteen properties in property order.
    static std::span<const Property> Properties();
    // The property of that name (case ignored), or null.
    static const Property* FindProperty(QStringView name);
    // Throws KeyNotFoundException for an unknown name.
    QVariant PropertyValue(const QString& name) const;
    // Converts the value to the property's kind as the JSON reader does
    // (texts in their written forms, numbers by value). A colour that does not
    // read leaves the property unchanged. Throws KeyNotFoundException for an
    // unknown name.
    void setPropertyValue(const QString& name, const QVariant& value);

    // The written text form of one property's value.
    QString PropertyText(const Property& property) const;
};

// The text forms the style records use.
QString styleDoubleText(double value);
QString styleBoolText(bool value);

} // namespace OXB_PrintKit
