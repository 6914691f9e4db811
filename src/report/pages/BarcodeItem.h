#pragma once
#include "report/pages/Item.h"

#include "platform/Dictionary.h"

namespace ZRP_Vorlen {

// A placed barcode: a box, a symbology number (libzint's) and the text to
// encode. The model computes no bars; renderers draw it.
class BarcodeItem : public Item, public IPlaced {
public:
    BarcodeItem(double left, double top, double width, double height);
    // Symbology 8 ("Code 39"), empty text. Negative sizes raise RuntimeException.
    BarcodeItem(double left, double top, double width, double height, StylePtr style);
    // Takes box and symbology, and also the text, the style set and the
    // metadata, so a copy draws the same barcode.
    BarcodeItem(const BarcodeItem& source);

    ItemPtr Clone() const override;
    Rect Bounds() const override;
    void Render(IRenderer* renderer, const View& view) const override;
    QStringList Keys() const override;

    double Left() const override { return m_dLeft; }
    void setLeft(double v) override { changeValue(m_dLeft, v); }
    double Top() const override { return m_dTop; }
    void setTop(double v) override { changeValue(m_dTop, v); }
    double Width() const { return m_dWidth; }
    void setWidth(double v) { changeValue(m_dWidth, v); }
    double Height() const { return m_dHeight; }
    void setHeight(double v) { changeValue(m_dHeight, v); }

    qint64 BarcodeFormat() const { return m_iBarcodeFormat; }
    void setBarcodeFormat(qint64 format);
    QString Text() const { return m_sText; }
    void setText(const QString& text);

    // A new dictionary from symbology number to display name on every call,
    // in the table's order.
    static platform::Dictionary Formats();

protected:
    bool LookupProperty(const QString& name, QVariant& value) const override;

private:
    double m_dHeight = 0;
    double m_dLeft = 0;
    double m_dTop = 0;
    double m_dWidth = 0;
    qint64 m_iBarcodeFormat = 0;
    QString m_sText;
};

} // namespace ZRP_Vorlen
