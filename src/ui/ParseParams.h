#pragma once
#include "platform/Dictionary.h"

#include <QString>

namespace ParseParams {

// The parameter text of the dictionary's pairs, in the dictionary's order:
// key="value" separated by blanks, with backslashes doubled and double quotes
// escaped in the values, white space trimmed at both ends. Throws
// platform::NilObjectException for a nil dictionary.
QString ToParamsString(const platform::Dictionary& dict);

} // namespace ParseParams
