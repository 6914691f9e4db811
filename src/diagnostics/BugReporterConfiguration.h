#pragma once
#include <QString>

// Application-specific state added to every bug report's details.
namespace BugReporterConfiguration {
QString QueryApplicationState();
} // namespace BugReporterConfiguration
