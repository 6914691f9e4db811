// The wheel over the preview's Scale pop-up: without the keyboard focus it
// keeps the scale.
#include "PreviewTestSupport.h"
#include "WheelTurns.h"

#include "report/render/ZRP_VorlenViewer.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

using testsupport::over;
using testsupport::turnWheel;

TEST(PreviewWheel, TheScaleChangesOnlyWhenItsPopUpHasTheFocus)
{
    previewtest::PreviewPrompter prompter;
    platform::Prompter* old = platform::setPrompter(&prompter);
    {
        PreviewCC preview;
        preview.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
        QApplication::setActiveWindow(&preview);
        QComboBox* scale = preview.pmSize();
        scale->setCurrentIndex(3);
        ASSERT_EQ(scale->currentText(), QStringLiteral("100%"));
        const double before = preview.ctlViewer()->Scale();
        preview.txtPageNumber()->setFocus(Qt::TabFocusReason);

        turnWheel(&preview, over(scale, QPoint(10, scale->height() / 2)), -120);
        EXPECT_EQ(scale->currentText(), QStringLiteral("100%"));
        EXPECT_EQ(preview.ctlViewer()->Scale(), before);
        EXPECT_FALSE(scale->hasFocus());

        scale->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(scale->hasFocus());
        turnWheel(&preview, over(scale, QPoint(10, scale->height() / 2)), -120);
        EXPECT_EQ(scale->currentText(), QStringLiteral("200%"));
    }
    platform::setPrompter(old);
}
