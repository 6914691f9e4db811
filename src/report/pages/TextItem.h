#pragma once
#include "platform/graphics/TextLayout.h"
#include "report/pages/Item.h"

#include <QByteArray>
#include <QMutex>
#include <QStringConverter>
#include <optional>

namespace ZRP_Vorlen {

class RectItem;

// A placed text box. With AutoAdjustHeight the box grows to the text
// measured at its width with its own style set (plus 2 points), through the
// same text-layout helper the renderers draw with.
class TextItem : public BoxItem {
public:
    TextItem();
    TextItem(const QString& text, double left, double top, double width, double height);
    // A negative width, then a negative height, raise RuntimeException.
    TextItem(const QString& text, double left, double top, double width, double height, StylePtr style);
    // Takes text, box, FieldName, AutoAdjustHeight, WrapLines and shares the
    // style set and metadata; not Aggregate, Formatting, Tag or the
    // background rectangle.
    TextItem(const TextItem& other);

    ItemPtr Clone() const override;
    TextItem* AsTextItem() override { return this; }
    const TextItem* AsTextItem() const override { return this; }
    // The measured height when AutoAdjustHeight is on; Height() is always the stored one.
    Rect Bounds() const override;
    void Render(IRenderer* renderer, const View& view) const override;
    QStringList Keys() const override;


    QString Text() const { return m_sText; }
    // Case counts: only a different text is stored and notified.
    void setText(const QString& text);
    void setText(QString&& text);
    bool AutoAdjustHeight() const { return m_AutoAdjustHeight; }
    void setAutoAdjustHeight(bool on) { m_AutoAdjustHeight = on; }
    bool WrapLines() const { return m_WrapLines; }
    void setWrapLines(bool on) { m_WrapLines = on; }

    // The rectangle drawn behind the text; measuring sets its height.
    std::shared_ptr<RectItem> oBackgroundRect;

    // The text broken into lines at the item's width, in the style it is
    // measured in: the lines whose height Bounds grows to. Every renderer that
    // wraps the text draws these lines, so no line is lost and none is added.
    QList<platform::TextLayout::Line> WrappedLines() const;
    // True when lines as WrappedLines gives them break the text anywhere but
    // at its line ends.
    static bool Wraps(const QList<platform::TextLayout::Line>& lines);
    // The style the item is measured in: its own style set alone.
    platform::TextStyle MeasureStyle() const;

protected:
    bool LookupProperty(const QString& name, QVariant& value) const override;

private:
    double CalculateTextHeight() const;

    struct LinesCache {
        QString text;
        double width;
        platform::TextStyle style;
        QList<platform::TextLayout::Line> lines;
        double lineHeight;
    };
    std::shared_ptr<const LinesCache> measuredLines() const;
    mutable QMutex m_linesLock;
    mutable std::shared_ptr<const LinesCache> m_lines;

    bool m_AutoAdjustHeight = false;
    QString m_sText;
    bool m_WrapLines = false;
};

// The item as a text item; null for no item and for every other kind.
inline TextItem* textItemOf(const ItemPtr& item) { return item ? item->AsTextItem() : nullptr; }
inline const TextItem* textItemOf(const Item* item) { return item ? item->AsTextItem() : nullptr; }

// Brings a text into UTF-8: bytes without an encoding are read as UTF-8, bytes
// in a named encoding are converted from it. A QString is already Unicode and
// is returned unchanged.
QString BuildEncoding(const QByteArray& bytes, std::optional<QStringConverter::Encoding> encoding = std::nullopt);
inline QString BuildEncoding(const QString& text) { return text; }
inline QString BuildEncoding(QString&& text) { return std::move(text); }

} // namespace ZRP_Vorlen
