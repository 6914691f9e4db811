#pragma once
#include <QString>

// The program's version record and the maker's addresses.
namespace AppInfo {
inline constexpr int kMajorVersion = 1;
inline constexpr int kMinorVersion = 3;
inline constexpr int kBugVersion = 2;
inline constexpr int kStageCode = 3; // final release
inline constexpr int kNonReleaseVersion = 162;
inline const QString kShortVersion = QStringLiteral("1.3.2");
inline const QString kPackageInfo = QStringLiteral("Kestrome");
inline const QString kLongVersion = QStringLiteral("Kestrome, a Wexmoor Software product");
inline const QString kWebSite = QStringLiteral("https://www.wexmoor.example");
inline const QString kSupportEmail = QStringLiteral("support@wexmoor.example");
} // namespace AppInfo
