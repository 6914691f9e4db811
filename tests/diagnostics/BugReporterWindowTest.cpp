#include "DiagnosticsTestSupport.h"
#include "LayoutChecks.h"
#include "diagnostics/TextLookup.h"
#include "ui/SpellChecker.h"
#include "ui/WindowFit.h"

#include <QKeyEvent>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

QStringList rows(QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

} // namespace

TEST(BugReporterWindow, IsBuiltHiddenWithItsSettings)
{
    FakeSystemInfo sys;
    BugReporter w;
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.size(), QSize(600, 500));
    EXPECT_EQ(w.minimumSize(), QSize(600, 500));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("BugReporter"));
    EXPECT_EQ(w.Tab()->currentIndex(), 0);
    EXPECT_EQ(w.Tab()->tabText(0), QStringLiteral("Description"));
    EXPECT_EQ(w.Tab()->tabText(1), QStringLiteral("Your details"));
    EXPECT_EQ(w.SendButton()->text(), QStringLiteral("Send"));
    EXPECT_FALSE(w.SendButton()->isDefault());
    EXPECT_FALSE(w.CancelButton()->isDefault());
    EXPECT_EQ(w.iClassification()->count(), 0);
    EXPECT_EQ(w.iName()->text(), QStringLiteral("alice"));
    EXPECT_EQ(w.iComputer()->text(), QStringLiteral("alice-pc"));
    EXPECT_TRUE(w.iCompany()->text().isEmpty());
    EXPECT_FALSE(w.iCompany()->isReadOnly());
    EXPECT_TRUE(w.iDescription()->tabChangesFocus());
    EXPECT_TRUE(w.Timer1()->isActive());
    EXPECT_EQ(w.Timer1()->interval(), 500);
    // The auto-send timer is armed for one minute, once.
    EXPECT_TRUE(w.AutoSendTimer()->isActive());
    EXPECT_TRUE(w.AutoSendTimer()->isSingleShot());
    EXPECT_EQ(w.AutoSendTimer()->interval(), 60000);
}

TEST(BugReporterWindow, ControlsFollowAResize)
{
    FakeSystemInfo sys;
    BugReporter w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(layoutcheck::inWindow(w.iDescription(), &w), QRect(40, 134, 520, 136));
    EXPECT_EQ(layoutcheck::inWindow(w.iSteps(), &w), QRect(40, 314, 520, 117));
    w.Tab()->setCurrentIndex(1);
    EXPECT_EQ(layoutcheck::inWindow(w.iComment(), &w), QRect(187, 254, 373, 177));
    w.Tab()->setCurrentIndex(0);

    w.resize(700, 600);
    QTest::qWait(20);
    ASSERT_EQ(w.size(), QSize(700, 600));
    EXPECT_EQ(w.Tab()->size(), QSize(660, 534));
    EXPECT_EQ(w.iDescription()->size(), QSize(620, 236));
    EXPECT_EQ(layoutcheck::inWindow(w.StepLabel(), &w).top(), 382);
    EXPECT_EQ(layoutcheck::inWindow(w.iSteps(), &w), QRect(40, 414, 620, 117));
    // The status line and the buttons go down with the window's bottom edge.
    EXPECT_EQ(layoutcheck::inWindow(w.SendButton(), &w).topLeft(), QPoint(585, 560));
    EXPECT_EQ(layoutcheck::inWindow(w.CancelButton(), &w).topLeft(), QPoint(478, 560));
    EXPECT_EQ(layoutcheck::inWindow(w.Status(), &w), QRect(20, 560, 346, 20));
    w.Tab()->setCurrentIndex(1);
    EXPECT_EQ(w.iComment()->size(), QSize(473, 277));
    EXPECT_EQ(w.iName()->width(), 473);
    EXPECT_EQ(layoutcheck::inWindow(w.LabelName(), &w), QRect(40, 57, 135, 20));

    // It never gets smaller than its first size.
    w.resize(300, 200);
    EXPECT_EQ(w.size(), QSize(600, 500));
    w.hide();
}

TEST(BugReporterWindow, EscapeActsAsCancel)
{
    FakeSystemInfo sys;
    BugReporter w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QSignalSpy finished(&w, &QDialog::finished);
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.AutoSendTimer()->isActive());
}

TEST(BugReporterWindow, ClassificationLists)
{
    FakeSystemInfo sys;
    BugReporter bug;
    bug.SetClassificationBugReport();
    EXPECT_EQ(rows(bug.iClassification()),
              (QStringList{QString(), QStringLiteral("Not set"), QStringLiteral("Crash"), QStringLiteral("Application frozen"),
                           QString::fromUtf8("Donnée perdu"), QStringLiteral("Security problem"), QStringLiteral("Performance"),
                           QStringLiteral("User interface"), QStringLiteral("Usability"), QStringLiteral("Bug"),
                           QStringLiteral("Important bug")}));
    EXPECT_EQ(bug.iClassification()->currentText(), QString());

    BugReporter feature;
    feature.SetClassificationFeatureRequest();
    EXPECT_EQ(rows(feature.iClassification()),
              (QStringList{QString(), QStringLiteral("Wish"), QStringLiteral("Feature request:"), QStringLiteral("Feature Order")}));
    EXPECT_EQ(feature.iClassification()->currentText(), QString());
}

TEST(BugReporterWindow, AutoSendStopsOnEditOrTabChange)
{
    FakeSystemInfo sys;
    const std::function<void(BugReporter&)> actions[] = {
        [](BugReporter& w) { QTest::keyClick(w.iDescription(), Qt::Key_A); },
        [](BugReporter& w) { w.iSteps()->setPlainText(QStringLiteral("x")); },
        [](BugReporter& w) { w.Tab()->setCurrentIndex(1); },
    };
    for (const auto& act : actions) {
        BugReporter w;
        ASSERT_TRUE(w.AutoSendTimer()->isActive());
        act(w);
        EXPECT_FALSE(w.AutoSendTimer()->isActive());
    }
    // The comment field does not stop it.
    BugReporter w;
    w.iComment()->setPlainText(QStringLiteral("x"));
    EXPECT_TRUE(w.AutoSendTimer()->isActive());
}

TEST(BugReporterWindow, DisableStepsHidesTheStepsAndGrowsTheDescription)
{
    FakeSystemInfo sys;
    BugReporter w;
    w.DisableSteps();
    EXPECT_TRUE(w.StepLabel()->isHidden());
    EXPECT_TRUE(w.iSteps()->isHidden());
    EXPECT_EQ(w.iSteps()->toPlainText(), QStringLiteral("n/a"));
    EXPECT_EQ(w.iDescription()->height(), 269);
    // Changing the steps' text stopped the automatic send.
    EXPECT_FALSE(w.AutoSendTimer()->isActive());
    const QStringList report = w.MakeReport();
    const qsizetype steps = report.indexOf(QStringLiteral("Steps:"));
    ASSERT_GT(steps, 0);
    EXPECT_EQ(report[steps + 1], QStringLiteral("n/a"));
}

TEST(BugReporterWindow, SendCaptionFollowsAltAndConnectivity)
{
    FakeSystemInfo sys;
    ReporterSeams seams;
    struct Case {
        bool online;
        bool alt;
        const char* caption;
    };
    const Case cases[] = {{true, false, "Send"}, {true, true, "Save..."}, {false, false, "Save..."}, {false, true, "Save..."}};
    for (const Case& c : cases) {
        BugReporter w;
        w.HaveInternet = c.online;
        seams.altDown = c.alt;
        w.Timer1_Action();
        EXPECT_EQ(w.SendButton()->text(), QString::fromLatin1(c.caption)) << c.online << c.alt;
    }
    // The real timer does it too, within half a second.
    BugReporter w;
    w.HaveInternet = true;
    seams.altDown = true;
    ASSERT_TRUE(waitUntil([&] { return w.SendButton()->text() == QStringLiteral("Save..."); }, 1500));
    seams.altDown = false;
    ASSERT_TRUE(waitUntil([&] { return w.SendButton()->text() == QStringLiteral("Send"); }, 1500));
}

TEST(BugReporterWindow, ConnectivityNeedsThreeOfTheFiveSites)
{
    FakeSystemInfo sys;
    ReporterSeams seams;
    for (int answering = 0; answering <= 5; ++answering) {
        seams.online(answering);
        seams.looked.clear();
        BugReporter w;
        w.CheckSending();
        EXPECT_EQ(w.HaveInternet, answering >= 3) << answering;
        EXPECT_EQ(w.SendButton()->text(), answering >= 3 ? QStringLiteral("Send") : QStringLiteral("Save...")) << answering;
        EXPECT_EQ(seams.looked, BugReporter::settings().probeSites) << "all five are always asked";
    }
}

TEST(BugReporterWindow, AShorterListOfSitesMustAllAnswer)
{
    FakeSystemInfo sys;
    ReporterSeams seams;
    const struct {
        QStringList sites;
        int answering;
        bool online;
    } cases[] = {
        {{QStringLiteral("a.test"), QStringLiteral("b.test")}, 2, true},
        {{QStringLiteral("a.test"), QStringLiteral("b.test")}, 1, false},
        {{QStringLiteral("a.test")}, 1, true},
        {{QStringLiteral("a.test")}, 0, false},
        {{}, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sites.join(u',').toStdString() + " " + std::to_string(c.answering));
        BugReporter::settings().probeSites = c.sites;
        seams.online(c.answering);
        seams.looked.clear();
        BugReporter w;
        w.CheckSending();
        EXPECT_EQ(w.HaveInternet, c.online);
        EXPECT_EQ(seams.looked, c.sites);
    }
}

TEST(BugReporterWindow, PresetCompanyAndEmail)
{
    FakeSystemInfo sys;
    BugReporter::SetCompanyName(QStringLiteral("ACME"), true);
    BugReporter::SetEmailAddress(QStringLiteral("me@acme.test"), false);
    BugReporter w;
    BugReporter::SetCompanyName(QString(), false);
    BugReporter::SetEmailAddress(QString(), false);
    EXPECT_EQ(w.iCompany()->text(), QStringLiteral("ACME"));
    EXPECT_TRUE(w.iCompany()->isReadOnly());
    EXPECT_EQ(w.iEmail()->text(), QStringLiteral("me@acme.test"));
    EXPECT_FALSE(w.iEmail()->isReadOnly());
    BugReporter later;
    EXPECT_FALSE(later.iCompany()->isReadOnly());
}

TEST(BugReporterTexts, DefaultsAndLookupKeys)
{
    EXPECT_EQ(BugReporter::kSave(), QStringLiteral("Save..."));
    EXPECT_EQ(BugReporter::kClassificationDataLoss(), QString::fromUtf8("Donnée perdu"));
    EXPECT_EQ(BugReporter::kFailedToCreateTextFile(), QString::fromUtf8("Impossible de créé un fichier texte."));
    EXPECT_TRUE(BugReporter::kReasonException().endsWith(QStringLiteral("fix it: ")));
    EXPECT_EQ(BugReporter::kFileSaved(), QStringLiteral("The file was saved.\n\nPlease email it to %. Thank you."));
    EXPECT_EQ(BugReporter::kquitLabel(), QStringLiteral("Quit"));

    QStringList asked;
    diagnostics::setTranslator([&](const QString& key, const QString&) {
        asked << key;
        return key == QLatin1String("BugReporter.kquitLabel") ? QStringLiteral("Beenden") : QString();
    });
    EXPECT_EQ(BugReporter::kquitLabel(), QStringLiteral("Beenden"));
    EXPECT_EQ(BugReporter::kSend(), QStringLiteral("Send"));
    diagnostics::setTranslator({});
    EXPECT_EQ(asked, (QStringList{QStringLiteral("BugReporter.kquitLabel"), QStringLiteral("BugReporter.kSend")}));
    EXPECT_EQ(BugReporter::kquitLabel(), QStringLiteral("Quit"));
}

TEST(BugReporterWindow, TheWholeReasonIsShown)
{
    // Each reason the entry points show, and a long exception message: the
    // reason label holds every wrapped line of its text, and the controls
    // below it neither overlap it nor leave the panel.
    FakeSystemInfo sys;
    ReporterSeams seams;
    struct Seen {
        QString text;
        int needed = 0;
        QRect reason, caption, description;
        int panelHeight = 0;
    };
    QList<Seen> seen;
    seams.onShow = [&seen](BugReporter& w) {
        Seen s;
        s.text = w.Reason()->text();
        s.needed = w.Reason()->heightForWidth(w.Reason()->width());
        s.reason = w.Reason()->geometry();
        s.caption = w.StaticText4()->geometry();
        s.description = w.iDescription()->geometry();
        s.panelHeight = w.iDescription()->parentWidget()->height();
        seen << s;
    };
    BugReporter::showFeatureRequest();
    BugReporter::showBugReport();
    BugReporter::ShowExceptionReporter(QStringLiteral("The file could not be read because its folder is gone. ").repeated(4));
    ASSERT_EQ(seen.size(), 3);
    EXPECT_TRUE(seen[0].text.endsWith(QStringLiteral("public domain.")));
    // The label is as tall as its lines need, and keeps its designed height
    // where they need less; the caption follows at its designed distance.
    constexpr int kDesignedHeight = 35, kCaptionGap = 102 - (55 + 35);
    for (const Seen& s : seen) {
        EXPECT_EQ(s.reason.height(), std::max(kDesignedHeight, s.needed)) << s.text.toStdString();
        EXPECT_EQ(s.caption.top() - (s.reason.y() + s.reason.height()), kCaptionGap) << s.text.toStdString();
        EXPECT_LT(s.caption.bottom(), s.description.top()) << s.text.toStdString();
        EXPECT_GE(s.description.height(), 60) << s.text.toStdString();
        EXPECT_LE(s.description.bottom(), s.panelHeight) << s.text.toStdString();
    }
    // Four sentences take three lines or more at any font: the label grew.
    ASSERT_GT(seen[2].needed, kDesignedHeight) << "the long message fits the designed height";
}

TEST(BugReporterWindow, TheTextAreasCheckSpelling)
{
    FakeSystemInfo sys;
    BugReporter w;
    for (QPlainTextEdit* area : {w.iDescription(), w.iSteps(), w.iComment()})
        EXPECT_NE(ui::SpellChecker::of(area), nullptr) << area->objectName().toStdString();
}

TEST(BugReporterWindow, FitsTheScreenAtScaleTwo)
{
    // 1600 x 1000 at scale factor 2 with a panel: 800 x 480 points.
    const QRect area(0, 20, 800, 480);
    auto old = ui::setAvailableAreaSource([area](const QWidget*) { return area; });
    FakeSystemInfo sys;
    BugReporter w;
    w.show();
    QCoreApplication::sendPostedEvents();
    ui::setAvailableAreaSource(std::move(old));
    const QRect frame = w.frameGeometry();
    EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    // Its designed width, or wider by a scroll bar where the frame leaves the
    // body a little less than its height: it never scrolls sideways.
    EXPECT_GE(w.width(), 600);
    EXPECT_LE(w.width(), 620);
    EXPECT_EQ(layoutcheck::sidewaysScroll(w.findChild<QScrollArea*>(QStringLiteral("scroll"))), 0);
    // The buttons stay inside the window.
    EXPECT_TRUE(w.rect().contains(QRect(w.SendButton()->mapTo(&w, QPoint(0, 0)), w.SendButton()->size())));
}

// On 1280 x 720 at scale 2 (640 x 360) the window scrolls rather than
// squeezing its controls: the labels, the description and the steps keep
// their places, on both tabs, and the window's frame is on the screen.
TEST(BugReporterWindow, NoControlCoversAnotherOnASmallScreen)
{
    const QRect area(0, 0, 640, 360);
    layoutcheck::FakeArea screen(area);
    FakeSystemInfo sys;
    BugReporter w;
    w.show();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(area.contains(w.frameGeometry()));
    for (int tab : {0, 1}) {
        SCOPED_TRACE(tab);
        w.Tab()->setCurrentIndex(tab);
        QCoreApplication::sendPostedEvents();
        layoutcheck::ExpectNoControlCoversAnother(&w);
    }
    // The description keeps most of its lines; the steps keep theirs below it.
    w.Tab()->setCurrentIndex(0);
    EXPECT_GE(w.iDescription()->height(), 100);
    EXPECT_GT(layoutcheck::inWindow(w.StepLabel(), &w).top(), layoutcheck::inWindow(w.iDescription(), &w).bottom());
    EXPECT_EQ(w.iSteps()->height(), 117);
    w.hide();
}

// On 1280 x 720 at scale 2 (640 x 360), as the program shows it: the body
// scrolls up and down only, Save... and Cancel stay in view below it, and
// the box Save... shows in a build without an address keeps its text wrapped
// on it.
TEST(BugReporterWindow, OnASmallScreenTheButtonsStayInViewAndSaveShowsAReadableBox)
{
    const QRect area(0, 0, 640, 360);
    layoutcheck::FakeArea screen(area);
    ui::FitEveryWindowOnShow();
    FakeSystemInfo sys;
    ReporterSeams seams;
    BugReporter::settings().endpointHost.clear();
    BugReporter w;
    w.show();
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(area.contains(w.frameGeometry()));
    auto* scroll = w.findChild<QScrollArea*>(QStringLiteral("scroll"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible()) << "the body is higher than the window";
    EXPECT_EQ(layoutcheck::sidewaysScroll(scroll), 0) << "window " << w.width() << " wide";
    for (QWidget* bottom : {static_cast<QWidget*>(w.SendButton()), static_cast<QWidget*>(w.CancelButton()),
                            static_cast<QWidget*>(w.Status())}) {
        const QRect shown = layoutcheck::shownInWindow(bottom, &w);
        EXPECT_TRUE(w.rect().contains(shown)) << layoutcheck::nameOf(bottom) << " runs out of the window";
        EXPECT_EQ(shown.size(), bottom->size()) << layoutcheck::nameOf(bottom) << " is scrolled out of view";
    }
    EXPECT_EQ(w.width() - layoutcheck::inWindow(w.SendButton(), &w).right() - 1, 20);

    layoutcheck::BoxWatcher watcher([&](QMessageBox* box) {
        EXPECT_EQ(box->text(), BugReporter::kNoBugReportAddress());
        layoutcheck::ExpectBoxReadable(box, area);
    });
    w.SendButton()->click();
    EXPECT_EQ(watcher.boxesSeen(), 1);
    EXPECT_EQ(seams.suggestedNames, QStringList{QStringLiteral("Report.txt")}) << "then it offers to save";
    w.hide();
    ui::FitEveryWindowOnShow(false);
}

// Saving the report as a text file uses the program's save dialog (which
// takes a name as typed), asking before it replaces a file.
TEST(BugReporterWindow, SaveAsTextGoesThroughTheProgramsSaveDialog)
{
    testsupport::RecordingPrompter prompter;
    const QString typed = QStringLiteral("/tmp/Bug \"report\" Ü.txt");
    prompter.queueSaveAnswer(typed);
    EXPECT_EQ(BugReporter::seams().saveFileDialog(nullptr, QStringLiteral("Kestrome bug report.txt")), typed);
    ASSERT_EQ(prompter.saveDialogs().size(), 1);
    const platform::SaveFileRequest request = prompter.saveDialogs().front();
    EXPECT_EQ(request.suggestedName, QStringLiteral("Kestrome bug report.txt"));
    EXPECT_EQ(request.kind, QStringLiteral("bug report"));
    EXPECT_TRUE(request.filter.contains(QStringLiteral("*.txt")));
    EXPECT_TRUE(request.confirmOverwrite);
}
