#pragma once
#include "report/pages/Item.h"

#include "platform/Dictionary.h"

namespace ZRP_Vorlen {

// A placed barcode: a box, a symbology number (libzint's) and the text to
// encode. The model computes no bars; renderers draw it.
class BarcodeItem : public BoxItem {
public:
    BarcodeItem(double left, double top, double width, double height);
    // Symbology 8 ("Code 39"), empty text. Negative sizes raise RuntimeException.
    BarcodeItem(double left, double top, double width, double height, StylePtr style);
    // Takes box and symbology, and also the text, the style set and the
    // metadata, so a copy draws the same barcode.
    BarcodeItem(const BarcodeItem& source);

    ItemPtr Clone() const override;
    void Render(IRenderer* renderer, const View& view) const override;
    QStringList Keys() const override;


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
    qint64 m_iBarcodeFormat = 0;
    QString m_sText;
};

} // namespace ZRP_Vorlen
