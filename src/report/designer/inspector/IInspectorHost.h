#pragma once
#include <QString>
#include <QVector>
#include <memory>

namespace OXB_DatabaseKit {
class DBWrapper;
}
namespace OXB_PrintKit {
class IDesigner;
class PrintBand;
}

namespace OXB_PropertyListKit {

// What the inspector needs of the designer panel that holds it: the undo
// recorder of the design canvas, and the data source and bands the long-text
// editor hands to its editor. The panel implements it; the inspector keeps a
// plain pointer (the panel outlives the inspector it owns).
class IInspectorHost {
public:
    virtual ~IInspectorHost() = default;

    // Records one undo step of the whole report, named action, on the canvas
    // that shows the edited object. Called at most once per edit, before the
    // first object changes.
    virtual void UndoAdd(OXB_PrintKit::IDesigner* canvas, const QString& action) = 0;

    // The report's data source (may be none) and the canvas's bands.
    virtual std::shared_ptr<OXB_DatabaseKit::DBWrapper> DataSource() const { return nullptr; }
    virtual QVector<std::shared_ptr<OXB_PrintKit::PrintBand>> Bands() const { return {}; }
};

} // namespace OXB_PropertyListKit
