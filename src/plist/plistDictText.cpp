// Reading and writing the element lines of a node.
#include "plist/plistDict.h"
#include "plist/plistHooks.h"
#include "plist/plistLineReader.h"
#include "platform/Exceptions.h"

namespace {

bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

const QString kDict = QStringLiteral("dict");
const QString kArray = QStringLiteral("array");
const QString kData = QStringLiteral("data");

// Whether "<" + name + ">" ... "</" + name + ">" reads back as an element of
// that name. The reader takes whatever stands before the first ">" as the
// name, so it also hands on names that no element could carry back: one that
// ends in "/" (read again as a self-closing element of a shorter name), one
// with "<", "/", spaces or control characters, an empty one, and "key", which
// is read as a key line.
bool writableElementName(const QString& name)
{
    if (name.isEmpty() || same(name, QStringLiteral("key")))
        return false;
    for (const QChar c : name) {
        if (!c.isLetterOrNumber() && c != u'-' && c != u'_' && c != u'.' && c != u':')
            return false;
    }
    return true;
}

// Whether a data text comes back as it is from the line of its own that the
// writer gives it: the reader drops the characters below 32 that begin a line
// and joins the lines of a data element without separators.
bool writableDataText(const QString& text)
{
    if (!text.isEmpty() && text.front().unicode() < 32)
        return false;
    return !text.contains(u'\r') && !text.contains(u'\n');
}

} // namespace

// ---------------------------------------------------------------------------
// Reading
//
// A line-oriented reader of the layout the writer produces: one element per
// line, indented with TABs. It is deliberately no XML parser: malformed text
// gives a partial or misshapen tree, never an error.

void plistDict::Load(plistLineReader* reader, const QString& nodeName, bool array, plistDict* parentNode,
                     plist* owner, bool read)
{
    loadAt(reader, nodeName, array, parentNode, owner, read, parentNode ? parentNode->depth() + 1 : 0);
}

void plistDict::loadAt(plistLineReader* reader, const QString& nodeName, bool array, plistDict* parentNode,
                       plist* owner, bool read, int level)
{
    values = platform::Dictionary();
    types = platform::Dictionary();
    name = nodeName;
    parent = parentNode;
    rootClass = owner;
    isArray = array;
    indexOf = -1;
    if (!read)
        return;
    if (!reader)
        throw platform::NilObjectException(QStringLiteral("The stream is Nil."));
    loadEntries(*reader, level);
}

void plistDict::loadEntries(plistLineReader& reader, int level)
{
    const QString closing = isArray ? QStringLiteral("</array>") : QStringLiteral("</dict>");
    static const QString selfClosingDict = QStringLiteral("<dict/>");

    QString key;       // the current key
    QString type;      // the current type
    QString tag;       // the tag of the element that opened a value
    QString pending;   // the text of a value that spans lines
    QString field;     // the field being handled
    bool valueOpen = false;
    bool selfClosing = false;

    while (!reader.atEnd() && !same(field, closing) && !same(field, selfClosingDict)) {
        if (isArray && !valueOpen) {
            ++indexOf;
            key = QString::number(indexOf);
        }
        QString line = StripAll(reader.readLine());
        if (line.isEmpty())
            continue;
        // Cut the line between its elements, but keep an element whose closing
        // tag directly follows its opening tag in one piece.
        line.replace(QStringLiteral("><"), QStringLiteral(">\r<"));
        line.replace(QStringLiteral(">\r</"), QStringLiteral("></"));
        const QStringList fields = line.split(u'\r');

        for (const QString& f : fields) {
            field = f;

            if (f.startsWith(QStringLiteral("<key>"), Qt::CaseInsensitive)) {
                QString rest = f.mid(5);
                if (rest.endsWith(QStringLiteral("</key>"), Qt::CaseInsensitive))
                    rest.chop(6);
                key = rest;
                field = rest;
                continue;
            }
            if (same(f, closing))
                continue;

            if (valueOpen && !same(f, QStringLiteral("</") + tag + u'>')) {
                // A further line of a value that spans lines.
                const QString closeTag = QStringLiteral("</") + tag + u'>';
                const qsizetype at = f.indexOf(closeTag, 0, Qt::CaseInsensitive);
                const bool closed = at >= 0;
                const QString piece = closed ? f.left(at) : f;
                if (closed)
                    field = piece;
                pending += CodeToBrackets(piece);
                if (!closed && !same(tag, kData))
                    pending += u'\r';
                if (closed) {
                    values.setValue(key, CodeToBrackets(pending));
                    valueOpen = false;
                }
                continue;
            }

            // An element.
            const qsizetype gt = f.indexOf(u'>');
            if (gt < 0)
                continue;
            QString t = f.left(gt);
            if (t.startsWith(u'<'))
                t.remove(0, 1);
            tag = t;

            if (same(t, QStringLiteral("false/")) || same(t, QStringLiteral("true/"))) {
                const bool value = same(t, QStringLiteral("true/"));
                types.setValue(key, QStringLiteral("boolean"));
                values.setValue(key, value ? QStringLiteral("true") : QStringLiteral("false"));
                type = QStringLiteral("boolean");
            } else if (same(t, u'/' + type) || same(t, QStringLiteral("/key"))) {
                // The closing tag of an open value, on a line of its own.
                valueOpen = false;
                values.setValue(key, CodeToBrackets(pending));
                pending.clear();
            } else {
                if (t.endsWith(u'/')) {
                    t.chop(1);
                    selfClosing = true;
                } else {
                    selfClosing = false;
                }
                type = t;
                types.setValue(key, type);
                if (!same(type, kDict) && !same(type, kArray)) {
                    field = f.mid(gt + 1);
                    const qsizetype end = field.indexOf(QStringLiteral("</") + type, 0, Qt::CaseInsensitive);
                    if (end >= 0) {
                        pending = field.left(end);
                        values.setValue(key, CodeToBrackets(pending));
                    } else {
                        valueOpen = true;
                        if (field.contains(u'>'))
                            pending.clear();
                        else
                            pending = CodeToBrackets(field) + (same(type, kData) ? QString() : QStringLiteral("\r"));
                    }
                }
            }

            const bool dict = same(type, kDict);
            if (dict || same(type, kArray)) {
                plistDict* node = newChild(key, !dict);
                bool readChild = !selfClosing;
                if (readChild && level + 1 >= kMaxLoadDepth) {
                    readChild = false;
                    if (reader.firstDepthWarning())
                        plistLog(QStringLiteral("Property list nested deeper than %1 levels; the deeper "
                                                "containers are read as empty.")
                                     .arg(kMaxLoadDepth));
                }
                node->loadAt(&reader, key, !dict, this, rootClass, readChild, level + 1);
                if (dict && selfClosing)
                    field.clear();
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Writing

void plistDict::writeEntries(const std::function<void(const QString&)>& emitLine, qint64 depth, bool annotate)
{
    const QString indent(depth > 0 ? static_cast<qsizetype>(depth) : 0, u'\t');
    const auto keys = types.Keys();
    const auto typeNames = types.Values();
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QString key = keys[i].toString();
        const QString type = typeNames[i].toString();
        const bool dict = same(type, kDict);
        const bool array = same(type, kArray);
        QString text;
        if (!dict && !array) {
            // A leaf without a value fails as the value table fails for a
            // missing key: an empty element in its place would read back as
            // another entry, or as none.
            text = BracketsToCode(values.Value(key).toString());
            if (!annotate && same(type, kData) && !writableDataText(text))
                throw platform::UnsupportedFormatException(QStringLiteral("The data entry ") + key
                                                           + QStringLiteral(" begins with a control character or holds a line break, "
                                                                            "which its data line cannot carry."));
            if (!annotate && !same(type, kData) && !same(type, QStringLiteral("boolean"))
                && !writableElementName(type))
                throw platform::UnsupportedFormatException(QStringLiteral("The entry ") + key + QStringLiteral(" has the type ")
                                                           + type + QStringLiteral(", which cannot be written as an element name."));
        }

        if (!isArray) {
            emitLine(indent + QStringLiteral("<key>") + key + QStringLiteral("</key>"));
            if (annotate)
                emitLine(indent + (searched.HasKey(key) ? QStringLiteral("<search/>") : QStringLiteral("<nosearch/>")));
        }

        if (same(type, kData)) {
            emitLine(indent + QStringLiteral("<data>"));
            emitLine(indent + text);
            emitLine(indent + QStringLiteral("</data>"));
        } else if (dict || array) {
            // Each container as what it is: a key read twice, first for a
            // dict and then for an array, holds one of each.
            const QList<plistDict*> named = childrenNamed(key);
            // In an array every element is one position: two containers that
            // the reader keyed alike (two on one line) cannot be written back
            // as one element.
            if (!annotate && isArray && named.size() > 1)
                throw platform::UnsupportedFormatException(QStringLiteral("The array element ") + key
                                                           + QStringLiteral(" holds %1 containers.").arg(named.size()));
            for (plistDict* c : named) {
                const QString element = c->isArray ? kArray : kDict;
                if (c->count() > 0) {
                    emitLine(indent + u'<' + element + u'>');
                    c->writeEntries(emitLine, depth + 1, annotate);
                    emitLine(indent + QStringLiteral("</") + element + u'>');
                } else {
                    emitLine(indent + u'<' + element + QStringLiteral("/>"));
                }
            }
        } else if (same(type, QStringLiteral("boolean"))) {
            emitLine(indent + (same(text, QStringLiteral("true")) ? QStringLiteral("<true/>") : QStringLiteral("<false/>")));
        } else {
            emitLine(indent + u'<' + type + u'>' + text + QStringLiteral("</") + type + u'>');
        }
    }
}

void plistDict::Write(QTextStream& stream, qint64 depth)
{
    writeEntries([&stream](const QString& line) { stream << line << '\n'; }, depth, false);
}

QString plistDict::DumpText(qint64 depth)
{
    QString listing;
    writeEntries(
        [&listing](const QString& line) {
            listing += line;
            listing += u'\r';
        },
        depth, true);
    return listing;
}

void plistDict::Dump(qint64 depth)
{
    const QString listing = DumpText(depth);
    if (!listing.isEmpty())
        setPlistClipboardText(plistClipboardText() + listing);
}
