#pragma once
#include "app/VIRariva.h"

#include <QString>

class NamedStrings;

// The settings-store and text helpers of VIRariva; DebugLog itself is in
// app/VIRariva.h.
namespace VIRariva {

// The text stored under the key (keys ignore case), or the empty text.
// Throws platform::NilObjectException for a null store.
QString GetStr(NamedStrings* store, const QString& key);

// A blank in front of every capital letter A to Z ("sendEmail" -> "send Email").
QString AddSpaces(const QString& text);

// The text of the debug-log message box for a message.
QString DebugLogBoxText(const QString& message);

} // namespace VIRariva
