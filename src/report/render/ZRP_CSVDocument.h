#pragma once
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

// An in-memory table of text cells by row and column number (both from 0),
// with an optional header row naming the columns. Writes itself as CSV
// following RFC 4180 (a field holding a comma, a double quote, CR or LF is
// quoted and its quotes doubled; every line ends with CR LF) and reads that
// form back, accepting CR, LF and CR LF as line ends.
class ZRP_CSVDocument {
public:
    using Row = QMap<qint64, QString>;   // column number to cell text

    ZRP_CSVDocument();

    // The cell of a data row; empty when the row or the cell is missing.
    QString Cell(qint64 row, qint64 column) const;
    // Sets the cell of a data row, trimmed of surrounding white space; a
    // missing row is made.
    void setCell(qint64 row, qint64 column, const QString& value);
    // The cell under a header name (case ignored); empty without a header
    // row; KeyNotFoundException for a name the header row does not hold.
    QString Cell(qint64 row, const QString& header) const;
    // Cells of the first stored row (the header row when there is one).
    qint64 ColumnCount() const;
    // Header names, or "1", "2", ... without a header row.
    QStringList ColumnList() const;
    // Writes every stored row (a header row first) to the file, or to
    // CSVFile when none is given; appends to an existing file unless
    // overwrite is set. The file is replaced whole through a temporary file.
    // False when there is no file or it cannot be read or written.
    bool ExportFile(const QString& file = QString(), bool overwrite = true);
    // Why the last ExportFile failed; empty after one that succeeded.
    QString ExportError() const { return m_exportError; }
    QStringList GetHeaderNames() const;
    // The cells of a data row for columns 0 to ColumnCount - 1, after the row
    // number counted from 1 when asked; one empty text for a missing row.
    QStringList GetRowAsArray(qint64 row, bool withRowNumber) const;
    // The stored row itself (changes reach the document), or null.
    Row* GetRowAsDictionary(qint64 row);
    const Row* GetRowAsDictionary(qint64 row) const;
    // The header of a column, or the column number as text.
    QString Header(qint64 column) const;
    // Replaces the content by the rows of a CSV file. False when the file is
    // missing or cannot be read; the document is then empty.
    bool ImportFile(const QString& file, bool hasHeaderRow);
    // Data rows; -1 for an empty table with a header row.
    qint64 RowCount() const;

    bool HasHeaderRow() const { return bHasHeaderRow; }
    void setHasHeaderRow(bool on);

    // The field form of a cell text.
    static QString CommaEscapedString(const QString& text);
    // A new document read from the file, or null when ImportFile fails.
    static std::unique_ptr<ZRP_CSVDocument> FromFile(const QString& file, bool hasHeaderRow);

    QString CSVFile;   // the file last read; ExportFile's default

protected:
    // The CSV line of a data row without its line end; empty for a missing row.
    QString GetDelimitedRow(qint64 row) const;

private:
    QString delimitedRowByKey(qint64 key) const;
    void ReIndexHeaders();
    qint64 keyOf(qint64 row) const { return bHasHeaderRow ? row + 1 : row; }

    QString m_exportError;
    bool bHasHeaderRow = false;
    QMap<qint64, Row> m_dictDataRows;
    QHash<QString, qint64> m_dictHeaderIndexMap;   // case-folded header text to column
};
