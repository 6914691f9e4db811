#pragma once
#include <QDateTime>
#include <QString>
#include <QVector>

// One capture moment in memory: its time and, for each of its screenshot
// files, the display number, the file name within the day folder and the
// display position. The three arrays are parallel.
class ImageSet {
public:
    struct Point {
        qint64 X = 0;
        qint64 Y = 0;
    };

    QVector<qint64> Displays;
    QVector<QString> Images;
    QVector<Point> Positions;
    QDateTime Time; // invalid until set
};
