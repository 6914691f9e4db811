#pragma once
#include "platform/Dictionary.h"
#include "report/design/PrintItem.h"
#include "report/designer/inspector/InspectorMenu.h"

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>

class QImage;

namespace platform {
class Graphics;
}

namespace OXB_PropertyListKit {

class OXB_PropertyListCC;

// One row of the property inspector: a caption (for value rows the name of the
// property it edits on each of its objects, case ignored), the value shown and
// written back, and the objects it edits.
class ListItem {
public:
    enum class Kind { Section, Text, Menu, Color, Checkbox, Enum, Date };

    virtual ~ListItem();
    virtual Kind kind() const = 0;

    QString Caption;
    // The inspector that shows the row; set at every paint.
    QPointer<OXB_PropertyListCC> Parent;
    QVector<OXB_PrintKit::PrintItemPtr> PropertyObjects;
    QVariant Value;

    // Draws the row's 17-pixel band with its top at y.
    virtual void Draw(platform::Graphics& g, qint64 y);
    // The pop-up triangle at the right end of the band.
    void DrawTriangle(platform::Graphics& g, qint64 y);
    // Takes an edited value: when it is a change that every edited object can
    // take, stores it, writes it into the objects (one undo step before the
    // first write) and announces it once through the inspector.
    void Update(const QVariant& v);
    // Writes Value into every object and announces the change.
    void UpdatePropertyObject();

protected:
    ListItem(const QString& caption, const QVariant& value) : Caption(caption), Value(value) {}
    void drawCaption(platform::Graphics& g, qint64 y) const;

private:
    // Whether every object that has the property can take the value; names
    // the first that cannot.
    // numberRefused, when given, tells whether the refusal was a number
    // property's that the value does not read as.
    bool acceptedByAll(const QVariant& v, QString* refusal, bool* numberRefused = nullptr) const;
};

using ListItemPtr = std::shared_ptr<ListItem>;
using RowList = QVector<ListItemPtr>;

class SectionProperty : public ListItem {
public:
    explicit SectionProperty(const QString& caption) : ListItem(caption, QVariant()) {}
    Kind kind() const override { return Kind::Section; }
    void Draw(platform::Graphics& g, qint64 y) override;
};

class TextProperty : public ListItem {
public:
    TextProperty(const QString& caption, const QVariant& value, bool readOnly)
        : ListItem(caption, value), ReadOnly(readOnly)
    {
    }
    Kind kind() const override { return Kind::Text; }
    void Draw(platform::Graphics& g, qint64 y) override;

    bool BlankAllowed = true;
    bool IsTextArea = false;
    bool ReadOnly = false;
};

class MenuProperty : public ListItem {
public:
    MenuProperty(const QString& caption, const QVariant& value, MenuPtr menu)
        : ListItem(caption, value), oMenu(std::move(menu))
    {
    }
    Kind kind() const override { return Kind::Menu; }
    void Draw(platform::Graphics& g, qint64 y) override;

    MenuPtr oMenu;
};

class ColorProperty : public ListItem {
public:
    ColorProperty(const QString& caption, const QVariant& value) : ListItem(caption, value) {}
    Kind kind() const override { return Kind::Color; }
    void Draw(platform::Graphics& g, qint64 y) override;
};

class CheckboxProperty : public ListItem {
public:
    CheckboxProperty(const QString& caption, const QVariant& value) : ListItem(caption, value) {}
    Kind kind() const override { return Kind::Checkbox; }
    void Draw(platform::Graphics& g, qint64 y) override;
};

class EnumProperty : public ListItem {
public:
    EnumProperty(const QString& caption, const QVariant& value, const platform::Dictionary& items)
        : ListItem(caption, value), ItemsDict(items)
    {
    }
    Kind kind() const override { return Kind::Enum; }
    void Draw(platform::Graphics& g, qint64 y) override;

    platform::Dictionary ItemsDict;
};

// A date-format row: the name of a date format, chosen from the grid's menu.
// It has a text row's flags but is not a text row.
class DateProperty : public ListItem {
public:
    DateProperty(const QString& caption, const QVariant& value, bool readOnly)
        : ListItem(caption, value), ReadOnly(readOnly)
    {
    }
    Kind kind() const override { return Kind::Date; }
    void Draw(platform::Graphics& g, qint64 y) override;

    bool BlankAllowed = true;
    bool IsTextArea = false;
    bool ReadOnly = false;
};

// Inspector equality of two values: numbers (and texts that read as one) by
// value, colours by colour, Booleans by truth, other texts ignoring case; the
// missing value equals the empty text. caseMatters compares two texts exactly.
bool ValuesEqual(const QVariant& a, const QVariant& b, bool caseMatters = false);

// The check-box pictures and the header gradient, made once.
const QImage& ChkSmallCheckedWin();
const QImage& ChkSmallWin();
const QImage& picGradient();

} // namespace OXB_PropertyListKit
