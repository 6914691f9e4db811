#pragma once
#include "report/design/PrintItem.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace OXB_PrintKit {

// Makes report items by the "type" of their item record. The built-in kinds
// are registered on first use (ItemKinds.cpp lists them); any other kind
// registers itself with Register. Safe on any thread.
class ItemFactory {
public:
    // A new item of the kind with its defaults, for the canvas's add commands.
    using NewFn = PrintItemPtr (*)(IDesigner* canvas);
    // The item read from its record (the record's "type" is not read).
    using ReadFn = PrintItemPtr (*)(const platform::JSONItem& record, IDesigner* canvas);

    // Registers (or replaces) a kind. type compares ignoring case.
    static void Register(const QString& type, NewFn make, ReadFn read);
    // Registers the kind T, made by T(canvas) and read by T(record, canvas).
    template <typename T>
    static void RegisterKind(const QString& type)
    {
        Register(
            type, [](IDesigner* canvas) -> PrintItemPtr { return std::make_shared<T>(canvas); },
            [](const platform::JSONItem& record, IDesigner* canvas) -> PrintItemPtr {
                return std::make_shared<T>(record, canvas);
            });
    }
    static bool IsKnown(const QString& type);
    // The registered types, in the order they were registered.
    static QStringList Types();

    // A new item of that type, or null for a type that is not registered.
    static PrintItemPtr Create(const QString& type, IDesigner* canvas);
    // Reads one item record. A record without a "type" or with a type that
    // is not registered throws UnsupportedFormatException naming it; the
    // kind's own reader throws what it throws.
    static PrintItemPtr FromJSON(const platform::JSONItem& record, IDesigner* canvas);
};

// Registers the kinds of this library with the factory (ItemKinds.cpp); run
// once by the factory itself.
void RegisterBuiltInItemKinds();

} // namespace OXB_PrintKit
