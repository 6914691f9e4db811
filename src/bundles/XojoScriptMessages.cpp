#include "bundles/XojoScriptMessages.h"

#include "platform/Exceptions.h"
#include "platform/Variant.h"
#include "report/texts/ReportTexts.h"

#include <QByteArray>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace XojoScriptMessages {

namespace {

// Codes without a text here, although the report table gives 26, 119 and 120
// one: these stay "Error <code>".
const QSet<qint64> kNoText{26, 119, 120, 174, 175, 176, 177, 193};

struct Entry {
    qint64 code;
    const char* text;
};

// The texts of our own: the program's fixed texts, and the codes that the
// report scripting's compiler-message table does not give. Every other code
// takes that table's text (see table()), so one code reads the same in both.
constexpr Entry kMessages[] = {
    {1, "Syntax error."},
    {2, "Type mismatch error.  Expected %FirstType, but got %SecondType."},
    {3, "This method or property does not exist."},
    {4, "Can't import \"%TypeName\" because its member \"%Name\" would conflict with the \"%ExistingName\" that is "
        "already defined in this block."},
    {5, "This line is too complex. Please simplify it."},
    {10, "Type mismatch error. A %FirstType parameter can't have a %SecondType default value."},
    {22, "Redefined identifier. This name is already defined by %Path."},
    {29, "This class is missing the %MethodName method from the interface %InterfaceName."},
    {36, "Return type (%FirstType) does not match interface method's return type (%SecondType)."},
    {37, "Return type (%FirstType) does not match overridden method's return type (%SecondType)."},
    {45, "Only Boolean constants can be used with #if."},
    {46, "Only Boolean constants can be used with #if."},
    {47, "The Next variable (%TrailingVariable) does not match the loop's counter variable (%LoopVariable)."},
    {62, "%Identifier is reserved and can't be used as a variable or property name."},
    {68, "End quote missing."},
    {74, "Parameter options %FirstOption and %SecondOption are incompatible."},
    {75, "Parameter option %Option was already specified."},
    {87, "Type \"%TypeName\" has no member named \"%Name\"."},
    {91, "\"%AccessorType\" is not a legal property accessor type."},
    {92, "This %1 accessor must end with \"End %1\", not \"End %2\"."},
    {101, "Too few parentheses."},
    {102, "Too many parentheses."},
    {104, "There is no %BlockType block to %Reason here."},
    {105, "Shared methods cannot access instance properties."},
    {106, "Shared methods cannot access instance properties."},
    {111, "Structures cannot contain %FieldType fields."},
    {150, "%Message"},
    {161, "Only objects can be used with %Keyword."},
    {162, "%TypeName does not have an event named %EventName."},
    {168, "Goto target not found (%Label)."},
    {171, "Duplicate label."},
    {172, "Exit and Continue need a loop or method to leave."},
    {173, "This loop kind does not match the block that is open."},
    {178, "This namespace does not exist."},
    {179, "A namespace cannot be used as a value."},
    {180, "Only Public and Private can be used here."},
    {181, "Expected a type name but found %TypeName instead."},
    {182, "A type name cannot be used as an expression."},
    {183, "Expected a type or module name here but found %Name instead."},
    {184, "Extension method %Name requires a conversion from %OriginalType to %NewType; use CType to explicitly "
          "convert first."},
    {185, "Can't find a type with this name. Did you mean %Name?"},
    {186, "Undefined operator. Type %LeftType does not define \"%Operator\" with type %RightType."},
    {187, "Undefined operator. Type %TypeName does not define \"%Operator\"."},
    {188, "Cannot import %Name from %Source because it is Global, not Public."},
    {189, "Cannot import %Name from %Source because it is Private to its container, not Public."},
    {190, "Expected a value of type %FirstType, but found a static namespace reference to %SecondType instead."},
    {191, "Cannot create an instance of %TypeName with New because it is not a class."},
    {192, "Cannot create an instance of %TypeName with New because it is not a class. Did you mean %Replacement?"},
    {194, "Too many arguments: got %ArgCount, expected only %ParamCount."},
    {195, "Too many arguments: got %ArgCount, expected no more than %ParamCount."},
    {196, "Missing argument: need a %TypeName value for parameter %Name."},
    {197, "Not enough arguments: got %ArgCount, expected %ParamCount."},
    {198, "Not enough arguments: got %ArgCount, expected at least %ParamCount."},
    {199, "This method cannot take a ParamArray and an Assigns parameter together."},
    {200, "Operator overloads must be declared in a class."},
    {201, "Parameter \"%Name\" expects %FirstType, but this is %SecondType."},
    {202, "Expected (%ParamTypes), but these arguments are (%ArgTypes)."},
    {203, "ParamArray \"%Name\" expects values of %FirstType, but this is %SecondType."},
    {204, "Instance methods need an object: call this on an instance of %Type."},
    {205, "Extension methods need a base expression: call this on a value of %Type."},
    {206, "Static reference to instance method: call this on an instance of %Type."},
    {207, "Static reference to extension method: call this on a value of %Type."},
    {208, "This method extends %FirstType, but the base expression is %SecondType."},
    {209, "Cannot convert from %OriginalType to %NewType because %Converter is protected."},
};

const QHash<qint64, QString>& table()
{
    // A function-local static is built exactly once, also when two threads
    // arrive together.
    static const QHash<qint64, QString> t = [] {
        QHash<qint64, QString> h;
        const reporttexts::TextTable& report = reporttexts::TextTable::instance();
        for (const qint64 code : report.compilerMessageCodes()) {
            if (!kNoText.contains(code))
                h.insert(code, report.compilerMessage(code));
        }
        for (const Entry& e : kMessages)
            h.insert(e.code, QString::fromUtf8(e.text));
        return h;
    }();
    return t;
}

const QRegularExpression& pattern()
{
    // Qt's regular expressions are reentrant, not thread-safe: one compiled
    // copy per thread, each call keeping its own match iterator.
    thread_local const QRegularExpression re = [] {
        QRegularExpression r(QStringLiteral("%([a-zA-Z0-9]+|%)"));
        r.optimize();
        return r;
    }();
    return re;
}

} // namespace

QString ErrorCodeToString(qint64 errorCode, const platform::Dictionary& errorInfo)
{
    const QString text = table().value(errorCode);
    if (!text.isEmpty())
        return Substitute(text, errorInfo);
    return QStringLiteral("Error ") + QString::number(errorCode);
}

QString Substitute(const QString& text, const platform::Dictionary& errorInfo)
{
    QString out;
    out.reserve(text.size());
    qsizetype pos = 0;
    QRegularExpressionMatchIterator it = pattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(pos, m.capturedStart() - pos);
        const QString name = m.captured(1);
        if (name == QLatin1String("%")) {
            out += QLatin1Char('%');
        } else {
            if (errorInfo.isNil())
                throw platform::NilObjectException();
            out += platform::variantToText(errorInfo.Lookup(name, QString()));
        }
        pos = m.capturedEnd();
    }
    out += QStringView(text).mid(pos);
    return out;
}

int MessageCount()
{
    return int(table().size());
}

} // namespace XojoScriptMessages
