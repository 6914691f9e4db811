#pragma once
#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <vector>

// The in-memory application log: an ordered list of lines, of which the
// newest are kept within a bound of lines and bytes. When older lines have
// been dropped, the first line says how many ("[time] 4096 older log lines
// were dropped", with the time of the newest dropped line). Safe to append
// from any thread; readers take a snapshot. Lines are kept as UTF-8 in
// blocks, and whole blocks go when the bound is passed.
class AppLogList {
public:
    static constexpr qsizetype kMaxLines = 100000;
    static constexpr qsizetype kMaxBytes = 32 * 1024 * 1024;

    explicit AppLogList(qsizetype maxLines = kMaxLines, qsizetype maxBytes = kMaxBytes);
    void append(const QString& line);
    // The lines there are to read, the line about dropped lines included.
    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    QString at(qsizetype index) const;
    // All lines from index first on (all lines with 0).
    QStringList linesFrom(qsizetype first = 0) const;
    QStringList snapshot() const { return linesFrom(0); }
    // The lines joined, each followed by "\n", from index first on.
    QString joinedFrom(qsizetype first = 0) const;

    // How many lines have been dropped since the start.
    qint64 dropped() const;

    // For a reader that follows the log: every line ever appended has a
    // number, from 0. One consistent look at what is kept: the dropped count
    // (= the number of the oldest kept line), the number the next line will
    // get, the line about dropped lines (empty when none were), and the kept
    // lines numbered from `from` on (from the oldest kept one when `from` is
    // older than that).
    struct Tail {
        qint64 dropped = 0;
        qint64 end = 0;
        QString note;
        QStringList lines;
    };
    Tail tailFrom(qint64 from) const;

private:
    struct Block {
        QByteArray data;
        std::vector<int> ends; // end offset of each line in data
    };
    static constexpr int kLinesPerBlock = 4096;
    static QString lineOf(const Block& b, size_t i);
    // Callers hold the lock.
    qsizetype keptLines() const { return m_count; }
    QString noteLocked() const;
    QString keptAt(qsizetype k) const; // k-th kept line
    void dropOldest();

    mutable QMutex m_mutex;
    std::deque<std::shared_ptr<Block>> m_blocks;
    size_t m_frontFirst = 0; // lines already dropped from the front block
    qsizetype m_count = 0;   // kept lines
    qsizetype m_bytes = 0;   // UTF-8 bytes of the kept lines
    qint64 m_dropped = 0;
    QByteArray m_lastDroppedStamp; // "[...] " of the newest dropped line
    qsizetype m_maxLines;
    qsizetype m_maxBytes;
};
