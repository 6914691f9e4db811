// The grid's content as JSON text and as XML text.
#include "propgrid/MarloxPropertyList.h"

#include <QMutex>

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <nlohmann/json.hpp>

#include <cmath>

using ordered_json = nlohmann::ordered_json;

namespace {

const QString kNodeNameNullFromJson = QStringLiteral("Node name is null in FromJson procedure.");

QMutex& shownMutex()
{
    static QMutex m;
    return m;
}

MarloxPropertyList::ShownMessage& shownSlot()
{
    static MarloxPropertyList::ShownMessage show;
    return show;
}

// A message for the user: to the function the program installed, else to
// the Qt log.
void showMessage(const QString& message)
{
    MarloxPropertyList::ShownMessage show;
    {
        QMutexLocker lock(&shownMutex());
        show = shownSlot();
    }
    if (show)
        show(message);
    else
        qWarning().noquote() << message;
}

QString fromStd(const std::string& s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// The text form of a JSON member value.
QString jsonText(const ordered_json& v)
{
    if (v.is_string())
        return fromStd(v.get<std::string>());
    if (v.is_boolean())
        return v.get<bool>() ? QStringLiteral("True") : QStringLiteral("False");
    if (v.is_null())
        return QString();
    return fromStd(v.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
}

// A row's key in "settings": its name without blanks, first letter small.
QString settingKey(const QString& name)
{
    QString key = name;
    key.remove(QLatin1Char(' '));
    if (!key.isEmpty())
        key[0] = key.at(0).toLower();
    return key;
}

// Puts a blank before every capital A to Z.
QString addSpaces(const QString& text)
{
    QString out;
    out.reserve(text.size() * 2);
    for (QChar ch : text) {
        if (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z'))
            out += QLatin1Char(' ');
        out += ch;
    }
    return out;
}

// A row's name from its key: "_" to blanks, a blank before each capital,
// and the first letter made a capital.
QString rowNameFromKey(const QString& key)
{
    QString step1 = key;
    step1.replace(QLatin1Char('_'), QLatin1Char(' '));
    QString name = addSpaces(step1);
    if (!step1.isEmpty()) {
        const qsizetype at = name.indexOf(step1.at(0), 0, Qt::CaseInsensitive);
        if (at >= 0)
            name[at] = name.at(at).toUpper();
    }
    return name;
}

bool nameStartChar(char32_t c)
{
    return c == ':' || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6)
        || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D)
        || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F)
        || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF)
        || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool nameChar(char32_t c)
{
    return nameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7
        || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// The XML name rule for element names.
bool isXmlName(const QString& name)
{
    const QList<uint> code = name.toUcs4();
    if (code.isEmpty() || !nameStartChar(code.first()))
        return false;
    for (uint c : code)
        if (!nameChar(c))
            return false;
    return true;
}

QString valueText(const PropertyListChild& c, bool& write)
{
    write = true;
    switch (c.Type) {
    case PropertyType::Boolean:
        return c.ValueBoolean() ? QStringLiteral("True") : QStringLiteral("False");
    case PropertyType::Color:
        return propgrid::RGBToHex(c.ValueColor());
    case PropertyType::Integer:
        return QString::number(c.ValueInteger());
    default:
        if (c.Type >= PropertyType::Plain && c.Type <= PropertyType::List)
            return c.Value;
        write = false;
        return QString();
    }
}

}  // namespace

QString MarloxPropertyList::ListItems_ToString(const QList<Pair>& items)
{
    QStringList parts;
    parts.reserve(items.size());
    for (const Pair& p : items)
        parts << propgrid::VariantText(p.Left) + QLatin1Char('|') + propgrid::VariantText(p.Right);
    return parts.join(QLatin1Char(','));
}

QList<Pair> MarloxPropertyList::ListItemsFromString(const QString& text)
{
    // The empty text holds no item.
    QList<Pair> items;
    if (text.isEmpty())
        return items;
    for (const QString& entry : text.split(QLatin1Char(','))) {
        const QStringList parts = entry.split(QLatin1Char('|'));
        items.append(Pair{parts.value(0), parts.value(1)});
    }
    return items;
}

// ---- JSON ------------------------------------------------------------------

MarloxPropertyList::ShownMessage MarloxPropertyList::setShownMessage(ShownMessage show)
{
    QMutexLocker lock(&shownMutex());
    ShownMessage old = std::move(shownSlot());
    shownSlot() = std::move(show);
    return old;
}

QString MarloxPropertyList::ToJson() const
{
    if (Headers.isEmpty())
        return QStringLiteral("{}");
    ordered_json top = ordered_json::array();
    for (const PropertyListHeaderPtr& h : Headers) {
        if (!h)
            continue;
        ordered_json obj = ordered_json::object();
        obj["name"] = h->Text.toStdString();
        if (!h->Tag.isEmpty())
            obj["tag"] = h->Tag.toStdString();
        obj["settings"] = ordered_json::object();
        ordered_json settings = ordered_json::object();
        for (const PropertyListChildPtr& c : h->Children) {
            if (!c)
                continue;
            const QString key = settingKey(c->Name);
            if (key.isEmpty()) {
                // Shown as well: the log window comes up with a box.
                showMessage(QStringLiteral("Node name is null in ToJson procedure."));
                return QString();
            }
            if (c->Type == PropertyType::Popup || c->Type == PropertyType::List)
                obj["listItems"] = ListItems_ToString(c->ListItems).toStdString();
            bool write = false;
            const QString v = valueText(*c, write);
            if (write)
                settings[key.toStdString()] = v.toStdString();
        }
        obj["settings"] = std::move(settings);
        top.push_back(std::move(obj));
    }
    QString text = fromStd(top.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
    // Compact JSON holds "/" only inside strings, where it is written "\/".
    text.replace(QLatin1Char('/'), QStringLiteral("\\/"));
    return text;
}

bool MarloxPropertyList::buildFromJson(const QString& text, QList<PropertyListHeaderPtr>& out, QString& error) const
{
    out.clear();
    if (text.trimmed().isEmpty())
        return true;
    const ordered_json doc = ordered_json::parse(text.toStdString(), nullptr, false);
    if (doc.is_discarded()) {
        error = QStringLiteral("not JSON");
        return false;
    }
    if (doc.is_object()) {
        if (doc.empty())
            return true;
        error = QStringLiteral("the top level is an object with members");
        return false;
    }
    if (!doc.is_array()) {
        error = QStringLiteral("the top level is neither an array nor an object");
        return false;
    }
    for (const ordered_json& h : doc) {
        if (!h.is_object()) {
            error = QStringLiteral("a header is not an object");
            return false;
        }
        if (!h.contains("name") || !h.contains("settings")) {
            error = QStringLiteral("a header has no \"name\" or no \"settings\"");
            return false;
        }
        const ordered_json& settings = h["settings"];
        if (!settings.is_object() && !(settings.is_array() && settings.empty())) {
            error = QStringLiteral("a header's \"settings\" is not an object");
            return false;
        }
        PropertyListHeaderPtr header(new PropertyListHeader);
        header->Text = jsonText(h["name"]);
        header->Visible = h.contains("visible") ? propgrid::CBool(jsonText(h["visible"])) : true;
        header->Tag = h.contains("tag") ? jsonText(h["tag"]) : QString();
        const QList<Pair> items =
            h.contains("listItems") ? ListItemsFromString(jsonText(h["listItems"])) : QList<Pair>();
        if (settings.is_object()) {
            for (auto it = settings.begin(); it != settings.end(); ++it) {
                if (it.key().empty()) {
                    error = kNodeNameNullFromJson;
                    return false;
                }
                header->Children.append(std::make_shared<PropertyListChild>(
                    rowNameFromKey(fromStd(it.key())), jsonText(it.value()), PropertyType::Text, true, items));
            }
        }
        out.append(header);
    }
    return true;
}

void MarloxPropertyList::replaceHeaders(QList<PropertyListHeaderPtr> headers)
{
    Headers = std::move(headers);
    Reload();
}

void MarloxPropertyList::FromJson(const QString& text)
{
    QList<PropertyListHeaderPtr> headers;
    QString error;
    if (!buildFromJson(text, headers, error)) {
        // The whole text is checked first: a text that does not read leaves
        // the grid as it was. A member without a name is shown to the user.
        if (error == kNodeNameNullFromJson)
            showMessage(error);
        else
            qWarning().noquote() << QStringLiteral("Property grid: JSON text not loaded: %1").arg(error);
        return;
    }
    replaceHeaders(std::move(headers));
}

// ---- XML ----------------------------------------------------------------------

QString MarloxPropertyList::ToXML() const
{
    QString text;
    QXmlStreamWriter w(&text);
    w.setAutoFormatting(false);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("root"));
    const auto elementName = [](const QString& name) {
        QString n = name;
        n.replace(QLatin1Char(' '), QLatin1Char('_'));
        return n;
    };
    for (const PropertyListHeaderPtr& h : Headers) {
        if (!h)
            continue;
        const QString hn = elementName(h->Text);
        if (!isXmlName(hn)) {
            qWarning().noquote() << QStringLiteral("Property grid: \"%1\" is not a valid XML element name").arg(hn);
            return QString();
        }
        w.writeStartElement(hn);
        w.writeAttribute(QStringLiteral("Visible"), h->Visible ? QStringLiteral("True") : QStringLiteral("False"));
        if (!h->Tag.isEmpty())
            w.writeAttribute(QStringLiteral("Tag"), h->Tag);
        for (const PropertyListChildPtr& c : h->Children) {
            if (!c)
                continue;
            const QString rn = elementName(c->Name);
            if (!isXmlName(rn)) {
                qWarning().noquote() << QStringLiteral("Property grid: \"%1\" is not a valid XML element name").arg(rn);
                return QString();
            }
            w.writeStartElement(rn);
            w.writeAttribute(QStringLiteral("Type"), QString::number(c->Type));
            if (!c->Tag.isEmpty())
                w.writeAttribute(QStringLiteral("Tag"), c->Tag);
            w.writeAttribute(QStringLiteral("Visible"), c->Visible() ? QStringLiteral("True") : QStringLiteral("False"));
            if (c->Type == PropertyType::Popup || c->Type == PropertyType::List)
                w.writeAttribute(QStringLiteral("ListItems"), ListItems_ToString(c->ListItems));
            bool write = false;
            const QString v = valueText(*c, write);
            if (write)
                w.writeCharacters(v);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return text;
}

bool MarloxPropertyList::buildFromXml(const QString& text, QList<PropertyListHeaderPtr>& out, QString& error) const
{
    out.clear();
    QXmlStreamReader r(text);
    r.setNamespaceProcessing(false);
    int depth = 0;
    PropertyListHeaderPtr header;
    PropertyListChildPtr row;
    bool valueDone = false;
    const auto nameOf = [&r] {
        QString n = r.qualifiedName().toString();
        n.replace(QLatin1Char('_'), QLatin1Char(' '));
        return n;
    };
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartElement: {
            ++depth;
            const QXmlStreamAttributes a = r.attributes();
            if (depth == 2) {
                header.reset(new PropertyListHeader);
                header->Text = nameOf();
                header->Visible = propgrid::CBool(a.value(QLatin1String("Visible")).toString());
                header->Tag = a.value(QLatin1String("Tag")).toString();
                out.append(header);
            } else if (depth == 3 && header) {
                const qint64 type = qint64(std::trunc(propgrid::LeadingNumber(a.value(QLatin1String("Type")).toString())));
                row = std::make_shared<PropertyListChild>(
                    nameOf(), QString(), type, propgrid::CBool(a.value(QLatin1String("Visible")).toString()),
                    ListItemsFromString(a.value(QLatin1String("ListItems")).toString()));
                row->Tag = a.value(QLatin1String("Tag")).toString();
                valueDone = false;
            } else if (depth > 3) {
                valueDone = true;  // the value is the text before any inner element
            }
            break;
        }
        case QXmlStreamReader::Characters:
            if (depth == 3 && row && !valueDone)
                row->Value += r.text().toString();
            break;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            if (depth == 3 && row && row->Value.isEmpty())
                valueDone = true;
            break;
        case QXmlStreamReader::EndElement:
            if (depth == 3 && header && row) {
                header->Children.append(row);
                row.reset();
            } else if (depth == 2) {
                header.reset();
            }
            --depth;
            break;
        default:
            break;
        }
    }
    if (r.hasError()) {
        error = r.errorString();
        out.clear();
        return false;
    }
    return true;
}

void MarloxPropertyList::FromXML(const QString& text)
{
    QList<PropertyListHeaderPtr> headers;
    QString error;
    if (!buildFromXml(text, headers, error))
        return;
    replaceHeaders(std::move(headers));
}
