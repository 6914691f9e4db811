#pragma once
#include <QDateTime>
#include <QString>
#include <QVector>
#include <limits>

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
    // Time as seconds since 1 January 1904 00:00 in local wall-clock time,
    // filled in by whoever fills Time in bulk so that scans over a day's
    // moments need no time-zone work; NaN when not filled in (then the
    // readers take it from Time).
    double TotalSeconds = std::numeric_limits<double>::quiet_NaN();
};
