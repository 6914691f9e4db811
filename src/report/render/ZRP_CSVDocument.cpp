#include "report/render/ZRP_CSVDocument.h"

#include "platform/AtomicFile.h"
#include "platform/Exceptions.h"

#include <QFile>

ZRP_CSVDocument::ZRP_CSVDocument() = default;

QString ZRP_CSVDocument::Cell(qint64 row, qint64 column) const
{
    const Row* r = GetRowAsDictionary(row);
    return r ? r->value(column) : QString();
}

void ZRP_CSVDocument::setCell(qint64 row, qint64 column, const QString& value)
{
    m_dictDataRows[keyOf(row)].insert(column, value.trimmed());
}

QString ZRP_CSVDocument::Cell(qint64 row, const QString& header) const
{
    if (!bHasHeaderRow)
        return QString();
    const auto it = m_dictHeaderIndexMap.constFind(header.toCaseFolded());
    if (it == m_dictHeaderIndexMap.constEnd())
        throw platform::KeyNotFoundException(header);
    return Cell(row, *it);
}

qint64 ZRP_CSVDocument::ColumnCount() const
{
    const auto it = m_dictDataRows.constFind(0);
    return it == m_dictDataRows.constEnd() ? 0 : it->size();
}

QStringList ZRP_CSVDocument::ColumnList() const
{
    QStringList result;
    const qint64 n = ColumnCount();
    for (qint64 c = 0; c < n; ++c)
        result << (bHasHeaderRow ? Header(c) : QString::number(c + 1));
    return result;
}

QString ZRP_CSVDocument::CommaEscapedString(const QString& text)
{
    bool quote = false;
    for (const QChar c : text) {
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            quote = true;
            break;
        }
    }
    if (!quote)
        return text;
    QString inner = text;
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString ZRP_CSVDocument::delimitedRowByKey(qint64 key) const
{
    const auto it = m_dictDataRows.constFind(key);
    if (it == m_dictDataRows.constEnd())
        return QString();
    QString line;
    bool first = true;
    for (const QString& cell : *it) {
        if (!first)
            line += QLatin1Char(',');
        first = false;
        line += CommaEscapedString(cell);
    }
    return line;
}

QString ZRP_CSVDocument::GetDelimitedRow(qint64 row) const
{
    return delimitedRowByKey(keyOf(row));
}

bool ZRP_CSVDocument::ExportFile(const QString& file, bool overwrite)
{
    m_exportError.clear();
    const QString path = file.isEmpty() ? CSVFile : file;
    if (path.isEmpty()) {
        m_exportError = QStringLiteral("No file was given");
        return false;
    }
    QByteArray data;
    if (!overwrite && QFile::exists(path)) {
        QFile existing(path);
        if (!existing.open(QIODevice::ReadOnly)) {
            m_exportError = existing.errorString();
            return false;
        }
        data = existing.readAll();
        if (existing.error() != QFileDevice::NoError) {
            m_exportError = existing.errorString();
            return false;
        }
    }
    // Row keys address the stored rows directly, so a header row is written
    // as the first line like any other.
    QString text;
    for (auto it = m_dictDataRows.constBegin(); it != m_dictDataRows.constEnd(); ++it) {
        const QString line = delimitedRowByKey(it.key());
        if (line.isEmpty())
            continue;
        text += line;
        text += QLatin1String("\r\n");
    }
    data += text.toUtf8();
    platform::SafeSaveFile out(path);
    if (out.open() && out.write(data) && out.commit())
        return true;
    m_exportError = out.errorString();
    return false;
}

QStringList ZRP_CSVDocument::GetHeaderNames() const
{
    QStringList result;
    const qint64 n = ColumnCount();
    for (qint64 c = 0; c < n; ++c)
        result << Header(c);
    return result;
}

QStringList ZRP_CSVDocument::GetRowAsArray(qint64 row, bool withRowNumber) const
{
    const Row* r = GetRowAsDictionary(row);
    if (!r)
        return QStringList{QString()};
    QStringList result;
    if (withRowNumber)
        result << QString::number(row + 1);
    const qint64 n = ColumnCount();
    for (qint64 c = 0; c < n; ++c)
        result << r->value(c);
    return result;
}

ZRP_CSVDocument::Row* ZRP_CSVDocument::GetRowAsDictionary(qint64 row)
{
    const auto it = m_dictDataRows.find(keyOf(row));
    return it == m_dictDataRows.end() ? nullptr : &*it;
}

const ZRP_CSVDocument::Row* ZRP_CSVDocument::GetRowAsDictionary(qint64 row) const
{
    const auto it = m_dictDataRows.constFind(keyOf(row));
    return it == m_dictDataRows.constEnd() ? nullptr : &*it;
}

QString ZRP_CSVDocument::Header(qint64 column) const
{
    if (!bHasHeaderRow)
        return QString::number(column);
    const auto it = m_dictDataRows.constFind(0);
    if (it == m_dictDataRows.constEnd() || !it->contains(column))
        return QString::number(column);
    return it->value(column);
}

bool ZRP_CSVDocument::ImportFile(const QString& file, bool hasHeaderRow)
{
    m_dictDataRows.clear();
    if (file.isEmpty() || !QFile::exists(file))
        return false;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return false;
    in.close();
    const QString text = QString::fromUtf8(bytes);

    Row current;
    qint64 column = 0;
    qint64 rowKey = 0;
    QString field;
    bool inQuotes = false;
    bool quoted = false;        // the current field was quoted
    bool afterCR = false;       // an LF right after a CR belongs to it
    auto storeField = [&] {
        current.insert(current.cend(), column, field);
        field = QString();
        quoted = false;
    };
    auto storeRow = [&] {
        storeField();
        m_dictDataRows.insert(m_dictDataRows.cend(), rowKey++, std::move(current));
        current = Row();
        column = 0;
    };
    const qsizetype n = text.size();
    const QChar* data = text.constData();
    auto special = [](QChar c) {
        return c == QLatin1Char('"') || c == QLatin1Char(',') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = data[i];
        const bool wasCR = afterCR;
        afterCR = false;
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < n && data[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                qsizetype j = i + 1;
                while (j < n && data[j] != QLatin1Char('"'))
                    ++j;
                field += QStringView(data + i, j - i);
                i = j - 1;
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            inQuotes = true;
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            storeField();
            ++column;
        } else if (c == QLatin1Char('\n')) {
            if (!wasCR)
                storeRow();
        } else if (c == QLatin1Char('\r')) {
            storeRow();
            afterCR = true;
        } else {
            qsizetype j = i + 1;
            while (j < n && !special(data[j]))
                ++j;
            field += QStringView(data + i, j - i);
            i = j - 1;
        }
    }
    // A last line without a line end still counts when it holds anything.
    if (!field.isEmpty() || quoted || column > 0)
        storeRow();

    CSVFile = file;
    setHasHeaderRow(hasHeaderRow);
    return true;
}

qint64 ZRP_CSVDocument::RowCount() const
{
    return m_dictDataRows.size() - (bHasHeaderRow ? 1 : 0);
}

void ZRP_CSVDocument::setHasHeaderRow(bool on)
{
    bHasHeaderRow = on;
    ReIndexHeaders();
}

void ZRP_CSVDocument::ReIndexHeaders()
{
    m_dictHeaderIndexMap.clear();
    if (!bHasHeaderRow)
        return;
    const auto it = m_dictDataRows.constFind(0);
    if (it == m_dictDataRows.constEnd())
        return;
    const qint64 n = it->size();
    for (qint64 c = 0; c < n; ++c) {
        const auto cell = it->constFind(c);
        if (cell == it->constEnd())
            throw platform::KeyNotFoundException(QString::number(c));
        m_dictHeaderIndexMap.insert(cell->toCaseFolded(), c);
    }
}

std::unique_ptr<ZRP_CSVDocument> ZRP_CSVDocument::FromFile(const QString& file, bool hasHeaderRow)
{
    auto doc = std::make_unique<ZRP_CSVDocument>();
    if (!doc->ImportFile(file, hasHeaderRow))
        return nullptr;
    return doc;
}
