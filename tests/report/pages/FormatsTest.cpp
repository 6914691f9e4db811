#include "report/pages/BarcodeItem.h"

#include <gtest/gtest.h>
#include <zint.h>

using namespace ZRP_Vorlen;

TEST(BarcodeFormats, EveryNumberIsLibzintsSymbology)
{
    struct Expected {
        int number;
        int zint;
    } table[] = {{68, BARCODE_AUSREDIRECT}, {66, BARCODE_AUSREPLY}, {67, BARCODE_AUSROUTE}, {63, BARCODE_AUSPOST},
        {92, BARCODE_AZTEC}, {128, BARCODE_AZRUNE}, {140, BARCODE_CHANNEL}, {18, BARCODE_CODABAR},
        {1, BARCODE_CODE11}, {23, BARCODE_CODE16K}, {2, BARCODE_C25STANDARD}, {6, BARCODE_C25LOGIC},
        {4, BARCODE_C25IATA}, {7, BARCODE_C25IND}, {3, BARCODE_C25INTER}, {129, BARCODE_CODE32},
        {8, BARCODE_CODE39}, {9, BARCODE_EXCODE39}, {24, BARCODE_CODE49}, {25, BARCODE_CODE93},
        {20, BARCODE_CODE128}, {141, BARCODE_CODEONE}, {93, BARCODE_DAFT}, {71, BARCODE_DATAMATRIX},
        {22, BARCODE_DPIDENT}, {21, BARCODE_DPLEIT}, {90, BARCODE_KIX}, {13, BARCODE_EANX}, {72, BARCODE_EAN14},
        {49, BARCODE_FIM}, {28, BARCODE_FLAT}, {142, BARCODE_GRIDMATRIX}, {16, BARCODE_GS1_128},
        {29, BARCODE_DBAR_OMN}, {31, BARCODE_DBAR_EXP}, {81, BARCODE_DBAR_EXPSTK}, {30, BARCODE_DBAR_LTD},
        {80, BARCODE_DBAR_OMNSTK}, {112, BARCODE_HIBC_AZTEC}, {99, BARCODE_HIBC_39}, {98, BARCODE_HIBC_128},
        {102, BARCODE_HIBC_DM}, {108, BARCODE_HIBC_MICPDF}, {106, BARCODE_HIBC_PDF}, {104, BARCODE_HIBC_QR},
        {69, BARCODE_ISBNX}, {89, BARCODE_ITF14}, {76, BARCODE_JAPANPOST}, {77, BARCODE_KOREAPOST},
        {57, BARCODE_MAXICODE}, {84, BARCODE_MICROPDF417}, {97, BARCODE_MICROQR}, {47, BARCODE_MSI_PLESSEY},
        {75, BARCODE_NVE18}, {55, BARCODE_PDF417}, {56, BARCODE_PDF417COMP}, {51, BARCODE_PHARMA},
        {53, BARCODE_PHARMA_TWO}, {82, BARCODE_PLANET}, {86, BARCODE_PLESSEY}, {40, BARCODE_POSTNET},
        {52, BARCODE_PZN}, {58, BARCODE_QRCODE}, {70, BARCODE_RM4SCC}, {32, BARCODE_TELEPEN},
        {87, BARCODE_TELEPEN_NUM}, {34, BARCODE_UPCA}, {37, BARCODE_UPCE}, {85, BARCODE_USPS_IMAIL}};

    const platform::Dictionary formats = BarcodeItem::Formats();
    ASSERT_EQ(formats.Count(), qint64(std::size(table)));
    for (qint64 i = 0; i < formats.Count(); ++i) {
        const int number = int(formats.Key(i).toLongLong());
        EXPECT_EQ(number, table[i].number) << "entry " << i;
        EXPECT_EQ(number, table[i].zint) << "entry " << i;
        EXPECT_TRUE(ZBarcode_ValidID(number)) << number;
    }
}

TEST(BarcodeFormats, NamesAndIndependentDictionaries)
{
    platform::Dictionary a = BarcodeItem::Formats();
    const platform::Dictionary b = BarcodeItem::Formats();
    EXPECT_EQ(a.Value(qint64(8)).toString(), "Code 39");
    EXPECT_EQ(a.Value(qint64(142)).toString(), "Grid Matrix");
    EXPECT_EQ(a.Value(qint64(80)).toString(), "GS1 DataBar-14 Stacked Omnidirectional");
    EXPECT_FALSE(a.HasKey(qint64(0)));
    EXPECT_EQ(a.Lookup(qint64(5), qint64(8)), QVariant(qint64(8)));
    EXPECT_EQ(a.Key(0).toLongLong(), 68);
    a.Remove(qint64(8));
    EXPECT_TRUE(b.HasKey(qint64(8)));
    EXPECT_FALSE(a.sameTable(b));
}
