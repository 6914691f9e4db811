#pragma once
#include <QVariant>

// The state of one iterator handle: the collection walked (a JSON item or a
// dictionary) and the position of the current element, -1 before the first.
struct ksBundleIter {
    qint64 CurrentIndex = 0;
    QVariant Target;
};
