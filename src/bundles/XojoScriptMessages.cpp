#include "bundles/XojoScriptMessages.h"

#include "platform/Exceptions.h"
#include "platform/Variant.h"

#include <QByteArray>
#include <QHash>
#include <QRegularExpression>

namespace XojoScriptMessages {

namespace {

struct Entry {
    qint64 code;
    const char* text;
};

// One text per code; 26, 119, 120, 174 to 177 and 193 have none.
constexpr Entry kMessages[] = {
    {1, "Syntax error."},
    {2, "Type mismatch error.  Expected %FirstType, but got %SecondType."},
    {3, "This method or property does not exist."},
    {4, "Can't import \"%TypeName\" because its member \"%Name\" would conflict with the \"%ExistingName\" that is "
        "already defined in this block."},
    {5, "This line is too complex. Please simplify it."},
    {6, "Too many arguments for this method."},
    {7, "Not enough arguments for this method."},
    {8, "This method cannot be called as a statement; its value must be used."},
    {9, "No version of this method accepts these arguments."},
    {10, "Type mismatch error. A %FirstType parameter can't have a %SecondType default value."},
    {11, "This item does not exist."},
    {12, "This operator is not defined for these operand types."},
    {13, "A condition must be a Boolean expression."},
    {14, "A number was expected here."},
    {15, "This value cannot be assigned to."},
    {16, "This item cannot be called or indexed."},
    {17, "Arrays cannot be compared directly."},
    {18, "Only one-dimensional arrays are supported."},
    {19, "An array declared with a size cannot also have an initial value."},
    {20, "An array index must be an integer."},
    {21, "A ByRef argument must be a variable."},
    {22, "Redefined identifier. This name is already defined by %Path."},
    {23, "This declaration is not allowed here."},
    {24, "More than one method matches this call; the call is ambiguous."},
    {25, "A method cannot be declared inside another method."},
    {27, "This class cannot be its own parent."},
    {28, "An interface cannot be instantiated."},
    {29, "This class is missing the %MethodName method from the interface %InterfaceName."},
    {30, "Only a class can implement an interface."},
    {31, "The value returned by this function must be used."},
    {32, "A Sub cannot be used as a value."},
    {33, "A property cannot be called like a method."},
    {34, "A Sub cannot return a value."},
    {35, "Only an exception object can be raised."},
    {36, "Return type (%FirstType) does not match interface method's return type (%SecondType)."},
    {37, "Return type (%FirstType) does not match overridden method's return type (%SecondType)."},
    {38, "This method cannot be overridden."},
    {39, "An event can only be raised from inside its own class."},
    {40, "An event with this name has already been declared."},
    {41, "This event handler does not match the event's declaration."},
    {42, "A shared property cannot be accessed through an instance here."},
    {43, "This constant refers to itself."},
    {44, "A constant cannot be changed."},
    {45, "Only Boolean constants can be used with #if."},
    {46, "Only Boolean constants can be used with #if."},
    {47, "The Next variable (%TrailingVariable) does not match the loop's counter variable (%LoopVariable)."},
    {48, "#if has no matching #endif."},
    {49, "#else or #endif has no matching #if."},
    {50, "This compiler directive is not recognised."},
    {51, "A module cannot be instantiated."},
    {52, "Modules cannot be nested inside classes."},
    {53, "The loop's step value must be a number."},
    {54, "The bounds of a For loop must be numbers."},
    {55, "A For Each loop needs an array to walk."},
    {56, "The loop variable of a For Each loop must match the array's element type."},
    {57, "A Select Case statement needs a value to test."},
    {58, "This Case value does not match the type being tested."},
    {59, "Case Else must be the last case of a Select Case statement."},
    {60, "The range of this Case is empty."},
    {61, "An Exception block needs a variable of an exception type."},
    {62, "%Identifier is reserved and can't be used as a variable or property name."},
    {63, "This type is not known."},
    {64, "A structure cannot contain itself."},
    {65, "An enumeration value must be an integer constant."},
    {66, "Only classes can be created with New."},
    {67, "This method does not return a value."},
    {68, "End quote missing."},
    {69, "This number is too large."},
    {70, "An exception has no member with this name."},
    {71, "A colour literal must have six or eight hexadecimal digits."},
    {72, "An If statement needs a condition."},
    {73, "A Function must return a value."},
    {74, "Parameter options %FirstOption and %SecondOption are incompatible."},
    {75, "Parameter option %Option was already specified."},
    {76, "A ByRef parameter cannot have a default value."},
    {77, "A ParamArray parameter must be the last parameter."},
    {78, "An Optional parameter cannot be followed by a required one."},
    {79, "An Extends parameter must be the first parameter."},
    {80, "An Assigns parameter must be the last parameter."},
    {81, "A method with an Assigns parameter must be called with an assignment."},
    {82, "This Declare statement is not supported."},
    {83, "A delegate cannot be created from this method."},
    {84, "The signatures of the delegate and the method do not match."},
    {85, "AddressOf needs the name of a method."},
    {86, "Then is missing after the condition of this If statement."},
    {87, "Type \"%TypeName\" has no member named \"%Name\"."},
    {88, "A constant needs a constant value."},
    {89, "A constant cannot have this type."},
    {90, "No Case can follow Case Else."},
    {91, "\"%AccessorType\" is not a legal property accessor type."},
    {92, "This %1 accessor must end with \"End %1\", not \"End %2\"."},
    {93, "A method with this name and these parameter types already exists."},
    {94, "This block was never closed."},
    {95, "This If statement is missing its End If."},
    {96, "This Select Case statement is missing its End Select."},
    {97, "This For loop is missing its Next."},
    {98, "This While loop is missing its Wend."},
    {99, "This Try statement is missing its End Try."},
    {100, "This Do loop is missing its Loop."},
    {101, "Too few parentheses."},
    {102, "Too many parentheses."},
    {103, "Continue can only be used inside a loop."},
    {104, "There is no %BlockType block to %Reason here."},
    {105, "Shared methods cannot access instance properties."},
    {106, "Shared methods cannot access instance properties."},
    {107, "Me and Self can only be used inside a class."},
    {108, "Super can only be used inside a subclass."},
    {109, "A computed property needs a Get or a Set block."},
    {110, "A property cannot have two Get blocks or two Set blocks."},
    {111, "Structures cannot contain %FieldType fields."},
    {112, "A structure field needs a fixed size."},
    {113, "A string field of a structure needs a length."},
    {114, "This attribute is not recognised."},
    {115, "A constant cannot be assigned to."},
    {116, "A Goto statement cannot jump into a block."},
    {117, "A label cannot be declared twice in one method."},
    {118, "This keyword cannot be used here."},
    {121, "An integer value was expected here."},
    {122, "A string value was expected here."},
    {123, "A Boolean value was expected here."},
    {124, "A variable name was expected here."},
    {125, "Only one variable can be declared with an initial value."},
    {126, "This variable is never used."},
    {127, "This local variable hides a property of the same name."},
    {128, "A variable cannot be declared inside a single-line If statement."},
    {129, "The type of this expression cannot be determined."},
    {130, "Nil cannot be used here."},
    {131, "An array cannot be used here."},
    {132, "A class name cannot be used as a value."},
    {133, "A module name cannot be used as a value."},
    {134, "An object cannot be converted to this type."},
    {135, "A value type cannot be compared with Nil."},
    {136, "This conversion loses information; convert explicitly."},
    {137, "Arrays of this type are not supported."},
    {138, "The array's bounds must be integers."},
    {139, "ReDim can only be used on an array."},
    {140, "ReDim cannot change the number of dimensions of an array."},
    {141, "This array has a fixed size and cannot be resized."},
    {142, "This property cannot be read; it has no Get block."},
    {143, "This property cannot be written; it has no Set block."},
    {144, "A shared method cannot be overridden."},
    {145, "A constructor cannot return a value."},
    {146, "A destructor cannot have parameters."},
    {147, "ElseIf needs a condition."},
    {148, "Else If must be written on a line of its own."},
    {149, "A single-line If statement cannot contain a block."},
    {150, "%Message"},
    {151, "This statement can never be reached."},
    {152, "The script is too large to compile."},
    {153, "The script nests its blocks too deeply."},
    {154, "An expression nests too deeply."},
    {155, "This name is too long."},
    {156, "This character is not allowed in a script."},
    {157, "A For loop needs a counter variable."},
    {158, "An expression was expected here."},
    {159, "An operator was expected here."},
    {160, "Is can only compare objects."},
    {161, "Only objects can be used with %Keyword."},
    {162, "%TypeName does not have an event named %EventName."},
    {163, "This event has already been handled."},
    {164, "An event handler cannot be called directly."},
    {165, "An interface method cannot have a body."},
    {166, "An interface cannot declare properties."},
    {167, "A class can implement an interface only once."},
    {168, "Goto target not found (%Label)."},
    {169, "A label must stand at the start of a line."},
    {170, "A label name must be an identifier."},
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
        h.reserve(int(std::size(kMessages)));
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
