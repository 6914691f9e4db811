#pragma once
#include "report/design/PrintItem.h"

#include <QVector>
#include <memory>

namespace OXB_PrintKit {

// What the script editor reads of a report band: its own items, in band order.
class IScriptBand {
public:
    virtual ~IScriptBand() = default;
    virtual PrintItemList ScriptItems() const = 0;
};
using ScriptBandPtr = std::shared_ptr<const IScriptBand>;
using ScriptBandList = QVector<ScriptBandPtr>;

} // namespace OXB_PrintKit
