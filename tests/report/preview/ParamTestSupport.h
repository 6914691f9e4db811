#pragma once
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "report/data/QueryCondition.h"
#include "report/preview/ccDynamicRow.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

namespace paramtest {

// Keeps every message box ("message | explanation") and answers it at once.
class RecordingPrompter : public platform::Prompter {
public:
    void MessageBox(const QString& text) override { boxes << text; }
    platform::DialogButton MessageDialog(const platform::MessageDialogSpec& spec) override
    {
        boxes << spec.message + QStringLiteral(" | ") + spec.explanation;
        return platform::DialogButton::Action;
    }
    QStringList boxes;
};

class FixedClock : public platform::Clock {
public:
    QDateTime at;
    QDateTime now() const override { return at; }
};

// Installs the prompter and a clock fixed at 2020-06-15 10:15:42 for a test.
class ParamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock.at = QDateTime(QDate(2020, 6, 15), QTime(10, 15, 42));
        m_oldClock = platform::setClock(&clock);
        m_oldPrompter = platform::setPrompter(&prompter);
    }
    void TearDown() override
    {
        platform::setPrompter(m_oldPrompter);
        platform::setClock(m_oldClock);
    }

    RecordingPrompter prompter;
    FixedClock clock;

private:
    platform::Clock* m_oldClock = nullptr;
    platform::Prompter* m_oldPrompter = nullptr;
};

// A run-time condition as the dialog hands it over: Tag already set to Value.
inline OXB_DatabaseKit::QueryConditionPtr condition(const QString& interfaceType, const QString& type,
                                                   const QString& value = QString(), const QString& label = QString())
{
    auto c = std::make_shared<OXB_DatabaseKit::QueryCondition>();
    c->bIsRuntime = true;
    c->sInterfaceType = interfaceType;
    c->Type = type;
    c->Value = value;
    c->Tag = QVariant(value);
    c->sUserLabel = label;
    return c;
}

// A row of a given height whose answers a test scripts, counting its calls.
class ScriptedRow : public ccDynamicRow {
public:
    explicit ScriptedRow(int height, bool valid = true) : ccDynamicRow(QSize(400, height), nullptr), valid(valid) {}
    void Load(const OXB_DatabaseKit::QueryConditionPtr&, const std::shared_ptr<OXB_DatabaseKit::DBWrapper>&) override
    {
        ++loads;
    }
    void Save() override { ++saves; }
    bool Validate() override
    {
        ++validates;
        return valid;
    }
    bool valid;
    int loads = 0, saves = 0, validates = 0;
};

} // namespace paramtest
