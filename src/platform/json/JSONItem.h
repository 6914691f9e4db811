#pragma once
#include "platform/Exceptions.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace platform {

// A text that is not JSON (or nests too deeply); the message says where.
KS_DECLARE_EXCEPTION(JSONException, RuntimeException)

// A JSON object or array with reference semantics: copies share one node, and
// a nested value read out of a node is that node's own child, so changes made
// through it are changes of the parent.
//
// Values are QVariants: an invalid QVariant is null; bool; int (a whole number
// within 32 bits, as parsed) and qlonglong (any other whole number, and every
// number stored with setValue as qint64); double; QString; a nested JSONItem;
// and a platform::Dictionary, which is written out as a nested object. Object
// members keep their insertion order and match by exact name. Parsing is done
// by nlohmann's SAX reader; numbers with a fraction or exponent stay doubles.
class JSONItem {
public:
    JSONItem();                  // a new object without members
    static JSONItem newArray();  // a new array without elements
    // Throws JSONException for text that does not parse.
    static JSONItem parse(const QByteArray& utf8);
    static JSONItem parse(const QString& text) { return parse(text.toUtf8()); }

    // Replaces the contents of this node by the parsed text (an object or an
    // array). On a parse error the node is left as it was.
    void Load(const QString& text);

    bool IsArray() const;
    bool IsObject() const { return !IsArray(); }
    // Elements of an array, members of an object.
    qint64 Count() const;

    // ---- objects (these throw TypeMismatchException on an array)
    bool HasName(const QString& name) const;
    QStringList Names() const;
    QString NameAt(qint64 index) const;        // OutOfBoundsException
    QVariant MemberAt(qint64 index) const;     // the value of the member at index
    QVariant Value(const QString& name) const; // KeyNotFoundException
    QVariant Lookup(const QString& name, const QVariant& defaultValue) const;
    // Replaces the value of an existing member (which keeps its place) or
    // appends a new member.
    void setValue(const QString& name, const QVariant& value);

    // ---- arrays (these throw TypeMismatchException on an object)
    QVariant ValueAt(qint64 index) const; // OutOfBoundsException
    void Append(const QVariant& value);

    // Compact JSON text: no blanks or line breaks, "/" written as "\/",
    // numbers with a fraction written with one to 15 digits after the point.
    // A value that contains itself (through dictionaries or items) throws
    // OutOfBoundsException once the nesting passes maxDepth().
    QString ToString() const;
    QByteArray toUtf8() const;
    // With compact False: one member or element per line, two blanks of
    // indent per level, no blank after the colon, LF between lines; an empty
    // object or array stays {} or [].
    QByteArray toUtf8(bool compact) const;

    bool sameNode(const JSONItem& other) const { return d == other.d; }
    // Stands for the node while it lives (for identity look-ups).
    quintptr nodeId() const { return reinterpret_cast<quintptr>(d.get()); }

    // Parsing and writing stop at this depth of nested objects and arrays.
    static constexpr int maxDepth() { return 512; }

    // The variant type codes of the platform: 0 null, 2 32-bit integer,
    // 3 64-bit integer, 5 double, 8 text, 9 object (item or dictionary),
    // 11 Boolean.
    static int variantTypeCode(const QVariant& value);
    static bool isItem(const QVariant& value);
    static JSONItem fromVariant(const QVariant& value); // TypeMismatchException unless isItem
    QVariant toVariant() const;

    struct Node;

private:
    friend struct JSONItemAccess;
    explicit JSONItem(std::shared_ptr<Node> node) : d(std::move(node)) {}
    std::shared_ptr<Node> d;
};

// The text form of a JSON value: JSON text for items and dictionaries, the
// platform's text of other values ("true"/"false" for Booleans).
QString jsonValueText(const QVariant& value);

} // namespace platform

Q_DECLARE_METATYPE(platform::JSONItem)
