#pragma once
#include "platform/Dictionary.h"

#include <QString>

// The readable texts of the band-script compiler's error numbers. The texts
// come from the report text table (one table per process, built once and then
// only read, so any thread may ask).
namespace OXB_PrintKit {

// The text of a compiler error number, as the table holds it; "Unknown Script
// Error" for a number the table lacks. Placeholders stay as they are.
QString ErrorCodeToString(qint64 code);

// The same text with its "%1" and "%2" filled from the error details the
// compiler passes with the error (its entries "1" and "2"); a placeholder
// whose detail is missing stays as it is.
QString ErrorCodeToString(qint64 code, const platform::Dictionary& errorInfo);

} // namespace OXB_PrintKit
