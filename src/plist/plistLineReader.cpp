#include "plist/plistLineReader.h"

plistLineReader plistLineReader::fromUtf8(const QByteArray& bytes)
{
    return plistLineReader(QString::fromUtf8(bytes));
}

QString plistLineReader::readLine()
{
    const qsizetype size = m_text.size();
    if (m_pos >= size)
        return QString();
    const QChar* data = m_text.constData();
    qsizetype end = m_pos;
    while (end < size && data[end] != u'\n' && data[end] != u'\r')
        ++end;
    QString line = m_text.mid(m_pos, end - m_pos);
    if (end < size) {
        if (data[end] == u'\r' && end + 1 < size && data[end + 1] == u'\n')
            end += 2;
        else
            end += 1;
    }
    m_pos = end;
    return line;
}
