#include "InspectorTestSupport.h"

#include "report/common/ccOKCancel.h"
#include "report/design/PrintBand.h"
#include "report/design/ScriptArea.h"
#include "report/designer/inspector/dlgMargins.h"
#include "report/designer/inspector/winConstants.h"
#include "report/designer/inspector/winEditTextProperty.h"
#include "report/designer/inspector/winInput.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace inspectortest;
using designertest::whenModal;

namespace {

class DialogsTest : public InspectorTest {};

// ---- margins

TEST_F(DialogsTest, MarginsComeBackAsShownAfterOk)
{
    dlgMargins dlg;
    double l = 12.34, r = 0, t = 36, b = 0;
    whenModal([&](QWidget*) {
        EXPECT_EQ(dlg.txtLeft()->text(), "12.3");
        EXPECT_EQ(dlg.txtTop()->text(), "36.0");
        dlg.txtBottom()->setText(" 7.5 ");
        dlg.ccOKCancel1()->pbLeft()->click();
    });
    EXPECT_TRUE(dlg.Display(l, r, t, b));
    EXPECT_DOUBLE_EQ(l, 12.3);
    EXPECT_DOUBLE_EQ(r, 0);
    EXPECT_DOUBLE_EQ(t, 36);
    EXPECT_DOUBLE_EQ(b, 7.5);
}

TEST_F(DialogsTest, MarginsThatAreNoNumberOrNegativeKeepTheDialogOpen)
{
    dlgMargins dlg;
    double l = 1, r = 2, t = 3, b = 4;
    int round = 0;
    std::function<void(QWidget*)> step = [&](QWidget*) {
        switch (round++) {
        case 0:
            dlg.txtLeft()->setText("  ");
            dlg.txtTop()->setText("");
            break;
        case 1: dlg.txtLeft()->setText("abc"); break;
        case 2: dlg.txtLeft()->setText("-5"); break;
        default: dlg.ccOKCancel1()->pbRight()->click(); return;
        }
        dlg.ccOKCancel1()->pbLeft()->click();
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.focusWidget(), dlg.txtLeft());
        whenModal(step);
    };
    whenModal(step);
    EXPECT_FALSE(dlg.Display(l, r, t, b));
    EXPECT_EQ(ask.dialogs.size(), 3); // one message per press of OK
    EXPECT_EQ(ask.explanations().value(0), "Invalid Margin");
    EXPECT_EQ((QList<double>{l, r, t, b}), (QList<double>{1, 2, 3, 4}));
}

// A typed margin reads the same in every locale: a decimal comma is the
// point ("0,250" is a quarter, never 250), and a text with more than one
// separator is no margin.
TEST(MarginTexts, ADecimalCommaIsThePointInEveryLocale)
{
    const QLocale old;
    struct Case {
        const char* text;
        double margin; // negative: refused
    } cases[] = {{"0,5", 0.5}, {"0,250", 0.25}, {"1,000", 1}, {"1.5", 1.5}, {" 2 ", 2},
                 {"1,2,5", -1}, {"1.000,5", -1}, {"1,5.", -1}, {"abc", -1}};
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany),
                                  QLocale(QLocale::French, QLocale::France)}) {
        QLocale::setDefault(locale);
        for (const Case& c : cases) {
            const std::optional<double> read = dlgMargins::ReadMargin(QString::fromLatin1(c.text));
            if (c.margin < 0)
                EXPECT_FALSE(read) << c.text << " " << locale.name().toStdString();
            else
                EXPECT_EQ(read, std::optional<double>(c.margin)) << c.text << " " << locale.name().toStdString();
        }
    }
    QLocale::setDefault(old);
}

TEST_F(DialogsTest, EscapeAndTheCloseBoxCancelTheMargins)
{
    for (int way = 0; way < 2; ++way) {
        dlgMargins dlg;
        double l = 1, r = 2, t = 3, b = 4;
        whenModal([&](QWidget* w) {
            dlg.txtLeft()->setText("9");
            if (way == 0)
                QTest::keyClick(dlg.txtLeft(), Qt::Key_Escape);
            else
                w->close();
        });
        EXPECT_FALSE(dlg.Display(l, r, t, b)) << way;
        EXPECT_DOUBLE_EQ(l, 1);
    }
}

// ---- one line of text

TEST_F(DialogsTest, InputRefusesABlankEntryWhenAMessageIsSet)
{
    winInput w;
    int round = 0;
    std::function<void(QWidget*)> step = [&](QWidget*) {
        if (round++ == 0) {
            QTest::keyClicks(w.txtInput(), "   ");
            w.ccOKCancelInstance()->pbLeft()->click();
            EXPECT_TRUE(w.isVisible());
            whenModal(step);
            return;
        }
        QTest::keyClicks(w.txtInput(), "a@b.c ");
        QTest::keyClick(w.txtInput(), Qt::Key_Return);
    };
    whenModal(step);
    const QString got = w.GetInput("Address", "OK", "Cancel", "An address is needed.", false);
    EXPECT_EQ(got, "   a@b.c ");
    EXPECT_FALSE(w.bCancelled);
    ASSERT_EQ(ask.boxes.size(), 1);
    EXPECT_EQ(ask.boxes.first(), "Validation Error\n\nAn address is needed.");
}

TEST_F(DialogsTest, InputCancelIsToldByBCancelled)
{
    for (int way = 0; way < 2; ++way) {
        winInput w;
        w.txtInput()->setText("start");
        whenModal([&](QWidget*) {
            w.txtInput()->end(false);
            QTest::keyClicks(w.txtInput(), "abc");
            if (way == 0)
                w.ccOKCancelInstance()->pbRight()->click();
            else
                QTest::keyClick(w.txtInput(), Qt::Key_Escape);
        });
        EXPECT_EQ(w.GetInput("Name", "OK", "Cancel", "", false), "startabc");
        EXPECT_TRUE(w.bCancelled) << way;
    }
    // A masked entry gives the real text.
    {
        winInput w;
        whenModal([&](QWidget*) {
            EXPECT_EQ(w.txtInput()->echoMode(), QLineEdit::Password);
            w.txtInput()->setText("s3cret");
            w.ccOKCancelInstance()->pbLeft()->click();
        });
        EXPECT_EQ(w.GetInput("Key", "OK", "Cancel", "A key is needed.", true), "s3cret");
        EXPECT_FALSE(w.bCancelled);
    }
    // Without a Cancel button only OK ends it.
    winInput w;
    whenModal([&](QWidget*) {
        EXPECT_TRUE(w.ccOKCancelInstance()->pbRight()->isHidden());
        QTest::keyClick(w.txtInput(), Qt::Key_Escape);
        EXPECT_TRUE(w.isVisible());
        w.ccOKCancelInstance()->pbLeft()->click();
    });
    EXPECT_EQ(w.GetInput("Name", "OK", "", "", false), "");
    EXPECT_FALSE(w.bCancelled);
}

TEST_F(DialogsTest, APictureNameIsOneFileNameAndCancelStoresNothing)
{
    int round = 0;
    std::function<void(QWidget*)> step = [&](QWidget* w) {
        auto* field = w->findChild<QLineEdit*>("txtInput");
        auto* bar = w->findChild<ccOKCancel*>("ccOKCancelInstance");
        ASSERT_TRUE(field && bar);
        if (round++ == 0) {
            EXPECT_EQ(bar->pbLeft()->text(), "Store");
            field->setText("../logo");
            bar->pbLeft()->click();
            EXPECT_TRUE(w->isVisible());
            whenModal(step);
            return;
        }
        field->setText("logo");
        bar->pbRight()->click();
    };
    whenModal(step);
    EXPECT_EQ(winInput::AskPictureName(), "");
    EXPECT_EQ(ask.boxes.size(), 1);

    whenModal([](QWidget* w) {
        w->findChild<QLineEdit*>("txtInput")->setText("logo");
        w->findChild<ccOKCancel*>("ccOKCancelInstance")->pbLeft()->click();
    });
    EXPECT_EQ(winInput::AskPictureName(), "logo");
}

// ---- constants

QStringList rowsOf(QTreeWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(0) + "=" + list->topLevelItem(i)->text(1);
    return out;
}

TEST_F(DialogsTest, ConstantsOkSavesTrimmedRowsInANewDictionary)
{
    platform::Dictionary mine;
    mine.setValue(QStringLiteral("Company"), QStringLiteral("Acme"));
    winConstants w;
    whenModal([&](QWidget*) {
        EXPECT_EQ(rowsOf(w.lst()), QStringList{"Company=Acme"});
        w.btnAdd()->click();
        EXPECT_EQ(w.EditedCell(), qMakePair(1, 0));
        w.lst()->closePersistentEditor(w.lst()->topLevelItem(1), 0);
        w.lst()->topLevelItem(1)->setText(0, "  City ");
        w.lst()->topLevelItem(1)->setText(1, " Paris  ");
        w.ccOKCancel1()->pbLeft()->click();
    });
    const platform::Dictionary got = w.Display(mine);
    ASSERT_FALSE(got.isNil());
    EXPECT_FALSE(got.sameTable(mine));
    EXPECT_EQ(got.Count(), 2);
    EXPECT_EQ(got.Value("city").toString(), "Paris");
    EXPECT_EQ(mine.Count(), 1);
}

TEST_F(DialogsTest, ConstantsValidationNamesTheFirstFault)
{
    winConstants w;
    int round = 0;
    std::function<void(QWidget*)> step = [&](QWidget*) {
        auto* list = w.lst();
        switch (round++) {
        case 0:
            w.btnAdd()->click();
            w.btnAdd()->click();
            w.ccOKCancel1()->pbLeft()->click();
            EXPECT_EQ(w.EditedCell(), qMakePair(1, 0));
            break;
        case 1:
            list->topLevelItem(1)->setText(0, "new KEY");
            w.btnAdd()->click();
            list->topLevelItem(2)->setText(0, " ");
            w.ccOKCancel1()->pbLeft()->click(); // duplicates above, a value without key below
            EXPECT_EQ(w.EditedCell(), qMakePair(2, 0));
            break;
        default:
            w.ccOKCancel1()->pbRight()->click();
            return;
        }
        whenModal(step);
    };
    whenModal(step);
    EXPECT_TRUE(w.Display(platform::Dictionary()).isNil());
    EXPECT_EQ(ask.explanations(),
              (QStringList{"You cannot have duplicate keys.", "Have value but missing key."}));
}

TEST_F(DialogsTest, ConstantsEscapeIsCancel)
{
    platform::Dictionary mine;
    mine.setValue(QStringLiteral("a"), QStringLiteral("1"));
    winConstants w;
    whenModal([&](QWidget*) {
        w.btnAdd()->click();
        w.lst()->closePersistentEditor(w.lst()->topLevelItem(1), 0);
        QTest::keyClick(w.lst(), Qt::Key_Escape);
    });
    EXPECT_TRUE(w.Display(mine).isNil());
    EXPECT_EQ(mine.Count(), 1);
}

TEST_F(DialogsTest, ConstantsCloseBoxReturnsTheDictionaryGiven)
{
    platform::Dictionary mine;
    winConstants w;
    whenModal([&](QWidget* win) {
        w.btnAdd()->click();
        win->close();
    });
    EXPECT_TRUE(w.Display(mine).sameTable(mine));
    EXPECT_EQ(mine.Count(), 0);
}

TEST_F(DialogsTest, ConstantsTabWalksTheCellsRoundTheList)
{
    winConstants w;
    platform::Dictionary d;
    d.setValue(QStringLiteral("a"), QStringLiteral("1"));
    d.setValue(QStringLiteral("b"), QStringLiteral("2"));
    w.mKeyValueDictionary = d;
    w.Load();
    const struct {
        int row, column;
        bool shift;
        int toRow, toColumn;
    } cases[] = {{0, 0, false, 0, 1}, {0, 1, false, 1, 0}, {1, 1, false, 0, 0},
                 {1, 1, true, 1, 0},  {1, 0, true, 0, 1},  {0, 0, true, 1, 1}};
    for (const auto& c : cases) {
        EXPECT_TRUE(w.lst_CellKeyDown(c.row, c.column, true, c.shift));
        EXPECT_EQ(w.EditedCell(), qMakePair(c.toRow, c.toColumn)) << c.row << c.column << c.shift;
    }
    EXPECT_FALSE(w.lst_CellKeyDown(0, 0, false, false));

    // A real Tab in an open cell keeps its text and opens the next cell.
    winConstants fresh;
    fresh.mKeyValueDictionary = d;
    fresh.Load();
    winConstants& v = fresh;
    v.show();
    v.lst()->editItem(v.lst()->topLevelItem(0), 0);
    QTRY_VERIFY(QApplication::focusWidget() && qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    editor->setText("alpha");
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(v.lst()->topLevelItem(0)->text(0), "alpha");
    EXPECT_EQ(v.EditedCell(), qMakePair(0, 1));

    // Remove without a selected row changes nothing.
    w.lst()->clearSelection();
    w.btnRemove()->click();
    EXPECT_EQ(w.lst()->topLevelItemCount(), 2);
}

// ---- long texts

TEST_F(DialogsTest, TheLongTextEditorReturnsTheTextOnOkOnly)
{
    for (const char* name : {"Script", "SCRIPT", "Data"}) {
        for (bool ok : {true, false}) {
            winEditTextProperty w;
            whenModal([&](QWidget*) {
                const bool script = QString::fromLatin1(name).compare("Script", Qt::CaseInsensitive) == 0;
                EXPECT_EQ(w.lblScript() != nullptr, script) << name;
                EXPECT_EQ(w.txtEdit()->geometry(), script ? QRect(20, 32, 606, 261) : QRect(20, 12, 606, 281)) << name;
                EXPECT_EQ(w.txtEdit()->EditorType, script ? QString::fromLatin1(name) : QString());
                EXPECT_EQ(w.windowTitle(), QStringLiteral("Edit %1 Property").arg(name));
                w.txtEdit()->moveCursor(QTextCursor::End);
                QTest::keyClick(w.txtEdit(), Qt::Key_Tab);
                QTest::keyClicks(w.txtEdit(), "y");
                if (ok)
                    w.ccOKCancelInstance()->pbLeft()->click();
                else
                    QTest::keyClick(w.txtEdit(), Qt::Key_Escape);
            });
            EXPECT_EQ(w.EditText(nullptr, {}, "x", name), ok ? "x\ty" : "x") << name;
        }
    }
}

TEST_F(DialogsTest, TheLongTextEditorKeepsItsBarInTheCorner)
{
    winEditTextProperty w;
    whenModal([&](QWidget*) {
        w.resize(800, 500);
        QApplication::sendPostedEvents();
        const QRect bar = w.ccOKCancelInstance()->geometry();
        EXPECT_EQ(w.width() - bar.right() - 1, 20);
        EXPECT_EQ(w.height() - bar.bottom() - 1, 13);
        EXPECT_EQ(w.lblScript()->width(), 606);
        EXPECT_EQ(w.txtEdit()->width(), 606 + 154);
        w.ccOKCancelInstance()->pbRight()->click();
    });
    w.EditText(nullptr, {}, "", "Script");
    EXPECT_EQ(w.minimumSize(), QSize(64, 64));
}

} // namespace

TEST_F(DialogsTest, TheConstantsLegendShowsItsThreeLinesWhole)
{
    OXB_PropertyListKit::winConstants w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto* legend = w.findChild<QLabel*>(QStringLiteral("lblBuiltIn"));
    ASSERT_NE(legend, nullptr);
    const QFontMetrics fm(legend->font());
    const QStringList lines = legend->text().split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3);
    for (const QString& line : lines)
        EXPECT_LE(fm.horizontalAdvance(line), legend->contentsRect().width()) << line.toStdString();
    EXPECT_GE(legend->contentsRect().height(), 3 * fm.lineSpacing() - fm.leading());
    EXPECT_GE(legend->size().width(), legend->sizeHint().width());
    EXPECT_GE(legend->size().height(), legend->sizeHint().height());
    // Within the window, and clear of the buttons at its left and the OK bar.
    EXPECT_TRUE(w.rect().contains(legend->geometry()));
    for (const char* name : {"btnAdd", "btnRemove", "ccOKCancel1"})
        EXPECT_FALSE(legend->geometry().intersects(w.findChild<QWidget*>(QLatin1String(name))->geometry())) << name;
}
