#pragma once
#include "report/data/DBWrapper.h"
#include "report/data/QueryCondition.h"

#include <memory>

// One input row of the report-parameter prompt. The prompt creates the row,
// appends it to its row list, puts the condition's stored Value into its Tag
// and calls Load once; on OK the list calls Validate from the top row down,
// stopping at the first that refuses, and Save on every row once all passed.
// A row that refuses has already told the user why. Every row is a widget.
class itrDynamicRows {
public:
    virtual ~itrDynamicRows() = default;
    // Keeps the condition, shows its prompt and presets the input from its Tag.
    virtual void Load(const OXB_DatabaseKit::QueryConditionPtr& condition,
                      const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& db) = 0;
    // Writes the entered value into the condition's Tag and TagHumanReadable.
    virtual void Save() = 0;
    // True when the input may be saved; otherwise marks the row, says why and
    // returns false.
    virtual bool Validate() = 0;
};
