#pragma once
#include "platform/graphics/Color.h"
#include "report/design/DictStyles.h"

#include <QColor>
#include <gtest/gtest.h>

namespace styletest {

// A report item as the style functions see it.
struct FakeItem : OXB_PrintKit::IStyledItem {
    OXB_PrintKit::ItemLook look;
    QString styleName;

    OXB_PrintKit::ItemLook StyleLook() const override { return look; }
    QString StyleName() const override { return styleName; }
    void setStyleName(const QString& name) override { styleName = name; }
};

struct FakeBand : OXB_PrintKit::IStyledBand {
    QVector<OXB_PrintKit::StyledItemPtr> items;
    QString script;

    QVector<OXB_PrintKit::StyledItemPtr> StyledItems() const override { return items; }
    QString StyleScript() const override { return script; }
};

inline std::shared_ptr<FakeItem> textItem(const QString& font = QStringLiteral("Arial"), qint64 size = 12,
                                          qint64 alignment = 0)
{
    auto item = std::make_shared<FakeItem>();
    item->look.kind = OXB_PrintKit::StyleItemKind::Text;
    item->look.textFont = font;
    item->look.textSize = size;
    item->look.alignment = alignment;
    return item;
}

inline std::shared_ptr<FakeItem> shapeItem(OXB_PrintKit::StyleItemKind kind, const QString& styleName = QString())
{
    auto item = std::make_shared<FakeItem>();
    item->look.kind = kind;
    item->styleName = styleName;
    return item;
}

inline std::shared_ptr<FakeBand> band(QVector<OXB_PrintKit::StyledItemPtr> items, const QString& script = QString())
{
    auto b = std::make_shared<FakeBand>();
    b->items = std::move(items);
    b->script = script;
    return b;
}

// Colours from their 32-bit values (transparency byte on top).
inline QColor color(quint32 value) { return platform::colorFromValue(value); }

// Every test starts without a style sheet and leaves none behind.
class StyleSheetFixture : public ::testing::Test {
protected:
    void SetUp() override { OXB_PrintKit::ResetDictStyles(); }
    void TearDown() override { OXB_PrintKit::ResetDictStyles(); }
};

} // namespace styletest
