#pragma once
// The grid's model: header groups and the property rows under them. Values
// are stored as text; the typed views are read from that text on each call.

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

class MarloxPropertyList;

// One choice of a pop-up or list row: Left is shown (and stored as the value
// when chosen), Right is its tag.
struct Pair {
    QVariant Left;
    QVariant Right;
};

// Row kinds (the value of PropertyListChild::Type).
namespace PropertyType {
enum : qint64 {
    Plain = 0,
    Text = 1,
    MultiLine = 2,
    Color = 3,
    File = 4,
    Folder = 5,
    Boolean = 6,
    Integer = 7,
    Popup = 8,
    Picture = 9,
    List = 10,
};
}

class PropertyListChild {
public:
    PropertyListChild(const QString& name, const QString& value, qint64 type, bool visible,
                      const QList<Pair>& items = {});
    PropertyListChild(const QString& name, const QString& value, qint64 type, bool visible, const QString& tag);

    QString Name;
    QString Value;
    qint64 Type = 0;
    QString Tag;
    QString SelListTag;
    QList<Pair> ListItems;

    bool Visible() const { return mVisible; }
    void setVisible(bool visible) { mVisible = visible; }
    const QImage& ValuePicture() const { return mValuepicture; }
    void setValuePicture(const QImage& picture) { mValuepicture = picture; }

    bool ValueBoolean() const;
    QColor ValueColor() const;
    qint64 ValueInteger() const;

private:
    bool mVisible = false;
    QImage mValuepicture;
};

using PropertyListChildPtr = std::shared_ptr<PropertyListChild>;

class PropertyListHeader {
public:
    // Makes a header and appends it at the end of the grid's Headers.
    // Throws std::invalid_argument without a grid.
    static std::shared_ptr<PropertyListHeader> Create(const QString& text, MarloxPropertyList* grid, bool visible);

    QString Text;
    QString Tag;
    bool Visible = false;
    QList<PropertyListChildPtr> Children;

    // Removes the first row whose Name and Value equal the texts (case
    // ignored); false when none does.
    bool RemoveChild(const QString& name, const QString& value);

private:
    friend class MarloxPropertyList;  // builds headers outside the grid while it reads a text
    PropertyListHeader() = default;
};

using PropertyListHeaderPtr = std::shared_ptr<PropertyListHeader>;

namespace propgrid {

// "#RRGGBB" (or RRGGBB) to an opaque colour; pairs that do not read give 0.
QColor HexToRGB(const QString& text);
// An opaque colour to "#RRGGBB", upper-case digits; alpha is ignored.
QString RGBToHex(const QColor& color);
// The grid's reading of a text as a flag: "true", "Yes", "Y", "T" (any
// case), or a leading number greater than 1.
bool CBool(const QString& text);
// The leading number of a text, 0 when it begins with none.
double LeadingNumber(const QString& text);
// Whether the whole text is a plain decimal number (optional sign, digits,
// optional fraction).
bool IsNumeric(const QString& text);
// The text form of a variant value (list items, JSON and XML values).
QString VariantText(const QVariant& value);

}  // namespace propgrid
