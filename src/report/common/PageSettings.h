#pragma once
#include <QString>

namespace ReportFile {

// The page of a report: at least one inch a side, at most 200 inches (the
// largest page a PDF holds), in points at 72 a inch.
constexpr double kMinPagePoints = 72.0;
constexpr double kMaxPagePoints = 14400.0;

// Why a report file's page size and margins cannot be printed, or an empty
// text when they can: both sides of the page within the limits above, no
// margin negative, and the margins leaving room between them across and down.
// Every loader of report files refuses a file for which this gives a reason.
QString PageSettingsProblem(double width, double height, double left, double right, double top, double bottom);

} // namespace ReportFile
