#pragma once
#include "plist/plistDict.h"

#include <QByteArray>
#include <QString>

// Converting a binary property list ("bplist00") to the XML text form that
// the reader reads. The conversion itself is libplist's; before the bytes are
// handed to it they are walked once without building anything, and a file
// whose structure points outside itself, nests deeper than the reader reads,
// or would expand far beyond any description (one object referenced from
// many places is written out once per reference) is refused there. libplist
// recurses once per level and copies every reference, so without that walk a
// small crafted file could exhaust the stack or the memory of whoever loads
// it.
namespace plistBinary {

// Deepest nesting of containers accepted: the depth the XML reader reads.
inline constexpr int kMaxDepth = plistDict::kMaxLoadDepth;
// Largest XML text a conversion may produce (estimated before converting).
inline constexpr qint64 kMaxExpandedBytes = 16 * 1024 * 1024;

// True when bytes hold a binary property list that converts; xml then holds
// its XML text (UTF-8). Otherwise why says what is wrong with it.
bool toXml(const QByteArray& bytes, QByteArray* xml, QString* why);

} // namespace plistBinary
