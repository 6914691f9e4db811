#include "app/AppLogList.h"

AppLogList::AppLogList(qsizetype maxLines, qsizetype maxBytes)
    : m_maxLines(maxLines < 2 ? 2 : maxLines), m_maxBytes(maxBytes < 1 ? 1 : maxBytes)
{
}

void AppLogList::append(const QString& line)
{
    const QByteArray utf8 = line.toUtf8();
    QMutexLocker lock(&m_mutex);
    if (m_blocks.empty() || m_blocks.back()->ends.size() >= kLinesPerBlock) {
        auto b = std::make_shared<Block>();
        b->ends.reserve(kLinesPerBlock);
        m_blocks.push_back(std::move(b));
    }
    Block& b = *m_blocks.back();
    b.data.append(utf8);
    b.ends.push_back(int(b.data.size()));
    ++m_count;
    m_bytes += utf8.size();
    // The line about dropped lines takes one of the places; the newest line
    // always stays, whatever its size.
    while (m_count > 1 && (m_count + (m_dropped > 0 ? 1 : 0) > m_maxLines || m_bytes > m_maxBytes))
        dropOldest();
}

void AppLogList::dropOldest()
{
    Block& front = *m_blocks.front();
    size_t last; // the newest line of this drop, within the front block
    qsizetype lines;
    if (m_blocks.size() > 1) {
        // The whole front block: memory is given back a block at a time.
        last = front.ends.size() - 1;
        lines = qsizetype(front.ends.size() - m_frontFirst);
    } else {
        // Only the block being filled is left (very long lines): one line.
        last = m_frontFirst;
        lines = 1;
    }
    const int start = m_frontFirst == 0 ? 0 : front.ends[m_frontFirst - 1];
    const int lastStart = last == 0 ? 0 : front.ends[last - 1];
    const QByteArray newest = QByteArray::fromRawData(front.data.constData() + lastStart, front.ends[last] - lastStart);
    const qsizetype close = newest.startsWith('[') ? newest.indexOf("] ") : -1;
    m_lastDroppedStamp = close > 0 ? QByteArray(newest.constData(), close + 2) : QByteArray();
    m_bytes -= front.ends[last] - start;
    m_count -= lines;
    m_dropped += lines;
    if (m_blocks.size() > 1) {
        m_blocks.pop_front();
        m_frontFirst = 0;
    } else {
        ++m_frontFirst;
    }
}

QString AppLogList::noteLocked() const
{
    if (m_dropped == 0)
        return QString();
    return QString::fromUtf8(m_lastDroppedStamp) + QString::number(m_dropped) + QStringLiteral(" older log lines were dropped");
}

qsizetype AppLogList::size() const
{
    QMutexLocker lock(&m_mutex);
    return m_count + (m_dropped > 0 ? 1 : 0);
}

qint64 AppLogList::dropped() const
{
    QMutexLocker lock(&m_mutex);
    return m_dropped;
}

QString AppLogList::lineOf(const Block& b, size_t i)
{
    const int start = i == 0 ? 0 : b.ends[i - 1];
    return QString::fromUtf8(b.data.constData() + start, b.ends[i] - start);
}

QString AppLogList::keptAt(qsizetype k) const
{
    // The front block may have lost its first lines; the others are full.
    const size_t front = m_blocks.front()->ends.size() - m_frontFirst;
    if (size_t(k) < front)
        return lineOf(*m_blocks.front(), m_frontFirst + size_t(k));
    const size_t rest = size_t(k) - front;
    return lineOf(*m_blocks[1 + rest / kLinesPerBlock], rest % kLinesPerBlock);
}

QString AppLogList::at(qsizetype index) const
{
    QMutexLocker lock(&m_mutex);
    if (m_dropped > 0) {
        if (index == 0)
            return noteLocked();
        --index;
    }
    if (index < 0 || index >= m_count)
        return QString();
    return keptAt(index);
}

QStringList AppLogList::linesFrom(qsizetype first) const
{
    QMutexLocker lock(&m_mutex);
    QStringList out;
    if (first < 0)
        first = 0;
    const bool note = m_dropped > 0;
    if (first >= m_count + (note ? 1 : 0))
        return out;
    out.reserve(m_count + (note ? 1 : 0) - first);
    qsizetype k = first;
    if (note) {
        if (first == 0)
            out << noteLocked();
        else
            --k;
    }
    for (; k < m_count; ++k)
        out << keptAt(k);
    return out;
}

QString AppLogList::joinedFrom(qsizetype first) const
{
    QString out;
    for (const QString& line : linesFrom(first)) {
        out += line;
        out += QLatin1Char('\n');
    }
    return out;
}

AppLogList::Tail AppLogList::tailFrom(qint64 from) const
{
    QMutexLocker lock(&m_mutex);
    Tail t;
    t.dropped = m_dropped;
    t.end = m_dropped + m_count;
    t.note = noteLocked();
    const qint64 begin = qMax(from, m_dropped);
    if (begin < t.end) {
        t.lines.reserve(t.end - begin);
        for (qint64 k = begin - m_dropped; k < m_count; ++k)
            t.lines << keptAt(qsizetype(k));
    }
    return t;
}
