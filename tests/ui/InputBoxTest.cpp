#include "TestSupport.h"
#include "UiTestSupport.h"
#include "LayoutChecks.h"
#include "ui/InputBox.h"
#include "ui/modVisualBasic.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QTimer>

namespace {

platform::InputBoxRequest request(const QString& prompt = QStringLiteral("Enter a value:"))
{
    platform::InputBoxRequest r;
    r.prompt = prompt;
    return r;
}

// Runs the dialog and, once it is up, lets the action answer it.
QString runWith(const platform::InputBoxRequest& r, std::function<void(InputBox*)> action)
{
    InputBox* box = InputBox::Instance();
    QTimer::singleShot(0, box, [box, action] { action(box); });
    return box->Run(r);
}

QRect available()
{
    return QGuiApplication::screens().first()->availableGeometry();
}

} // namespace

class InputBoxTest : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        modVisualBasic::CreateScratchPicture();
    }
};

TEST_F(InputBoxTest, AnswersOfOkAndCancel)
{
    platform::InputBoxRequest withList = request();
    withList.list = QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")};
    withList.listLabel = QStringLiteral("Type:");

    const struct {
        const char* name;
        platform::InputBoxRequest req;
        std::function<void(InputBox*)> act;
        QString expected;
    } cases[] = {
        {"cancel after typing and choosing", withList,
         [](InputBox* b) {
             b->txtValue()->setText(QStringLiteral("typed"));
             b->popList()->setCurrentIndex(1);
             b->cmdCancel()->click();
         },
         QString()},
        {"escape", request(),
         [](InputBox* b) {
             b->txtValue()->setText(QStringLiteral("typed"));
             QTest::keyClick(b, Qt::Key_Escape);
         },
         QString()},
        {"ok with an empty field", request(),
         [](InputBox* b) {
             b->txtValue()->clear();
             b->cmdOK()->click();
         },
         QString()},
        {"return presses ok", request(),
         [](InputBox* b) {
             b->txtValue()->setText(QStringLiteral(" kept as typed "));
             QTest::keyClick(b->txtValue(), Qt::Key_Return);
         },
         QStringLiteral(" kept as typed ")},
        {"list shown, nothing chosen or typed", withList,
         [](InputBox* b) {
             b->txtValue()->clear();
             b->cmdOK()->click();
         },
         QStringLiteral("|")},
        {"row chosen, field empty", withList,
         [](InputBox* b) {
             b->popList()->setCurrentIndex(1);
             b->txtValue()->clear();
             b->cmdOK()->click();
         },
         QStringLiteral("Beta|")},
        {"bar typed stays", withList,
         [](InputBox* b) {
             b->popList()->setCurrentIndex(0);
             b->txtValue()->setText(QStringLiteral("a|b"));
             b->cmdOK()->click();
         },
         QStringLiteral("Alpha|a|b")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(runWith(c.req, c.act), c.expected) << c.name;
    EXPECT_FALSE(InputBox::Instance()->isVisible());
}

TEST_F(InputBoxTest, TitleFontAndCaption)
{
    InputBox* box = InputBox::Instance();
    platform::InputBoxRequest r = request();
    r.okCaption = QStringLiteral("Create");
    r.defaultValue = QStringLiteral("initial");
    box->Prepare(r);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Kestrome"));
    EXPECT_EQ(box->dialogFontName(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(box->cmdOK()->text(), QStringLiteral("Create"));
    EXPECT_EQ(box->txtValue()->text(), QStringLiteral("initial"));
    EXPECT_EQ(box->lblPrompt()->text(), QStringLiteral("Enter a value:"));

    r.title = QStringLiteral("Add Activity");
    const QString installed = QFontDatabase::families().first();
    r.fontName = installed;
    r.fontSize = 5;
    box->Prepare(r);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Add Activity"));
    EXPECT_EQ(box->dialogFontName(), installed);
    EXPECT_EQ(box->dialogFontSize(), 7);
    EXPECT_EQ(box->lblPrompt()->font().family(), installed);

    r.fontName = QStringLiteral("No Such Font Anywhere");
    r.fontSize = 100;
    box->Prepare(r);
    EXPECT_EQ(box->dialogFontName(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(box->dialogFontSize(), 72);
    EXPECT_EQ(box->txtValue()->font().pointSize(), 72);
    // The Windows font falls back to the desktop's default family.
    EXPECT_EQ(box->txtValue()->font().family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
}

TEST_F(InputBoxTest, WidthFollowsTheParent)
{
    InputBox* box = InputBox::Instance();
    QWidget parent;
    parent.resize(900, 500);
    platform::InputBoxRequest r = request();
    r.parent = &parent;
    r.valueLabel = QStringLiteral("Name:");
    box->Prepare(r);
    EXPECT_EQ(box->width(), 600);
    EXPECT_EQ(box->lblPrompt()->width(), 560);
    EXPECT_FALSE(box->lblValueLabel()->isHidden());
    EXPECT_EQ(box->lblValueLabel()->geometry().left(), 20);
    EXPECT_EQ(box->lblValueLabel()->width(), 180);
    EXPECT_EQ(box->txtValue()->geometry().left(), 220);
    EXPECT_EQ(box->txtValue()->width(), 360);
    // The buttons follow the right edge.
    EXPECT_EQ(box->cmdOK()->geometry(), QRect(600 - 20 - 69, box->height() - 14 - 21, 69, 21));

    r.valueLabel.clear();
    box->Prepare(r);
    EXPECT_TRUE(box->lblValueLabel()->isHidden());
    EXPECT_EQ(box->txtValue()->geometry().left(), 20);
    EXPECT_EQ(box->txtValue()->width(), 560);

    parent.resize(1000, 500);
    box->Prepare(r);
    EXPECT_EQ(box->width(), 666);
}

TEST_F(InputBoxTest, PositionWithoutParent)
{
    InputBox* box = InputBox::Instance();
    platform::InputBoxRequest r = request();
    r.parent = nullptr;
    box->Prepare(r);
    const QRect a = available();
    EXPECT_EQ(box->pos().x(), static_cast<int>((a.width() - box->width()) / 2.0));
    EXPECT_EQ(box->pos().y(), static_cast<int>((a.height() - box->height()) / 2.0));
    r.left = 5000;
    r.top = 40;
    box->Prepare(r);
    EXPECT_EQ(box->pos().x(), a.width() - 50);
    EXPECT_EQ(box->pos().y(), 40);
}

TEST_F(InputBoxTest, TallPromptGrowsTheDialogForGood)
{
    InputBox* box = InputBox::Instance();
    const int height0 = box->height();
    const int labelHeight0 = box->lblPrompt()->height();
    const QRect field0 = box->txtValue()->geometry();
    // Taller than the prompt label as it stands (the dialog is shared).
    QString tall;
    qint64 h = 0;
    while (h <= labelHeight0 + 20) {
        tall += QStringLiteral("A line of the prompt that needs room\n");
        h = modVisualBasic::TextHeight(tall, box->lblPrompt()->width(), QStringLiteral("MS Sans Serif"), 12);
    }
    platform::InputBoxRequest r = request(tall);
    ASSERT_GT(h, labelHeight0);
    box->Prepare(r);
    const int grown = height0 + static_cast<int>(h) - labelHeight0;
    EXPECT_EQ(box->height(), grown);
    EXPECT_EQ(box->lblPrompt()->height(), h);
    EXPECT_EQ(box->txtValue()->y(), field0.y() + grown - height0);
    EXPECT_EQ(box->lblListLabel()->y(), 58); // the small labels stay put

    box->Prepare(request(QStringLiteral("Short")));
    EXPECT_EQ(box->height(), grown);
}

TEST_F(InputBoxTest, ListRowsAreReplacedAndNoneIsChosen)
{
    InputBox* box = InputBox::Instance();
    platform::InputBoxRequest r = request();
    r.list = QStringList{QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")};
    r.listLabel = QStringLiteral("Destination Type:");
    box->Prepare(r);
    ASSERT_FALSE(box->popList()->isHidden());
    EXPECT_FALSE(box->lblListLabel()->isHidden());
    ASSERT_EQ(box->popList()->count(), 3);
    EXPECT_EQ(box->popList()->itemText(2), QStringLiteral("Three"));
    EXPECT_EQ(box->popList()->currentIndex(), -1);
    const int W = box->width();
    EXPECT_EQ(box->lblListLabel()->width(), static_cast<int>(W / 3.0 - 20));
    EXPECT_EQ(box->popList()->width(), static_cast<int>(W / 3.0 * 2 - 40));
    EXPECT_EQ(box->popList()->x(), box->lblListLabel()->width() + 40);

    box->Prepare(request());
    EXPECT_TRUE(box->popList()->isHidden());
    EXPECT_TRUE(box->lblListLabel()->isHidden());

    r.list = QStringList{QStringLiteral("X"), QStringLiteral("Y")};
    box->Prepare(r);
    EXPECT_EQ(box->popList()->count(), 2);

    // A list without its label shows no pop-up.
    r.listLabel.clear();
    box->Prepare(r);
    EXPECT_TRUE(box->popList()->isHidden());
}

TEST_F(InputBoxTest, FieldSelectsItsTextOnFocus)
{
    InputBox* box = InputBox::Instance();
    const QString answer = runWith(request(), [](InputBox* b) {
        b->txtValue()->setText(QStringLiteral("default"));
        b->txtValue()->deselect();
        QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
        QCoreApplication::sendEvent(b->txtValue(), &in);
        EXPECT_EQ(b->txtValue()->selectedText(), QStringLiteral("default"));
        b->cmdOK()->click();
    });
    EXPECT_EQ(answer, QStringLiteral("default"));
    (void)box;
}

TEST_F(InputBoxTest, FormsGoThroughThePrompter)
{
    testsupport::RecordingPrompter prompter;
    prompter.queueInputAnswer(QStringLiteral("Writing"));
    QWidget parent;
    EXPECT_EQ(InputBox::ShowDialog5(QStringLiteral("Enter a name for the new activity."), QStringLiteral("Add Activity"),
                                    QString(), &parent, QStringLiteral("Create")),
              QStringLiteral("Writing"));
    EXPECT_EQ(InputBox::ShowDialog8(QStringLiteral("Select"), QStringLiteral("Add Publish Destination"), QString(),
                                    &parent, QStringLiteral("Create"), QVariantList{QStringLiteral("Web"), 3},
                                    QStringLiteral("Destination Type:"), QStringLiteral("Destination Name:")),
              QString());
    EXPECT_EQ(InputBox::ShowDialog2(QStringLiteral("p"), nullptr), QString());
    const auto asked = prompter.inputBoxes();
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked[0].title, QStringLiteral("Add Activity"));
    EXPECT_EQ(asked[0].okCaption, QStringLiteral("Create"));
    EXPECT_EQ(asked[0].parent, &parent);
    EXPECT_EQ(asked[0].fontSize, 12);
    EXPECT_FALSE(asked[0].list.has_value());
    ASSERT_TRUE(asked[1].list.has_value());
    EXPECT_EQ(*asked[1].list, (QStringList{QStringLiteral("Web"), QStringLiteral("3")}));
    EXPECT_EQ(asked[1].valueLabel, QStringLiteral("Destination Name:"));
    EXPECT_EQ(asked[2].title, QStringLiteral("Kestrome"));
    EXPECT_EQ(asked[2].okCaption, QStringLiteral("OK"));
}

TEST_F(InputBoxTest, WorkerThreadWaitsForTheMainThreadDialog)
{
    const platform::InputBoxHandler previous = platform::setInputBoxHandler(ui::RunInputBox);
    QString answer;
    QThread* worker = QThread::create([&answer] {
        answer = platform::prompter().InputBox(request(QStringLiteral("From a script")));
    });
    // Answer the dialog once it is up on the main thread.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [] {
        InputBox* b = InputBox::Instance();
        if (b->isVisible()) {
            b->txtValue()->setText(QStringLiteral("typed on main"));
            b->cmdOK()->click();
        }
    });
    poll.start();
    worker->start();
    QElapsedTimer t;
    t.start();
    while (!worker->isFinished() && t.elapsed() < 10000)
        QTest::qWait(10);
    poll.stop();
    ASSERT_TRUE(worker->wait(1000));
    delete worker;
    EXPECT_EQ(answer, QStringLiteral("typed on main"));
    platform::setInputBoxHandler(previous);
}

TEST_F(InputBoxTest, TabOrderAndParentUse)
{
    InputBox* box = InputBox::Instance();
    platform::InputBoxRequest r = request();
    r.list = QStringList{QStringLiteral("A")};
    r.listLabel = QStringLiteral("List:");
    box->Prepare(r);
    auto next = [](QWidget* w) {
        do
            w = w->nextInFocusChain();
        while (w->focusPolicy() == Qt::NoFocus || w->isHidden());
        return w;
    };
    EXPECT_EQ(next(box->txtValue()), box->cmdOK());
    EXPECT_EQ(next(box->cmdOK()), box->cmdCancel());
    EXPECT_EQ(next(box->cmdCancel()), box->popList());

    // Shown within a parent, the dialog goes back to being a window of its own afterwards.
    QWidget parent;
    parent.resize(600, 400);
    parent.show();
    r.parent = &parent;
    QWidget* seenParent = nullptr;
    const QString answer = runWith(r, [&seenParent](InputBox* b) {
        seenParent = b->parentWidget();
        b->popList()->setCurrentIndex(0);
        b->cmdOK()->click();
    });
    EXPECT_EQ(answer, QStringLiteral("A|") + box->txtValue()->text());
    EXPECT_EQ(seenParent, &parent);
    EXPECT_EQ(box->parentWidget(), nullptr);
    EXPECT_EQ(box->width(), 400);
}

TEST_F(InputBoxTest, OpensCentredOverItsWindow)
{
    const QRect a = available();
    // Parents in the middle, and near the edges of the screen: the dialog's
    // centre is the parent's, as far as the screen's room allows.
    const QPoint places[] = {{a.left() + 100, a.top() + 100}, {a.right() - 300, a.top() + 50}, {a.left(), a.bottom() - 200}};
    for (const QPoint& place : places) {
        QWidget parent;
        parent.setGeometry(QRect(place, QSize(450, 300)));
        parent.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
        platform::InputBoxRequest r = request();
        r.parent = &parent;
        QRect shown;
        QSize client;
        runWith(r, [&shown, &client](InputBox* b) {
            shown = b->frameGeometry();
            client = b->size();
            b->cmdOK()->click();
        });
        // Before its first showing the dialog cannot know its frame.
        const int slack = 2 + (shown.width() - client.width()) + (shown.height() - client.height());
        const QRect frame = parent.frameGeometry();
        QPoint expected(frame.x() + (frame.width() - shown.width()) / 2, frame.y() + (frame.height() - shown.height()) / 2);
        expected.setX(std::clamp(expected.x(), a.left(), a.right() + 1 - shown.width()));
        expected.setY(std::clamp(expected.y(), a.top(), a.bottom() + 1 - shown.height()));
        EXPECT_LE((shown.topLeft() - expected).manhattanLength(), slack) << place.x() << "," << place.y();
        EXPECT_TRUE(a.adjusted(-slack, -slack, slack, slack).contains(shown)) << place.x() << "," << place.y();
        EXPECT_NE(shown.topLeft(), a.topLeft()) << "not at the screen's corner";
    }

    // Without a parent, over the active window; a place of its own wins.
    QWidget active;
    active.setGeometry(QRect(a.left() + 40, a.top() + 60, 500, 350));
    active.show();
    active.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&active));
    InputBox* box = InputBox::Instance();
    platform::InputBoxRequest r = request();
    box->Prepare(r);
    const QRect frame = active.frameGeometry();
    const QRect own = box->frameGeometry();
    EXPECT_LE((own.topLeft() - QPoint(frame.x() + (frame.width() - own.width()) / 2,
                                      frame.y() + (frame.height() - own.height()) / 2))
                  .manhattanLength(),
              4); // the frame of a hidden dialog is the window system's guess
    r.left = 30;
    r.top = 40;
    box->Prepare(r);
    EXPECT_EQ(box->pos(), QPoint(30, 40));
}

TEST_F(InputBoxTest, LabelsAreNeverCut)
{
    // The labels of "Add Publish Destination", with parents of several widths.
    InputBox* box = InputBox::Instance();
    for (int parentWidth : {300, 450, 600, 900}) {
        QWidget parent;
        parent.resize(parentWidth, 400);
        platform::InputBoxRequest r = request(QStringLiteral("Select the type and enter a name for the new publish destination."));
        r.parent = &parent;
        r.list = QStringList{QStringLiteral("Sheet")};
        r.listLabel = QStringLiteral("Destination Type:");
        r.valueLabel = QStringLiteral("Destination Name:");
        box->Prepare(r);
        const int W = box->width();
        const struct {
            QLabel* label;
            QWidget* field;
        } rows[] = {{box->lblListLabel(), box->popList()}, {box->lblValueLabel(), box->txtValue()}};
        for (const auto& row : rows) {
            const QString text = row.label->text();
            EXPECT_GE(row.label->width(), row.label->sizeHint().width()) << parentWidth << " " << text.toStdString();
            EXPECT_GE(row.label->width(), row.label->fontMetrics().horizontalAdvance(text)) << parentWidth;
            EXPECT_EQ(row.label->x(), 20) << parentWidth;
            // The field starts after the label and still ends 20 pixels
            // before the right edge.
            EXPECT_GE(row.field->x(), row.label->geometry().right() + 1 + 20) << parentWidth;
            EXPECT_NEAR(row.field->geometry().right() + 1, W - 20, 1) << parentWidth;
        }
    }
}

// 1280 x 720 at scale 2 (640 x 360), with its pop-up and both labels: no
// control on another, none off the dialog, no text cut.
TEST_F(InputBoxTest, NoControlCoversAnotherOnASmallScreen)
{
    const QRect area(0, 0, 640, 360);
    FakeArea fake(area);
    InputBox* box = InputBox::Instance();
    platform::InputBoxRequest r = request(QStringLiteral("Where should the entries of this week go?"));
    r.list = QStringList{QStringLiteral("One"), QStringLiteral("Two")};
    r.listLabel = QStringLiteral("Destination Type:");
    r.valueLabel = QStringLiteral("Name:");
    box->Prepare(r);
    box->show();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(area.contains(box->frameGeometry()));
    layoutcheck::ExpectNoControlCoversAnother(box);
    box->hide();
}
