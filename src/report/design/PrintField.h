#pragma once
#include "report/design/PrintText.h"

namespace OXB_PrintKit {

// The database field item: a text item that stands for one column of the
// report's query. At design time it shows its Data (the column's name).
class PrintField : public PrintText {
public:
    enum class FieldType : qint64 { Text = 0, Number = 1, Image = 2, Barcode = 3, Checkbox = 4 };

    // A new field item styled by "DefaultStyle", barcode format 8 and the two
    // ballot-box check texts.
    explicit PrintField(IDesigner* canvas);
    PrintField(const platform::JSONItem& record, IDesigner* canvas);

    QString ClassName() const override { return QStringLiteral("OXB_PrintKit.PrintField"); }
    ItemClass Class() const override { return ItemClass::Field; }

    QString Aggregate;          // "sum", "avg", "min", "max", "count" or empty
    QString Alias;              // table.field, or aggregate(table.field)
    qint64 BarcodeFormat = 0;   // symbology number; new items and records: 8
    QString CheckFalse;
    QString CheckTrue;
    QString FieldName;          // table.field
    bool IsImage = false;       // deprecated: use Type
    bool SuppressDuplicates = false;
    FieldType Type = FieldType::Text;

    static const PropertyTable& ClassProperties();
    const PropertyTable& Properties() const override { return ClassProperties(); }

    // Throws TypeMismatchException for a source that is not a field item
    // (after the text item's part of the copy).
    void Clone(const PrintItem& source) override;
    platform::JSONItem SerializeJSON() const override;
    PrintItemPtr MakeClone() const override;

    bool IsTextType() const { return Type == FieldType::Text || Type == FieldType::Number; }
    // Data becomes FieldName; Alias FieldName, or Aggregate(FieldName).
    void UpdateFieldName();
    // An Alias without a point becomes FieldName.
    void VerifyFieldIsAbsolute();

    // The labels of the field types, by value.
    static QString FieldTypeLabel(FieldType type);

private:
    PrintField(IDesigner* canvas, Unstyled);
    void setNewItemDefaults();
};

using PrintFieldPtr = std::shared_ptr<PrintField>;

} // namespace OXB_PrintKit
