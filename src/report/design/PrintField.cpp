#include "report/design/PrintField.h"

#include "platform/Exceptions.h"

namespace OXB_PrintKit {

namespace {
const QString kBallotBox = QString(QChar(0x2610));
const QString kBallotBoxChecked = QString(QChar(0x2611));
}

#define KS_FIELD_PROPERTY(NAME, KIND, TYPE)                                                                  \
    ItemProperty                                                                                             \
    {                                                                                                        \
        #NAME, PropertyKind::KIND,                                                                           \
            [](const PrintItem& i) { return QVariant::fromValue(static_cast<const PrintField&>(i).NAME); }, \
            [](PrintItem& i, const QVariant& v) { static_cast<PrintField&>(i).NAME = v.value<TYPE>(); }      \
    }

const PropertyTable& PrintField::ClassProperties()
{
    static const PropertyTable table(PrintText::ClassProperties(),
        {
            KS_FIELD_PROPERTY(Aggregate, String, QString),
            KS_FIELD_PROPERTY(Alias, String, QString),
            KS_FIELD_PROPERTY(BarcodeFormat, Integer, qint64),
            KS_FIELD_PROPERTY(CheckFalse, String, QString),
            KS_FIELD_PROPERTY(CheckTrue, String, QString),
            KS_FIELD_PROPERTY(FieldName, String, QString),
            KS_FIELD_PROPERTY(IsImage, Boolean, bool),
            KS_FIELD_PROPERTY(SuppressDuplicates, Boolean, bool),
            ItemProperty{"Type", PropertyKind::Integer,
                [](const PrintItem& i) {
                    return QVariant::fromValue(static_cast<qint64>(static_cast<const PrintField&>(i).Type));
                },
                [](PrintItem& i, const QVariant& v) {
                    static_cast<PrintField&>(i).Type = static_cast<FieldType>(v.toLongLong());
                }},
        });
    return table;
}

#undef KS_FIELD_PROPERTY

void PrintField::setNewItemDefaults()
{
    CheckTrue = kBallotBoxChecked;
    CheckFalse = kBallotBox;
    BarcodeFormat = 8;
}

PrintField::PrintField(IDesigner* canvas, Unstyled) : PrintText(canvas, Unstyled{}) {}

PrintField::PrintField(IDesigner* canvas) : PrintText(canvas) { setNewItemDefaults(); }

PrintField::PrintField(const platform::JSONItem& record, IDesigner* canvas) : PrintText(record, canvas)
{
    FieldName = recordString(record, QStringLiteral("FieldName"), QString());
    Alias = recordString(record, QStringLiteral("Alias"), QString());
    Aggregate = recordString(record, QStringLiteral("Aggregate"), QString());
    BarcodeFormat = recordInteger(record, QStringLiteral("BarcodeFormat"), 8);
    CheckFalse = recordString(record, QStringLiteral("CheckFalse"), kBallotBox);
    CheckTrue = recordString(record, QStringLiteral("CheckTrue"), kBallotBoxChecked);
    SuppressDuplicates = recordBool(record, QStringLiteral("SuppressDuplicates"), false);
    Type = static_cast<FieldType>(recordInteger(record, QStringLiteral("FieldType"), 0));
    if (recordBool(record, QStringLiteral("IsImage"), false))
        Type = FieldType::Image;
    VerifyFieldIsAbsolute();
}

void PrintField::Clone(const PrintItem& source)
{
    PrintText::Clone(source);
    const auto* field = dynamic_cast<const PrintField*>(&source);
    if (!field)
        throw platform::TypeMismatchException(QStringLiteral("Illegal cast: the source is not a field item"));
    IsImage = field->IsImage;
    Alias = field->Alias;
    FieldName = field->FieldName;
    Aggregate = field->Aggregate;
    SuppressDuplicates = field->SuppressDuplicates;
    Type = field->Type;
    BarcodeFormat = field->BarcodeFormat;
    CheckFalse = field->CheckFalse;
    CheckTrue = field->CheckTrue;
}

PrintItemPtr PrintField::MakeClone() const
{
    std::shared_ptr<PrintField> copy(new PrintField(Designer(), Unstyled{}));
    copy->Clone(*this);
    return copy;
}

platform::JSONItem PrintField::SerializeJSON() const
{
    platform::JSONItem record = PrintText::SerializeJSON();
    record.setValue(QStringLiteral("FieldName"), FieldName);
    record.setValue(QStringLiteral("Alias"), Alias);
    record.setValue(QStringLiteral("Aggregate"), Aggregate);
    record.setValue(QStringLiteral("BarcodeFormat"), BarcodeFormat);
    record.setValue(QStringLiteral("CheckFalse"), CheckFalse);
    record.setValue(QStringLiteral("CheckTrue"), CheckTrue);
    record.setValue(QStringLiteral("SuppressDuplicates"), SuppressDuplicates);
    record.setValue(QStringLiteral("FieldType"), static_cast<qint64>(Type));
    return record;
}

void PrintField::UpdateFieldName()
{
    Data = FieldName;
    Alias = Aggregate.isEmpty() ? FieldName : Aggregate + QLatin1Char('(') + FieldName + QLatin1Char(')');
}

void PrintField::VerifyFieldIsAbsolute()
{
    if (!Alias.contains(QLatin1Char('.')))
        Alias = FieldName;
}

QString PrintField::FieldTypeLabel(FieldType type)
{
    switch (type) {
    case FieldType::Text: return QStringLiteral("Text");
    case FieldType::Number: return QStringLiteral("Number");
    case FieldType::Image: return QStringLiteral("Image");
    case FieldType::Barcode: return QStringLiteral("Barcode");
    case FieldType::Checkbox: return QStringLiteral("Checkbox");
    }
    return QString();
}

} // namespace OXB_PrintKit
