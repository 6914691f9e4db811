#include "UiTestSupport.h"
#include "LayoutChecks.h"
#include "ui/Anchors.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QApplication>
#include <QTest>
#include <QTextEdit>

class AboutTest : public UiFixture {};

TEST(CenteredEdge, TruncatesTowardZeroWithoutClamping)
{
    const struct {
        int outer, inner, expected;
    } cases[] = {{1920, 610, 655}, {1080, 371, 354}, {1920, 611, 654}, {500, 610, -55}, {501, 610, -54}};
    for (const auto& c : cases)
        EXPECT_EQ(ui::CenteredEdge(c.outer, c.inner), c.expected) << c.outer << " " << c.inner;
}

TEST_F(AboutTest, OpensCentredWithTheVersionAndMarksItselfOpen)
{
    ksAbout* w = ksAbout::Instance();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(ksAbout::VersionText(), QStringLiteral("1.3.2        (build 162)"));
    EXPECT_EQ(w->lblVersion()->text(), QStringLiteral("1.3.2        (build 162)"));
    EXPECT_EQ(w->Label4()->text(), QStringLiteral("Version"));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("About Wexmoor Zoruvudiror"));
    EXPECT_EQ(w->size(), QSize(610, 371));
    EXPECT_EQ(w->ImageWell1()->geometry(), QRect(0, 0, 610, 189));
    EXPECT_TRUE(w->TextArea1()->isReadOnly());
    EXPECT_FALSE(w->TextArea1()->toPlainText().isEmpty());
    const QRect screen = QGuiApplication::screens().first()->geometry();
    EXPECT_EQ(w->pos(), QPoint(ui::CenteredEdge(screen.width(), 610), ui::CenteredEdge(screen.height(), 371)));
    EXPECT_TRUE(engine().WindowIsOpen(QStringLiteral("ksAbout")));
    EXPECT_EQ(analytics->views(), QStringList{QStringLiteral("About")});
    EXPECT_TRUE(w->menuHandlers().Has(QStringLiteral("CloseWindow")));
    EXPECT_FALSE(w->menuHandlers().Has(QStringLiteral("FileClose")));
}

TEST_F(AboutTest, SecondOpeningReusesTheWindow)
{
    ksAbout* w = ksAbout::Instance();
    w->show();
    w->move(10, 10);
    EXPECT_EQ(ksAbout::Instance(), w);
    EXPECT_EQ(w->pos(), QPoint(10, 10));
    EXPECT_EQ(analytics->views().size(), 1);

    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ksAbout::Existing(), nullptr);
    EXPECT_FALSE(engine().WindowIsOpen(QStringLiteral("ksAbout")));
    ksAbout::Instance();
    EXPECT_EQ(analytics->views(), (QStringList{QStringLiteral("About"), QStringLiteral("About")}));
}

TEST_F(AboutTest, LastWindowClosedSwitchesToBackground)
{
    ksAbout* about = ksAbout::Instance();
    ksLog* log = ksLog::Instance();
    transforms.clear();
    EXPECT_TRUE(about->menuHandlers().Handle(QStringLiteral("CloseWindow")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(transforms.empty()); // the log window is still open
    EXPECT_TRUE(engine().WindowIsOpen(QStringLiteral("ksLog")));
    log->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(transforms, std::vector<int>{4});
    EXPECT_EQ(engine().CountForegroundWindows(), 0);
}

TEST(WindowTypeName, ClassNameWithoutNamespace)
{
    QLabel label;
    EXPECT_EQ(ui::WindowTypeName(&label), QStringLiteral("QLabel"));
    QObject obj;
    EXPECT_EQ(ui::WindowTypeName(&obj), QStringLiteral("QObject"));
    EXPECT_EQ(ui::WindowTypeName(nullptr), QString());
}

TEST_F(AboutTest, FitsASmallScreenWithTheNoticeFollowing)
{
    // 1280 x 720 at scale factor 2: 640 x 360 points.
    FakeArea fake(QRect(0, 0, 640, 360));
    ksAbout* w = ksAbout::Instance();
    QCoreApplication::sendPostedEvents(); // once shown, with its frame
    EXPECT_TRUE(QRect(0, 0, 640, 360).contains(w->frameGeometry()));
    EXPECT_EQ(w->width(), 610);
    EXPECT_EQ(w->TextArea1()->geometry(), QRect(20, 277, 570, 74 - (371 - w->height())));
    EXPECT_EQ(w->lblVersion()->text(), ksAbout::VersionText());
}

TEST_F(AboutTest, EscapeAndCtrlWClose)
{
    for (const QKeySequence &key : {QKeySequence(Qt::Key_Escape), QKeySequence(QStringLiteral("Ctrl+W"))}) {
        SCOPED_TRACE(key.toString().toStdString());
        ksAbout* w = ksAbout::Instance();
        QApplication::setActiveWindow(w);
        QTest::keySequence(w->TextArea1(), key);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(ksAbout::Existing(), nullptr);
        EXPECT_FALSE(engine().WindowIsOpen(QStringLiteral("ksAbout")));
    }
}

// The About and Log windows on 1280 x 720 at scale 2 (640 x 360): on the
// screen, no control on another, no text cut.
TEST_F(AboutTest, NoControlCoversAnotherOnASmallScreen)
{
    const QRect area(0, 0, 640, 360);
    FakeArea fake(area);
    for (QWidget* w : {static_cast<QWidget*>(ksAbout::Instance()), static_cast<QWidget*>(ksLog::Instance())}) {
        SCOPED_TRACE(w->metaObject()->className());
        w->show();
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(area.contains(w->frameGeometry()));
        layoutcheck::ExpectNoControlCoversAnother(w);
    }
}
