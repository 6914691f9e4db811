#include "app/AppLogList.h"

AppLogList::AppLogList() = default;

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
    b.ends.push_back(b.data.size());
    ++m_count;
}

qsizetype AppLogList::size() const
{
    QMutexLocker lock(&m_mutex);
    return m_count;
}

QString AppLogList::lineOf(const Block& b, size_t i) const
{
    const int start = i == 0 ? 0 : b.ends[i - 1];
    return QString::fromUtf8(b.data.constData() + start, b.ends[i] - start);
}

QString AppLogList::at(qsizetype index) const
{
    QMutexLocker lock(&m_mutex);
    if (index < 0 || index >= m_count)
        return QString();
    const Block& b = *m_blocks[static_cast<size_t>(index / kLinesPerBlock)];
    return lineOf(b, static_cast<size_t>(index % kLinesPerBlock));
}

QStringList AppLogList::linesFrom(qsizetype first) const
{
    QMutexLocker lock(&m_mutex);
    QStringList out;
    if (first < 0)
        first = 0;
    if (first >= m_count)
        return out;
    out.reserve(m_count - first);
    for (qsizetype i = first; i < m_count; ++i) {
        const Block& b = *m_blocks[static_cast<size_t>(i / kLinesPerBlock)];
        out << lineOf(b, static_cast<size_t>(i % kLinesPerBlock));
    }
    return out;
}

QString AppLogList::joinedFrom(qsizetype first) const
{
    QMutexLocker lock(&m_mutex);
    QByteArray utf8;
    if (first < 0)
        first = 0;
    for (qsizetype i = first; i < m_count; ++i) {
        const Block& b = *m_blocks[static_cast<size_t>(i / kLinesPerBlock)];
        const size_t li = static_cast<size_t>(i % kLinesPerBlock);
        const int start = li == 0 ? 0 : b.ends[li - 1];
        utf8.append(b.data.constData() + start, b.ends[li] - start);
        utf8.append('\n');
    }
    return QString::fromUtf8(utf8);
}
