#pragma once
#include <QString>

namespace OXB_DatabaseKit {

// Tells the user about a schema problem: a message box on the main thread, one
// line in the system debug log on any other thread (work off the main thread
// never shows a box).
void SchemaNotice(const QString& message, const QString& explanation, const QString& logLine);
// The plain message box form.
void SchemaNotice(const QString& text);
bool OnMainThread();

} // namespace OXB_DatabaseKit
