#pragma once
#include <QDate>
#include <QString>
#include <QStringList>

namespace modScreenshots {

// The read side of the screenshot store: the items of one day folder.
class Zoruvudiror {
public:
    // The items of the day folder of the date (absolute paths) in ascending
    // order of modification time; empty when there is no such folder.
    // Throws NilObjectException for an invalid date.
    QStringList FolderItemsForDate(const QDate& date);
    QStringList FolderItemsForDate(qint64 year, qint64 month, qint64 day);

    // The day folder of the date below the screenshot tree (it may not exist).
    static QString FolderForDate(const QDate& date);
    // The names of a folder's items in no particular order, read in one pass
    // over the folder without looking at each item (a day holds tens of
    // thousands of files); empty when it cannot be read. Any thread.
    static QStringList FolderNames(const QString& folder);
};

// The children of a folder (absolute paths), sorted ascending by key:
// "CreationDate" (modification time; Linux keeps no reliable creation time),
// "Name" or "NameInt" (the number at the start of the name, 0 without one);
// the key ignores case. Equal keys are ordered by name, numbers in names by
// value. Any other key is logged and gives an empty list.
// Text order in which runs of digits compare by value ("9-5-00" before
// "10-0-00"), other characters without regard to case, then exactly.
int NaturalCompare(const QString& a, const QString& b);

QStringList SortChildren(const QString& folder, const QString& key, const QString& direction = QStringLiteral("ASC"));

} // namespace modScreenshots
