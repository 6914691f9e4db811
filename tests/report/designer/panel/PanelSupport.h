#pragma once
#include "../DesignerTestSupport.h"
#include "FakeSurface.h"

#include "report/design/DictStyles.h"
#include "report/design/PrintText.h"
#include "report/designer/panel/DesignerCC.h"

#include <memory>

namespace paneltest {

// A panel over a fake surface, with the test database of the designer tests.
class PanelTest : public designertest::DesignerTest {
protected:
    void SetUp() override
    {
        designertest::DesignerTest::SetUp();
        OXB_PrintKit::ResetDictStyles();
        panel = std::make_unique<DesignerCC>(&surface);
        panel->WindowBounds = [] { return QRect(10, 20, 800, 600); };
        panel->UndoChanged = [this] { ++undoEvents; };
        panel->TitleChange = [this](const QString& t) { titles << t; };
        panel->Open();
    }
    void TearDown() override
    {
        panel.reset();
        OXB_PrintKit::ResetDictStyles();
        designertest::DesignerTest::TearDown();
    }
    void connect() { panel->NewConnection(designertest::openSource(dbPath)); }

    // The message texts shown (message and explanation of each dialog).
    QStringList messages() const
    {
        QStringList out;
        for (const auto& d : ask.dialogs)
            out << d.message + QStringLiteral(" | ") + d.explanation;
        return out;
    }

    FakeSurface surface;
    std::unique_ptr<DesignerCC> panel;
    int undoEvents = 0;
    QStringList titles;
};

inline BandPtr bandOf(const BandList& bands, const QString& type)
{
    for (const auto& b : bands)
        if (b->BandType() == type)
            return b;
    return nullptr;
}

inline QStringList bandTypes(const BandList& bands)
{
    QStringList out;
    for (const auto& b : bands)
        out << b->BandType();
    return out;
}

} // namespace paneltest
