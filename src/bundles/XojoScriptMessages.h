#pragma once
#include "platform/Dictionary.h"

#include <QString>

// The English texts of the script compiler's error codes.
namespace XojoScriptMessages {

// The message of a compile error: the code's text with its placeholders filled
// from errorInfo, or "Error " and the code when the code has no text. Safe
// from any thread.
QString ErrorCodeToString(qint64 errorCode, const platform::Dictionary& errorInfo);

// Replaces every "%Name" in text by the text form of errorInfo's value of that
// name (the empty text when it has none) and every "%%" by one "%". A text with
// a named placeholder needs a dictionary: a nil one throws NilObjectException.
QString Substitute(const QString& text, const platform::Dictionary& errorInfo);

// The number of codes that have a text.
int MessageCount();

} // namespace XojoScriptMessages
