#pragma once
#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// The in-memory application log: an ordered list of lines that only grows.
// Safe to append from any thread; readers take a snapshot. Lines are kept as
// UTF-8 in blocks so that a long run stays small in memory.
class AppLogList {
public:
    AppLogList();
    void append(const QString& line);
    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    QString at(qsizetype index) const;
    // All lines from index first on (all lines with 0).
    QStringList linesFrom(qsizetype first = 0) const;
    QStringList snapshot() const { return linesFrom(0); }
    // The lines joined, each followed by "\n", from index first on.
    QString joinedFrom(qsizetype first = 0) const;

private:
    struct Block {
        QByteArray data;
        std::vector<int> ends; // end offset of each line in data
    };
    static constexpr int kLinesPerBlock = 4096;
    QString lineOf(const Block& b, size_t i) const;

    mutable QMutex m_mutex;
    std::vector<std::shared_ptr<Block>> m_blocks;
    qsizetype m_count = 0;
};
