#include "StyleTestSupport.h"

#include "ButtonsInView.h"
#include "TestSupport.h"
#include "report/design/StyleCanvases.h"
#include "report/design/winStyleEditor.h"
#include "ui/SegmentedControl.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>

using namespace OXB_PrintKit;
using styletest::color;

namespace {

PrintStylePtr addStyle(const QString& name, const QString& type, qint64 size = 12)
{
    auto s = PrintStyle::Create();
    s->Name = name;
    s->Type = type;
    s->TextSize = size;
    EnsureDictStyles().setValue(name, s);
    return s;
}

class StyleEditor : public styletest::StyleSheetFixture {
protected:
    void SetUp() override
    {
        StyleSheetFixture::SetUp();
        body = addStyle(QStringLiteral("body"), QStringLiteral("Text"), 10);
        def = addStyle(QStringLiteral("DEFAULTSTYLE"), QStringLiteral("Text"));
        frame = addStyle(QStringLiteral("Frame"), QStringLiteral("Shape"));
        amp = addStyle(QStringLiteral("A&B"), QString());
        previousPicker = ColorCanvas::setColorPicker([this](const QColor&, QWidget*) { return pickAnswer; });
    }
    void TearDown() override
    {
        ColorCanvas::setColorPicker(previousPicker);
        StyleSheetFixture::TearDown();
    }

    std::unique_ptr<winStyleEditor> open()
    {
        auto w = std::make_unique<winStyleEditor>();
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }
    QStringList rowTexts(const winStyleEditor& w, int column) const
    {
        QStringList texts;
        for (int i = 0; i < w.lst()->topLevelItemCount(); ++i)
            texts << w.lst()->topLevelItem(i)->text(column);
        return texts;
    }
    int rowOf(const winStyleEditor& w, const QString& name) const { return rowTexts(w, 0).indexOf(name); }
    void clickRow(winStyleEditor& w, const QString& name, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTreeWidgetItem* item = w.lst()->topLevelItem(rowOf(w, name));
        ASSERT_NE(item, nullptr) << name.toStdString();
        QTest::mouseClick(w.lst()->viewport(), Qt::LeftButton, mods, w.lst()->visualItemRect(item).center());
    }
    void clickSegment(winStyleEditor& w, int index) { QTest::mouseClick(w.segAddEditDelete()->button(index), Qt::LeftButton); }
    void retype(QLineEdit* field, const QString& text)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }
    bool editEnabled(const winStyleEditor& w) const { return w.segAddEditDelete()->button(1)->isEnabled(); }
    bool deleteEnabled(const winStyleEditor& w) const { return w.segAddEditDelete()->button(2)->isEnabled(); }

    testsupport::RecordingPrompter prompter;
    PrintStylePtr body, def, frame, amp;
    std::optional<QColor> pickAnswer;
    ColorCanvas::ColorPicker previousPicker;
};

} // namespace

TEST_F(StyleEditor, OpensOnTheDefaultStyleWithTheListSorted)
{
    auto w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Style Editor"));
    EXPECT_EQ(w->size(), QSize(759, 505));
    EXPECT_EQ(rowTexts(*w, 0), (QStringList{QStringLiteral("A&B"), QStringLiteral("body"),
                                            QStringLiteral("DEFAULTSTYLE"), QStringLiteral("Frame")}));
    EXPECT_EQ(rowTexts(*w, 1), (QStringList{QString(), QStringLiteral("Text"), QStringLiteral("Text"),
                                            QStringLiteral("Shape")}));
    EXPECT_EQ(w->lst()->headerItem()->text(0), QStringLiteral("Styles"));
    EXPECT_EQ(w->lst()->headerItem()->text(1), QStringLiteral("Type"));
    ASSERT_EQ(w->lst()->selectedItems().size(), 1);
    EXPECT_EQ(w->lst()->selectedItems().first()->text(0), QStringLiteral("DEFAULTSTYLE"));
    EXPECT_TRUE(w->cvsControls()->isVisible());
    EXPECT_EQ(w->tfName()->text(), QStringLiteral("DEFAULTSTYLE"));
    EXPECT_FALSE(w->tfName()->isEnabled()) << "browsing";
    EXPECT_FALSE(w->btnSave()->isVisible());
    EXPECT_TRUE(editEnabled(*w));
    EXPECT_TRUE(deleteEnabled(*w));
    EXPECT_EQ(w->pmAlignment()->count(), 3);
    EXPECT_EQ(w->pmAlignment()->currentText(), QStringLiteral("Left"));
    EXPECT_EQ(w->taSample()->toPlainText(), winStyleEditor::SampleText());
    // The labels stand where the window's layout puts them.
    ASSERT_NE(w->label(0), nullptr);
    EXPECT_EQ(w->label(0)->text(), QStringLiteral("Name:"));
    EXPECT_EQ(w->label(0)->mapTo(w.get(), QPoint(0, 0)), QPoint(332, 56));
    EXPECT_EQ(w->label(22)->mapTo(w.get(), QPoint(0, 0)), QPoint(581, 163));
    EXPECT_EQ(w->tfSize()->mapTo(w.get(), QPoint(0, 0)), QPoint(652, 165));

    // Display shows the window modally until Done closes it.
    QTimer::singleShot(0, w.get(), [&w] { QTest::mouseClick(w->btnDone(), Qt::LeftButton); });
    w->Display();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->lst()->selectedItems().size(), 1);

    // Without a default style nothing is selected.
    ResetDictStyles();
    addStyle(QStringLiteral("Only"), QStringLiteral("Text"));
    auto w2 = open();
    EXPECT_TRUE(w2->lst()->selectedItems().isEmpty());
    EXPECT_FALSE(w2->cvsControls()->isVisible());
}

TEST_F(StyleEditor, SelectionDecidesPanelEditAndDelete)
{
    auto w = open();
    clickRow(*w, QStringLiteral("Frame"));
    EXPECT_TRUE(w->cvsControls()->isVisible());
    EXPECT_EQ(w->tfName()->text(), QStringLiteral("Frame"));
    EXPECT_TRUE(w->RbShape()->isChecked());
    EXPECT_FALSE(w->rbText()->isChecked());

    clickRow(*w, QStringLiteral("body"), Qt::ControlModifier);
    EXPECT_EQ(w->lst()->selectedItems().size(), 2);
    EXPECT_FALSE(w->cvsControls()->isVisible());
    EXPECT_FALSE(editEnabled(*w));
    EXPECT_TRUE(deleteEnabled(*w));
    EXPECT_EQ(w->tfName()->text(), QStringLiteral("Frame")) << "hiding keeps the fields";

    w->lst()->clearSelection();
    EXPECT_FALSE(w->cvsControls()->isVisible());
    EXPECT_FALSE(editEnabled(*w));
    EXPECT_FALSE(deleteEnabled(*w));
    EXPECT_TRUE(w->segAddEditDelete()->button(0)->isEnabled());

    // A style without a known type shows both type buttons off.
    clickRow(*w, QStringLiteral("A&B"));
    EXPECT_FALSE(w->RbShape()->isChecked());
    EXPECT_FALSE(w->rbText()->isChecked());
}

TEST_F(StyleEditor, EditingChangesTheStyleInPlace)
{
    auto w = open();
    clickRow(*w, QStringLiteral("body"));
    clickSegment(*w, 1);
    EXPECT_TRUE(w->tfName()->isEnabled());
    EXPECT_TRUE(w->btnSave()->isVisible());
    EXPECT_FALSE(w->lst()->isEnabled());
    EXPECT_FALSE(w->btnDone()->isEnabled());
    EXPECT_EQ(w->oSelectedStyle.get(), body.get());
    EXPECT_EQ(w->tfSize()->text(), QStringLiteral("10.0")); // in the field's mask "###.0"

    retype(w->tfSize(), QStringLiteral("9.5"));
    QTest::mouseClick(w->cbBold(), Qt::LeftButton);
    pickAnswer = color(0x00FF0000);
    QTest::mouseClick(w->cvTextColor(), Qt::LeftButton);
    EXPECT_EQ(platform::colorToValue(w->cvTextColor()->cColor), 0x00FF0000u);
    EXPECT_EQ(w->taSample()->currentFont().pointSizeF(), 9.5) << "the sample keeps the fraction";
    EXPECT_EQ(w->taSample()->currentFont().bold(), true);
    pickAnswer.reset();  // cancelled: the colour stays
    QTest::mouseClick(w->cvTextColor(), Qt::LeftButton);
    EXPECT_EQ(platform::colorToValue(w->cvTextColor()->cColor), 0x00FF0000u);

    QTest::mouseClick(w->btnSave(), Qt::LeftButton);
    EXPECT_EQ(body->TextSize, 9);
    EXPECT_TRUE(body->Bold);
    EXPECT_EQ(platform::colorToValue(body->TextColor), 0x00FF0000u);
    EXPECT_EQ(body->Type, QStringLiteral("Text"));
    EXPECT_EQ(DictStyles()->Lookup(QStringLiteral("body")).get(), body.get());
    EXPECT_EQ(DictStyles()->Count(), 4);
    // Back to browsing, the fields cleared.
    EXPECT_FALSE(w->btnSave()->isVisible());
    EXPECT_TRUE(w->lst()->isEnabled());
    EXPECT_TRUE(w->btnDone()->isEnabled());
    EXPECT_EQ(w->tfSize()->text(), QStringLiteral("12.0"));
    EXPECT_EQ(w->tfLineWidth()->text(), QStringLiteral("1.0"));
    EXPECT_TRUE(prompter.dialogs().isEmpty());
}

TEST_F(StyleEditor, UnlistedFontAndAlignmentSurviveAnEdit)
{
    body->TextFont = QStringLiteral("No Such Font Kestrome");
    body->TextAlign = QStringLiteral("Justify");
    auto w = open();
    clickRow(*w, QStringLiteral("body"));
    EXPECT_EQ(w->pmFonts()->currentText(), body->TextFont);
    EXPECT_EQ(w->pmAlignment()->currentText(), QStringLiteral("Justify"));
    clickSegment(*w, 1);
    QTest::mouseClick(w->cbItalic(), Qt::LeftButton);
    QTest::mouseClick(w->btnSave(), Qt::LeftButton);
    EXPECT_EQ(body->TextFont, QStringLiteral("No Such Font Kestrome"));
    EXPECT_EQ(body->TextAlign, QStringLiteral("Justify"));
    EXPECT_TRUE(body->Italic);
}

TEST_F(StyleEditor, RenamingOntoAnotherStyleAsksFirst)
{
    auto w = open();
    clickRow(*w, QStringLiteral("body"));
    clickSegment(*w, 1);
    retype(w->tfName(), QStringLiteral("FRAME"));

    prompter.queueAnswer(platform::DialogButton::Cancel);
    QTest::mouseClick(w->btnSave(), Qt::LeftButton);
    ASSERT_EQ(prompter.dialogs().size(), 1);
    EXPECT_EQ(prompter.dialogs().first().message, QStringLiteral("A style with that name already exists."));
    EXPECT_EQ(prompter.dialogs().first().actionCaption, QStringLiteral("Replace"));
    EXPECT_EQ(DictStyles()->Lookup(QStringLiteral("Frame")).get(), frame.get());
    EXPECT_EQ(body->Name, QStringLiteral("body"));
    EXPECT_TRUE(w->btnSave()->isVisible()) << "still editing";
    EXPECT_TRUE(w->RenamedStyles().isEmpty());

    prompter.queueAnswer(platform::DialogButton::Action);
    QTest::mouseClick(w->btnSave(), Qt::LeftButton);
    EXPECT_EQ(DictStyles()->Count(), 3);
    EXPECT_EQ(DictStyles()->Lookup(QStringLiteral("frame")).get(), body.get());
    EXPECT_FALSE(DictStyles()->HasKey(QStringLiteral("body")));
    EXPECT_EQ(rowTexts(*w, 0), (QStringList{QStringLiteral("A&B"), QStringLiteral("DEFAULTSTYLE"), QStringLiteral("FRAME")}));

    // A change of letter case alone asks nothing and keeps one entry.
    clickRow(*w, QStringLiteral("A&B"));
    clickSegment(*w, 1);
    retype(w->tfName(), QStringLiteral("a&b"));
    QTest::mouseClick(w->btnSave(), Qt::LeftButton);
    EXPECT_EQ(prompter.dialogs().size(), 2);
    EXPECT_EQ(DictStyles()->Count(), 3);
    EXPECT_TRUE(DictStyles()->Keys().contains(QStringLiteral("a&b")));
    EXPECT_EQ(amp->Type, QStringLiteral("Shape")) << "no type chosen saves a shape";

    // The items of a renamed style follow it: the renames in the order saved.
    using Rename = QPair<QString, QString>;
    EXPECT_EQ(w->RenamedStyles(), (QVector<Rename>{{QStringLiteral("body"), QStringLiteral("FRAME")},
                                                   {QStringLiteral("A&B"), QStringLiteral("a&b")}}));
    clickRow(*w, QStringLiteral("FRAME"));
    clickSegment(*w, 1);
    QTest::mouseClick(w->cbBold(), Qt::LeftButton);
    QTest::mouseClick(w->btnSave(), Qt::LeftButton);  // no rename
    EXPECT_EQ(w->RenamedStyles().size(), 2);
}

TEST_F(StyleEditor, AddAndCancel)
{
    auto w = open();
    clickSegment(*w, 0);
    EXPECT_TRUE(w->cvsControls()->isVisible());
    EXPECT_EQ(w->tfName()->text(), QString());
    retype(w->tfName(), QStringLiteral("Dropped"));
    QTest::mouseClick(w->btnCancel(), Qt::LeftButton);
    EXPECT_FALSE(DictStyles()->HasKey(QStringLiteral("Dropped")));
    EXPECT_FALSE(w->btnSave()->isVisible());

    clickSegment(*w, 0);
    retype(w->tfName(), QStringLiteral("Totals"));
    QTest::mouseClick(w->RbShape(), Qt::LeftButton, {}, QPoint(8, 10));
    EXPECT_EQ(w->PagePanel1()->currentIndex(), 1);
    QTest::mouseClick(w->rbText(), Qt::LeftButton, {}, QPoint(8, 10));  // on the indicator
    EXPECT_TRUE(w->rbText()->isChecked());
    EXPECT_EQ(w->PagePanel1()->currentIndex(), 0);
    retype(w->tfSize(), QStringLiteral("x"));
    QTest::mouseClick(w->btnSave(), Qt::LeftButton);
    const PrintStylePtr totals = DictStyles()->Lookup(QStringLiteral("Totals"));
    ASSERT_TRUE(totals);
    EXPECT_EQ(totals->Type, QStringLiteral("Text"));
    EXPECT_EQ(totals->TextSize, 12) << "a size that is no number keeps the new style's";
    ASSERT_EQ(prompter.dialogs().size(), 1);
    EXPECT_EQ(prompter.dialogs().first().message, QStringLiteral("Size was left empty; it stays 12."))
        << "the mask takes no letter";
    EXPECT_EQ(DictStyles()->Count(), 5);
    EXPECT_NE(rowOf(*w, QStringLiteral("Totals")), -1);
}

// On a large screen the editor keeps its designed places. On 1280 x 720 at
// scale 2 (640 x 360) its body scrolls only up and down, the list narrower,
// and Add / Edit / Delete, Done and, while a style is edited, Save and Cancel
// stay in view along the window's bottom, where Save still saves.
TEST_F(StyleEditor, OnASmallScreenTheButtonsStayInViewAndTheBodyScrollsOnlyUpAndDown)
{
    for (const QRect area : {QRect(0, 0, 1920, 1080), QRect(0, 0, 640, 360)}) {
        SCOPED_TRACE(area.width());
        layoutcheck::FakeArea screen(area);
        ui::FitEveryWindowOnShow();
        auto w = open();
        QApplication::sendPostedEvents();
        EXPECT_TRUE(area.contains(w->frameGeometry()));
        clickSegment(*w, 0);
        ASSERT_TRUE(w->btnSave()->isVisible());
        layoutcheck::ExpectNoControlCoversAnother(w.get());
        layoutcheck::ExpectButtonsInViewAndNoSidewaysScroll(w.get());
        const auto at = [&w](const QWidget* c) { return layoutcheck::inWindow(c, w.get()); };
        if (area.width() > 759) {
            EXPECT_EQ(w->size(), QSize(759, 505));
            EXPECT_EQ(at(w->lst()), QRect(28, 20, 272, 431));
            EXPECT_EQ(at(w->cvsControls()), QRect(312, 34, 438, 428));
            EXPECT_EQ(at(w->segAddEditDelete()), QRect(28, 463, 159, 24));
            EXPECT_EQ(at(w->btnCancel()), QRect(572, 432, 80, 20));
            EXPECT_EQ(at(w->btnSave()), QRect(664, 432, 80, 20));
            EXPECT_EQ(at(w->btnDone()), QRect(670, 474, 80, 20));
        } else {
            EXPECT_LT(w->height(), 505);
            EXPECT_TRUE(w->findChild<QScrollArea*>(QStringLiteral("scroll"))->verticalScrollBar()->isVisible());
            EXPECT_GE(w->lst()->width(), 130);
            EXPECT_EQ(w->width() - at(w->btnDone()).right() - 1, 9) << "Done keeps its margin to the right edge";
            EXPECT_EQ(at(w->btnSave()).y(), at(w->btnDone()).y()) << "Save and Cancel beside Done";
            retype(w->tfName(), QStringLiteral("Narrow"));
            QTest::mouseClick(w->btnSave(), Qt::LeftButton);
            EXPECT_TRUE(DictStyles()->HasKey(QStringLiteral("Narrow")));
            EXPECT_FALSE(w->btnSave()->isVisible());
            EXPECT_TRUE(w->btnDone()->isEnabled());
        }
        w->close();
        ui::FitEveryWindowOnShow(false);
    }
}

namespace {

// The room a field gives its text, as the style lays the field out.
int textRoom(const QWidget* field)
{
    QStyle* style = field->style();
    if (const auto* edit = qobject_cast<const QLineEdit*>(field)) {
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.rect = edit->rect();
        option.lineWidth = edit->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
        option.state |= QStyle::State_Sunken;
        const QRect contents = style->subElementRect(QStyle::SE_LineEditContents, &option, edit);
        constexpr int kLineEditMargin = 2; // on each side of the text, inside the contents
        const QMargins margins = edit->textMargins();
        return contents.width() - margins.left() - margins.right() - 2 * kLineEditMargin;
    }
    const auto* menu = qobject_cast<const QComboBox*>(field);
    QStyleOptionComboBox option;
    option.initFrom(menu);
    option.rect = menu->rect();
    option.editable = menu->isEditable();
    option.frame = menu->hasFrame();
    option.currentText = menu->currentText();
    return style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, menu).width() - 2;
}

// Each field of the editor shows its whole text: the size as a plain number,
// every field's and pop-up's text within the room it has, the sample's words
// within its width, and the captions whole.
void expectFieldsWhole(winStyleEditor& w, const QString& size)
{
    EXPECT_EQ(w.tfSize()->displayText().trimmed(), size) << "the size reads as a number";
    for (QLineEdit* field : {w.tfName(), w.tfSize(), w.tfLineWidth(), w.tfCornerWidth(), w.tfCornerHeight()}) {
        SCOPED_TRACE(field->displayText().toStdString());
        EXPECT_LE(field->fontMetrics().horizontalAdvance(field->displayText()), textRoom(field));
        EXPECT_GE(field->height(), field->fontMetrics().height());
    }
    for (QComboBox* menu : {w.pmFonts(), w.pmAlignment()}) {
        SCOPED_TRACE(menu->currentText().toStdString());
        EXPECT_LE(menu->fontMetrics().horizontalAdvance(menu->currentText()), textRoom(menu));
    }
    // Every alignment the pop-up offers fits it.
    for (int i = 0; i < w.pmAlignment()->count(); ++i)
        EXPECT_LE(w.pmAlignment()->fontMetrics().horizontalAdvance(w.pmAlignment()->itemText(i)), textRoom(w.pmAlignment()))
            << w.pmAlignment()->itemText(i).toStdString();
    // The sample does not scroll sideways: a line wider than it would be cut.
    QTextEdit* sample = w.taSample();
    EXPECT_LE(sample->document()->idealWidth(), sample->viewport()->width());
    layoutcheck::ExpectNoControlCoversAnother(&w);
}

} // namespace

// The fields of the editor show their whole values on a large screen and at
// scale 2 (640 x 360): the size field "10.0", not "10 ." with the point
// dangling after an empty place of its mask, also for a new style and in the
// shape page's fields. What the field holds is still the style's size.
TEST_F(StyleEditor, EveryFieldShowsItsWholeValue)
{
    addStyle(QStringLiteral("Large"), QStringLiteral("Text"), 60)->TextAlign = QStringLiteral("Center");
    addStyle(QStringLiteral("Huge"), QStringLiteral("Text"), 100)->TextAlign = QStringLiteral("Right");
    frame->LineWidth = 12.5;
    frame->CornerWidth = 100;
    for (const QRect area : {QRect(0, 0, 1920, 1080), QRect(0, 0, 640, 360)}) {
        SCOPED_TRACE(area.width());
        layoutcheck::FakeArea screen(area);
        ui::FitEveryWindowOnShow();
        auto w = open();
        QApplication::sendPostedEvents();
        struct Case {
            const char* style;
            const char* size;
        };
        for (const Case c : {Case{"body", "10.0"}, Case{"Large", "60.0"}, Case{"Huge", "100.0"}, Case{"Frame", "12.0"}}) {
            SCOPED_TRACE(c.style);
            clickRow(*w, QString::fromLatin1(c.style));
            expectFieldsWhole(*w, QString::fromLatin1(c.size));
            EXPECT_EQ(w->tfSize()->text(), QString::fromLatin1(c.size));
        }
        // A size typed in reads so once the field is left, its fraction kept.
        clickRow(*w, QStringLiteral("body"));
        clickSegment(*w, 1);
        for (const auto& [typed, shown] : {std::pair{"60", "60.0"}, std::pair{"9.5", "9.5"}}) {
            retype(w->tfSize(), QString::fromLatin1(typed));
            QTest::keyClick(w->tfSize(), Qt::Key_Tab);
            expectFieldsWhole(*w, QString::fromLatin1(shown));
        }
        EXPECT_EQ(w->taSample()->currentFont().pointSizeF(), 9.5);
        QTest::mouseClick(w->btnCancel(), Qt::LeftButton);
        EXPECT_EQ(body->TextSize, 10);
        // The shape page shows its fields too.
        clickRow(*w, QStringLiteral("Frame"));
        clickSegment(*w, 1);
        QTest::mouseClick(w->RbShape(), Qt::LeftButton, {}, QPoint(8, 10));
        ASSERT_EQ(w->PagePanel1()->currentIndex(), 1);
        expectFieldsWhole(*w, QStringLiteral("12.0"));
        EXPECT_EQ(w->tfCornerWidth()->text(), QStringLiteral("100.0"));
        QTest::mouseClick(w->btnCancel(), Qt::LeftButton);
        // A new style starts at 12, and so does the editor once it is saved.
        clickSegment(*w, 0);
        QTest::mouseClick(w->rbText(), Qt::LeftButton, {}, QPoint(8, 10));
        expectFieldsWhole(*w, QStringLiteral("12.0"));
        retype(w->tfName(), QStringLiteral("New"));
        QTest::mouseClick(w->btnSave(), Qt::LeftButton);
        EXPECT_EQ(DictStyles()->Lookup(QStringLiteral("New"))->TextSize, 12);
        EXPECT_EQ(w->tfSize()->displayText().trimmed(), QStringLiteral("12.0"));
        DictStyles()->Remove(QStringLiteral("New"));
        w->close();
        ui::FitEveryWindowOnShow(false);
    }
}

TEST_F(StyleEditor, DeleteAsksAndRemovesTheSelectedStyles)
{
    auto w = open();
    w->lst()->clearSelection();
    clickSegment(*w, 2);
    EXPECT_TRUE(prompter.dialogs().isEmpty()) << "nothing selected, nothing asked";

    clickRow(*w, QStringLiteral("A&B"));
    clickRow(*w, QStringLiteral("DEFAULTSTYLE"), Qt::ControlModifier);
    prompter.queueAnswer(platform::DialogButton::Cancel);
    clickSegment(*w, 2);
    ASSERT_EQ(prompter.dialogs().size(), 1);
    EXPECT_EQ(prompter.dialogs().first().message, QStringLiteral("Are you sure you want to delete this style?"));
    EXPECT_EQ(prompter.dialogs().first().icon, platform::MessageDialogSpec::Icon::Question);
    EXPECT_EQ(DictStyles()->Count(), 4);
    EXPECT_TRUE(w->lst()->selectedItems().isEmpty()) << "the list is rebuilt";

    clickRow(*w, QStringLiteral("A&B"));
    clickRow(*w, QStringLiteral("DEFAULTSTYLE"), Qt::ControlModifier);
    prompter.queueAnswer(platform::DialogButton::Action);
    clickSegment(*w, 2);
    EXPECT_EQ(DictStyles()->Keys(), (QStringList{QStringLiteral("body"), QStringLiteral("Frame")}));
    EXPECT_EQ(rowTexts(*w, 0), (QStringList{QStringLiteral("body"), QStringLiteral("Frame")}));
}

TEST_F(StyleEditor, NumberFieldsTakeDigitsAndPointsOnly)
{
    auto w = open();
    clickRow(*w, QStringLiteral("Frame"));
    clickSegment(*w, 1);
    QTest::mouseClick(w->RbShape(), Qt::LeftButton, {}, QPoint(8, 10));
    EXPECT_EQ(w->PagePanel1()->currentIndex(), 1);
    for (QLineEdit* field : {w->tfLineWidth(), w->tfCornerWidth(), w->tfCornerHeight()}) {
        field->setFocus();
        field->clear();
        // A decimal comma is taken as well.
        QTest::keyClicks(field, QStringLiteral("7a-, .5.x"));
        EXPECT_EQ(field->text(), QStringLiteral("7,.5."));
        // The editing keys are swallowed; a value is corrected by typing over it.
        for (Qt::Key k : {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down,
                          Qt::Key_Home, Qt::Key_End, Qt::Key_Return, Qt::Key_Escape})
            QTest::keyClick(field, k);
        EXPECT_EQ(field->text(), QStringLiteral("7,.5."));
        EXPECT_EQ(field->cursorPosition(), 5);
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("7.5"));
        EXPECT_EQ(field->text(), QStringLiteral("7.5"));
    }
    // Tab still moves the focus on.
    w->tfLineWidth()->setFocus();
    QTest::keyClick(w->tfLineWidth(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w->tfCornerWidth());

    // The size takes at most three digits before its point, and a sign.
    w->tfSize()->setFocus();
    w->tfSize()->selectAll();
    QTest::keyClick(w->tfSize(), Qt::Key_Backspace);
    QTest::keyClicks(w->tfSize(), QStringLiteral("a-1"));
    EXPECT_EQ(w->tfSize()->inputMask(), QStringLiteral("###.0"));
    EXPECT_EQ(w->tfSize()->text(), QStringLiteral("-1."));
    w->tfSize()->selectAll();
    QTest::keyClick(w->tfSize(), Qt::Key_Backspace);
    QTest::keyClicks(w->tfSize(), QStringLiteral("12345"));
    EXPECT_EQ(w->tfSize()->text(), QStringLiteral("123.4"));

    // The sample follows the fields: 96 by 96 on the 100 by 100 canvas.
    ASSERT_TRUE(w->cvShapeSample()->oSample);
    EXPECT_EQ(w->cvShapeSample()->oSample->width, 96.0);
    EXPECT_EQ(w->cvShapeSample()->oSample->borderWidth, 7.5);
    EXPECT_EQ(w->cvShapeSample()->oSample->cornerWidth, 7.5);

    QTest::mouseClick(w->btnSave(), Qt::LeftButton);
    EXPECT_EQ(frame->LineWidth, 7.5);
    EXPECT_EQ(frame->CornerHeight, 7.5);
    EXPECT_EQ(frame->Type, QStringLiteral("Shape"));
}

// A decimal comma typed into a number field is the decimal point: "1,5" is
// never 15 (the key dropped) nor 1 (the number read up to the comma). A text
// with more than one separator is no number and keeps the stored value.
TEST_F(StyleEditor, ADecimalCommaIsReadAsThePoint)
{
    auto w = open();
    clickRow(*w, QStringLiteral("Frame"));
    clickSegment(*w, 1);
    QTest::mouseClick(w->RbShape(), Qt::LeftButton, {}, QPoint(8, 10));
    retype(w->tfLineWidth(), QStringLiteral("1,5"));
    EXPECT_EQ(w->tfLineWidth()->text(), QStringLiteral("1,5"));
    retype(w->tfCornerWidth(), QStringLiteral("2,25"));
    retype(w->tfCornerHeight(), QStringLiteral("1,2,5"));
    ASSERT_TRUE(w->cvShapeSample()->oSample);
    EXPECT_EQ(w->cvShapeSample()->oSample->borderWidth, 1.5);
    const qsizetype before = prompter.dialogs().size();
    QTest::mouseClick(w->btnSave(), Qt::LeftButton);
    EXPECT_EQ(frame->LineWidth, 1.5);
    EXPECT_EQ(frame->CornerWidth, 2.25);
    EXPECT_EQ(frame->CornerHeight, 0.0);
    const QList<platform::MessageDialogSpec> boxes = prompter.dialogs().mid(before);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first().message, QStringLiteral("Corner Height does not hold a number (\u201C1,2,5\u201D); it stays 0."));

    // The size's mask has no place for a comma: it goes to the mask's point,
    // as a point does.
    QString shown[2];
    qint64 saved[2] = {0, 0};
    const char* typed[2] = {"2.5", "2,5"};
    for (int i = 0; i < 2; ++i) {
        body->TextSize = 10;
        clickRow(*w, QStringLiteral("body"));
        clickSegment(*w, 1);
        retype(w->tfSize(), QString::fromLatin1(typed[i]));
        shown[i] = w->tfSize()->text();
        QTest::mouseClick(w->btnSave(), Qt::LeftButton);
        saved[i] = body->TextSize;
    }
    EXPECT_EQ(shown[1], shown[0]);
    EXPECT_EQ(saved[1], saved[0]);
    EXPECT_LT(saved[1], 10);
}

// Save with a number field the user left without a number: the style keeps
// that field's value and the box names the field, what the user left in it
// (not the size mask's point) and the value kept, and says what became of the
// rest of the edit. A field the user did not touch never raises the box and
// keeps the stored value as it is, even where the field shows it otherwise
// (a size of 0 as an empty mask, a width rounded to one decimal).
TEST_F(StyleEditor, SavingANumberFieldWithoutANumberKeepsItsValueAndSaysSo)
{
    auto zero = addStyle(QStringLiteral("Zero"), QStringLiteral("Text"), 0);
    zero->LineWidth = 1.25;
    frame->CornerWidth = 3;
    const auto emptyField = [](QLineEdit* field) {
        // As the field's context menu does: the editing keys are swallowed.
        field->setFocus();
        field->selectAll();
        field->del();
    };
    const auto typeOver = [](QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    };
    struct Case {
        const char* what;
        QString style;  // empty: a new style through Add
        std::function<void(winStyleEditor&)> edit;
        QString message;  // empty: no box
        QString explanation;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"size cleared, bold ticked", QStringLiteral("body"),
         [&](winStyleEditor& w) {
             retype(w.tfSize(), QString());
             QTest::mouseClick(w.cbBold(), Qt::LeftButton);
         },
         QStringLiteral("Size was left empty; it stays 10."), QStringLiteral("The other changes to the style were saved."),
         [&] {
             EXPECT_EQ(body->TextSize, 10);
             EXPECT_TRUE(body->Bold);
         }},
        {"only the size cleared", QStringLiteral("body"), [&](winStyleEditor& w) { retype(w.tfSize(), QString()); },
         QStringLiteral("Size was left empty; it stays 10."), QStringLiteral("Nothing else of the style was changed."),
         [&] { EXPECT_EQ(body->TextSize, 10); }},
        {"a sign without digits in the size", QStringLiteral("body"),
         [&](winStyleEditor& w) {
             retype(w.tfSize(), QStringLiteral("-"));
             QTest::mouseClick(w.cbItalic(), Qt::LeftButton);
         },
         QStringLiteral("Size does not hold a number (\u201C-\u201D); it stays 10."),
         QStringLiteral("The other changes to the style were saved."),
         [&] {
             EXPECT_EQ(body->TextSize, 10);
             EXPECT_TRUE(body->Italic);
         }},
        {"letters pasted into the line width", QStringLiteral("Frame"),
         [&](winStyleEditor& w) {
             QGuiApplication::clipboard()->setText(QStringLiteral("thick"));
             w.tfLineWidth()->setFocus();
             w.tfLineWidth()->selectAll();
             w.tfLineWidth()->paste();
             typeOver(w.tfCornerHeight(), QStringLiteral("4"));
         },
         QStringLiteral("Line Width does not hold a number (\u201Cthick\u201D); it stays 1."),
         QStringLiteral("The other changes to the style were saved."),
         [&] {
             EXPECT_EQ(frame->LineWidth, 1.0);
             EXPECT_EQ(frame->CornerHeight, 4.0);
             EXPECT_EQ(frame->CornerWidth, 3.0);
         }},
        {"several fields", QStringLiteral("Frame"),
         [&](winStyleEditor& w) {
             emptyField(w.tfLineWidth());
             typeOver(w.tfCornerWidth(), QStringLiteral("."));
             typeOver(w.tfCornerHeight(), QStringLiteral("2.5"));
         },
         QStringLiteral("Line Width was left empty; it stays 1.\n"
                        "Corner Width does not hold a number (\u201C.\u201D); it stays 3."),
         QStringLiteral("The other changes to the style were saved."),
         [&] {
             EXPECT_EQ(frame->LineWidth, 1.0);
             EXPECT_EQ(frame->CornerWidth, 3.0);
             EXPECT_EQ(frame->CornerHeight, 2.5);
         }},
        {"a stored size of 0, only renamed", QStringLiteral("Zero"),
         [&](winStyleEditor& w) {
             EXPECT_EQ(w.tfSize()->text(), QStringLiteral(".")) << "the mask of an empty size";
             retype(w.tfName(), QStringLiteral("Nought"));
         },
         QString(), QString(),
         [&] {
             EXPECT_EQ(zero->Name, QStringLiteral("Nought"));
             EXPECT_EQ(zero->TextSize, 0);
             EXPECT_EQ(zero->LineWidth, 1.25) << "shown rounded, not changed";
         }},
        {"a stored size of 0, the field entered and left", QStringLiteral("Nought"),
         [&](winStyleEditor& w) {
             w.tfSize()->setFocus();
             QTest::keyClick(w.tfSize(), Qt::Key_Tab);
             QTest::mouseClick(w.cbUnderline(), Qt::LeftButton);
         },
         QString(), QString(),
         [&] {
             EXPECT_EQ(zero->TextSize, 0);
             EXPECT_TRUE(zero->Underline);
         }},
        {"a new style with its size cleared", QString(),
         [&](winStyleEditor& w) {
             retype(w.tfName(), QStringLiteral("Fresh"));
             retype(w.tfSize(), QString());
         },
         QStringLiteral("Size was left empty; it stays 12."), QStringLiteral("The new style was saved."),
         [&] {
             const PrintStylePtr fresh = EnsureDictStyles().Lookup(QStringLiteral("Fresh"));
             ASSERT_TRUE(fresh);
             EXPECT_EQ(fresh->TextSize, 12);
         }},
    };
    auto w = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.style.isEmpty()) {
            clickSegment(*w, 0);
        } else {
            clickRow(*w, c.style);
            clickSegment(*w, 1);
        }
        ASSERT_TRUE(w->btnSave()->isVisible());
        const qsizetype before = prompter.dialogs().size();
        c.edit(*w);
        QTest::mouseClick(w->btnSave(), Qt::LeftButton);
        EXPECT_FALSE(w->btnSave()->isVisible()) << "saved";
        const QList<platform::MessageDialogSpec> boxes = prompter.dialogs().mid(before);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(boxes.isEmpty()) << boxes.value(0).message.toStdString();
        } else {
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_EQ(boxes.first().message, c.message);
            EXPECT_EQ(boxes.first().explanation, c.explanation);
        }
        c.check();
    }
}

TEST_F(StyleEditor, SwatchesAndSamplePaint)
{
    ColorCanvas swatch;
    swatch.resize(32, 32);
    swatch.cColor = color(0x000000FF);
    const QImage s = swatch.grab().toImage();
    EXPECT_EQ(s.pixelColor(0, 0), QColor(0, 0, 255));
    EXPECT_EQ(s.pixelColor(31, 31), QColor(0, 0, 255)) << "no border";

    ShapeCanvas sample;
    sample.resize(100, 100);
    EXPECT_EQ(sample.grab().toImage().pixelColor(50, 50), QColor(255, 255, 255));
    ShapeCanvas::RoundRect shape;
    shape.width = 96;
    shape.height = 96;
    shape.fillColor = color(0x0000FF00);
    shape.borderColor = color(0x00FF0000);
    shape.borderWidth = 4;
    sample.oSample = shape;
    const QImage img = sample.grab().toImage();
    EXPECT_EQ(img.pixelColor(50, 50), QColor(0, 255, 0));
    EXPECT_EQ(img.pixelColor(3, 50), QColor(255, 0, 0)) << "the border lies inside the box";
    EXPECT_EQ(img.pixelColor(0, 50), QColor(255, 255, 255));
}

TEST(StyleEditorFormats, NumberTexts)
{
    struct Case {
        double value;
        const char* whole;
        const char* oneDecimal;
    };
    const Case cases[] = {{0, "", ".0"}, {1, "1", "1.0"}, {2.5, "3", "2.5"}, {0.5, "1", ".5"}, {12, "12", "12.0"},
                          {0.04, "", ".0"}, {-1.5, "-2", "-1.5"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(FormatWhole(c.value), QString::fromUtf8(c.whole));
        EXPECT_EQ(FormatOneDecimal(c.value), QString::fromUtf8(c.oneDecimal));
    }
    // The size field's text: the whole number in the mask's three places from
    // the right, its decimal place filled; nothing for 0, and a number too
    // long for the places as it is.
    const std::pair<double, const char*> sizes[] = {{10, " 10.0"}, {9.6, " 10.0"}, {7, "  7.0"}, {100, "100.0"},
                                                    {-5, " -5.0"}, {0, ""}, {1000, "1000"}};
    for (const auto& [value, text] : sizes)
        EXPECT_EQ(SizeFieldText(value), QString::fromUtf8(text)) << value;
    // A typed size the same way, its decimal kept.
    const std::pair<const char*, const char*> typed[] = {{"60.", " 60.0"}, {"9.5", "  9.5"}, {"123.4", "123.4"},
                                                         {"-1.", " -1.0"}, {".5", "   .5"}, {"  7.0", "  7.0"},
                                                         {".", "."},        {"-.", "-."},     {"", ""}};
    for (const auto& [text, shown] : typed)
        EXPECT_EQ(SizeInMask(QString::fromUtf8(text)), QString::fromUtf8(shown)) << text;
}
