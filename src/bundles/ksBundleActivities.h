#pragma once
#include "bundles/ksBundle.h"

#include <QHash>
#include <QVector>

// The engine's activities text, parsed once per text: the array and, for each
// activity id, the positions of the elements with that id in array order.
struct ksBundle::ActivityIndex {
    QString text;
    bool parsed = false;
    platform::JSONItem items = platform::JSONItem::newArray();
    QHash<qint64, QVector<qsizetype>> byId;
    // The first element without a readable "id" (the look-ups fail when they
    // reach it); the count when every element has one.
    qsizetype firstWithoutId = 0;
};
