#include "report/common/PageSettings.h"

#include <cmath>

namespace ReportFile {

namespace {
QString points(double v)
{
    return QString::number(v, 'g', 6);
}
} // namespace

QString PageSettingsProblem(double width, double height, double left, double right, double top, double bottom)
{
    auto sideOk = [](double v) { return std::isfinite(v) && v >= kMinPagePoints && v <= kMaxPagePoints; };
    if (!sideOk(width) || !sideOk(height))
        return QStringLiteral("The page size of %1 by %2 points cannot be printed: each side must be between %3 and %4 "
                              "points (1 to 200 inches).")
            .arg(points(width), points(height), points(kMinPagePoints), points(kMaxPagePoints));
    for (double m : {left, right, top, bottom})
        if (!std::isfinite(m) || m < 0)
            return QStringLiteral("The page margins (left %1, right %2, top %3, bottom %4 points) cannot be printed: "
                                  "a margin cannot be negative.")
                .arg(points(left), points(right), points(top), points(bottom));
    if (left + right >= width || top + bottom >= height)
        return QStringLiteral("The page margins (left %1, right %2, top %3, bottom %4 points) leave no room to print "
                              "on a page of %5 by %6 points.")
            .arg(points(left), points(right), points(top), points(bottom), points(width), points(height));
    return QString();
}

} // namespace ReportFile
