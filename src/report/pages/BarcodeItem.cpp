#include "report/pages/BarcodeItem.h"

#include "report/pages/Render.h"
#include "report/pages/ShapeItems.h"
#include "report/pages/StyleSet.h"

namespace ZRP_Vorlen {

BarcodeItem::BarcodeItem(double left, double top, double width, double height)
    : BarcodeItem(left, top, width, height, std::make_shared<StyleSet>())
{
}

BarcodeItem::BarcodeItem(double left, double top, double width, double height, StylePtr style)
    : BoxItem(std::move(style), left, top, width, height)
{
    m_iBarcodeFormat = 8;
}

BarcodeItem::BarcodeItem(const BarcodeItem& source)
    : BoxItem(source)
    , m_iBarcodeFormat(source.m_iBarcodeFormat)
    , m_sText(source.m_sText)
{
    shareFrom(source);
}

ItemPtr BarcodeItem::Clone() const
{
    return std::make_shared<BarcodeItem>(*this);
}

void BarcodeItem::Render(IRenderer* renderer, const View& view) const
{
    if (!renderer)
        throw platform::NilObjectException();
    renderer->Barcode(*this, view);
}

void BarcodeItem::setBarcodeFormat(qint64 format)
{
    if (format == m_iBarcodeFormat)
        return;
    m_iBarcodeFormat = format;
    ItemChanged(*this);
}

void BarcodeItem::setText(const QString& text)
{
    if (text == m_sText)
        return;
    m_sText = text;
    ItemChanged(*this);
}

QStringList BarcodeItem::Keys() const
{
    static const QStringList keys{QStringLiteral("type"), QStringLiteral("left"), QStringLiteral("top"),
        QStringLiteral("width"), QStringLiteral("height")};
    return keys;
}

bool BarcodeItem::LookupProperty(const QString& name, QVariant& value) const
{
    if (keyIs(name, "type")) value = QStringLiteral("barcode");
    else if (keyIs(name, "left")) value = m_dLeft;
    else if (keyIs(name, "top")) value = m_dTop;
    else if (keyIs(name, "width")) value = m_dWidth;
    else if (keyIs(name, "height")) value = m_dHeight;
    else return false;
    return true;
}

platform::Dictionary BarcodeItem::Formats()
{
    struct Entry {
        qint64 number;
        const char* name;
    };
    static const Entry table[] = {
        {68, "Australia Post Redirection"}, {66, "Australia Post Reply Paid"}, {67, "Australia Post Routing"},
        {63, "Australia Post Standard Customer"}, {92, "Aztec Code"}, {128, "Aztec Runes"},
        {140, "Channel Code"}, {18, "Codabar"}, {1, "Code 11"}, {23, "Code 16k"},
        {2, "Code 2 of 5 (Standard)"}, {6, "Code 2 of 5 Data Logic"}, {4, "Code 2 of 5 IATA"},
        {7, "Code 2 of 5 Industrial"}, {3, "Code 2 of 5 Interleaved"}, {129, "Code 32"}, {8, "Code 39"},
        {9, "Code 39 Extended"}, {24, "Code 49"}, {25, "Code 93"}, {20, "Code 128"}, {141, "Code One"},
        {93, "DAFT"}, {71, "Data Matrix"}, {22, "Deutshe Post Identcode"}, {21, "Deutshe Post Leitcode"},
        {90, "Dutch Post KIX Code"}, {13, "EAN"}, {72, "EAN-14"}, {49, "FIM"}, {28, "Flattermarken"},
        {142, "Grid Matrix"}, {16, "GS1-128"}, {29, "GS1 DataBar-14"}, {31, "GS1 DataBar Expanded"},
        {81, "GS1 DataBar Expanded Stacked"}, {30, "GS1 DataBar Limited"},
        {80, "GS1 DataBar-14 Stacked Omnidirectional"}, {112, "HIBC Aztec Code"}, {99, "HIBC Code 39"},
        {98, "HIBC Code 128"}, {102, "HIBC Data Matrix"}, {108, "HIBC MicroPDF417"}, {106, "HIBC PDF417"},
        {104, "HIBC QR Code"}, {69, "ISBN (EAN-13)"}, {89, "ITF-14"}, {76, "Japanese Post"},
        {77, "Korean Post"}, {57, "Maxicode"}, {84, "MicroPDF417"}, {97, "Micro QR Code"},
        {47, "MSI Plessy"}, {75, "NVE-18"}, {55, "PDF417"}, {56, "PDF417 Truncated"},
        {51, "Pharmacode One-Track"}, {53, "Pharmacode Two-Track"}, {82, "PLANET"}, {86, "Plessy Code"},
        {40, "PostNet"}, {52, "PZN"}, {58, "QR Code"}, {70, "Royal Mail 4 State (RM4SCC)"},
        {32, "Telepen Alpha"}, {87, "Telepen Numeric"}, {34, "UPC-A"}, {37, "UPC-E"},
        {85, "USPS OneCode"},
    };
    platform::Dictionary formats;
    for (const Entry& e : table)
        formats.setValue(QVariant(e.number), QString::fromLatin1(e.name));
    return formats;
}

} // namespace ZRP_Vorlen
