// The wheel over the style editor's pop-ups while a style is edited: only the
// pop-up the user works in takes it, so Save stores what the user chose.
#include "StyleTestSupport.h"

#include "TestSupport.h"
#include "WheelTurns.h"
#include "report/design/winStyleEditor.h"
#include "ui/SegmentedControl.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace OXB_PrintKit;
using testsupport::over;
using testsupport::turnWheel;

namespace {

class StyleEditorWheel : public styletest::StyleSheetFixture {
protected:
    void SetUp() override
    {
        StyleSheetFixture::SetUp();
        body = PrintStyle::Create();
        body->Name = QStringLiteral("body");
        body->Type = QStringLiteral("Text");
        body->TextSize = 10;
        EnsureDictStyles().setValue(body->Name, body);
    }
    testsupport::RecordingPrompter prompter;
    PrintStylePtr body;
};

} // namespace

TEST_F(StyleEditorWheel, UnfocusedPopUpsKeepTheirChoiceUnderTheWheel)
{
    winStyleEditor w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QApplication::setActiveWindow(&w);
    QTreeWidgetItem* item = w.lst()->findItems(QStringLiteral("body"), Qt::MatchExactly).value(0);
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(w.lst()->viewport(), Qt::LeftButton, {}, w.lst()->visualItemRect(item).center());
    QTest::mouseClick(w.segAddEditDelete()->button(1), Qt::LeftButton);
    ASSERT_TRUE(w.pmAlignment()->isEnabled());
    w.tfName()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(w.tfName()->hasFocus());

    for (QComboBox* popup : {w.pmAlignment(), w.pmFonts()}) {
        SCOPED_TRACE(popup->objectName().toStdString());
        const QString shown = popup->currentText();
        turnWheel(&w, over(popup, QPoint(10, popup->height() / 2)), -120);
        EXPECT_EQ(popup->currentText(), shown);
        EXPECT_FALSE(popup->hasFocus());
    }
    QTest::mouseClick(w.btnSave(), Qt::LeftButton);
    EXPECT_EQ(body->TextAlign, QStringLiteral("Left"));
}
