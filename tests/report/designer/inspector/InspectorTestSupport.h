#pragma once
#include "../DesignerTestSupport.h"

#include "report/design/DictStyles.h"
#include "report/design/IDesigner.h"
#include "report/design/ItemFactory.h"
#include "report/design/PrintBand.h"
#include "report/designer/inspector/IInspectorHost.h"
#include "report/designer/inspector/OXB_PropertyListCC.h"
#include "report/designer/inspector/PropertyListKit.h"

#include <QStringList>
#include <deque>

namespace inspectortest {

using namespace OXB_PropertyListKit;

// A design canvas that accepts every name.
class Canvas : public OXB_PrintKit::IDesigner {
public:
    bool IsUniqueName(const OXB_PrintKit::PrintItem*, const QString&) const override { return true; }
};

// The designer panel: records undo steps and serves a data source.
class Host : public IInspectorHost {
public:
    QStringList undoSteps;
    QVector<OXB_PrintKit::IDesigner*> undoCanvases;
    std::shared_ptr<OXB_DatabaseKit::DBWrapper> source;
    void UndoAdd(OXB_PrintKit::IDesigner* canvas, const QString& action) override
    {
        undoSteps << action;
        undoCanvases << canvas;
    }
    std::shared_ptr<OXB_DatabaseKit::DBWrapper> DataSource() const override { return source; }
};

// The grid with its modal parts answered by the test.
class Grid : public OXB_PropertyListCC {
public:
    using OXB_PropertyListCC::OXB_PropertyListCC;
    // The text of the entry to choose per pop-up (empty: dismiss); the menus shown.
    std::deque<QString> choices;
    QList<QStringList> menusShown;
    std::deque<QColor> colors;  // none: the picker is cancelled
    bool shift = false;
    std::deque<QString> longTexts;  // answers of the long-text editor; none: Cancel
    QStringList longTextNames;

protected:
    const MenuItem* PopUp(const MenuItem& menu, const QPoint&) override
    {
        QStringList shown;
        for (const auto& c : menu.children)
            shown << c.Text;
        menusShown << shown;
        if (choices.empty())
            return nullptr;
        const QString want = choices.front();
        choices.pop_front();
        return find(menu, want);
    }
    QColor SelectColor(const QColor& start) override
    {
        if (colors.empty())
            return start;
        const QColor c = colors.front();
        colors.pop_front();
        return c;
    }
    bool ShiftDown() const override { return shift; }
    QString EditLongText(const QString& text, const QString& name) override
    {
        longTextNames << name;
        if (longTexts.empty())
            return text;
        const QString t = longTexts.front();
        longTexts.pop_front();
        return t;
    }

private:
    static const MenuItem* find(const MenuItem& menu, const QString& text)
    {
        for (const auto& c : menu.children) {
            if (c.Text == text && c.children.empty())
                return &c;
            if (const MenuItem* f = find(c, text))
                return f;
        }
        return nullptr;
    }
};

inline OXB_PrintKit::PrintItemPtr makeItem(const QString& type, OXB_PrintKit::IDesigner* canvas = nullptr)
{
    OXB_PrintKit::EnsureDictStyles();
    auto item = OXB_PrintKit::ItemFactory::Create(type, canvas);
    EXPECT_TRUE(item) << type.toStdString();
    return item;
}

inline OXB_PrintKit::BandPtr makeBand(const QString& type, OXB_PrintKit::IDesigner* canvas = nullptr)
{
    auto band = OXB_PrintKit::PrintBand::Create(canvas);
    band->setBandType(type);
    return band;
}

inline QStringList captions(const RowList& rows)
{
    QStringList out;
    for (const auto& r : rows)
        out << r->Caption;
    return out;
}

inline ListItemPtr row(const RowList& rows, const QString& caption)
{
    for (const auto& r : rows)
        if (r->Caption == caption && r->kind() != ListItem::Kind::Section)
            return r;
    return nullptr;
}

class InspectorTest : public designertest::DesignerTest {
protected:
    void SetUp() override
    {
        designertest::DesignerTest::SetUp();
        ResetState();
    }
};

} // namespace inspectortest
