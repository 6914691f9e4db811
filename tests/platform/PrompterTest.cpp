// The default prompter's real dialogs: which icon a box shows, which window it
// belongs to, and where file dialogs open.
#include "platform/Prompter.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <functional>

namespace {

// Runs look on the dialog that opens next, then closes it.
template <typename Dialog>
void whenOpen(std::function<void(Dialog*)> look)
{
    QTimer::singleShot(0, [look] {
        auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        look(d);
        static_cast<QDialog*>(d)->reject();
    });
}

struct Shown {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QWidget* parent = nullptr;
    QString text;
};

} // namespace

TEST(DefaultPrompter, ErrorBoxesShowTheWarningOrCriticalIconOverTheActiveWindow)
{
    QWidget owner;
    owner.setWindowTitle(QStringLiteral("owner"));
    owner.resize(400, 300);
    owner.show();
    QApplication::setActiveWindow(&owner);

    const struct {
        const char* what;
        std::function<void()> ask;
        QMessageBox::Icon expected;
    } cases[] = {
        {"error box", [] { platform::prompter().ErrorBox(QStringLiteral("It failed")); }, QMessageBox::Warning},
        {"error box, critical",
         [] { platform::prompter().ErrorBox(QStringLiteral("It failed"), platform::MessageDialogSpec::Icon::Stop); },
         QMessageBox::Critical},
        {"error box asked for a note", // an error never shows the information icon
         [] { platform::prompter().ErrorBox(QStringLiteral("It failed"), platform::MessageDialogSpec::Icon::Note); },
         QMessageBox::Warning},
        {"plain box", [] { platform::prompter().MessageBox(QStringLiteral("It failed")); }, QMessageBox::NoIcon},
        {"caution dialog",
         [] {
             platform::MessageDialogSpec spec;
             spec.icon = platform::MessageDialogSpec::Icon::Caution;
             spec.message = QStringLiteral("It failed");
             platform::prompter().MessageDialog(spec);
         },
         QMessageBox::Warning},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QApplication::setActiveWindow(&owner);
        Shown shown;
        whenOpen<QMessageBox>([&](QMessageBox* box) {
            shown.icon = box->icon();
            shown.parent = box->parentWidget();
            shown.text = box->text();
        });
        c.ask();
        EXPECT_EQ(shown.icon, c.expected);
        EXPECT_EQ(shown.parent, &owner);
        EXPECT_EQ(shown.text, QStringLiteral("It failed"));
    }

    // A dialog given its window belongs to that one.
    QWidget other;
    other.show();
    platform::MessageDialogSpec spec;
    spec.message = QStringLiteral("Sure?");
    spec.parent = &other;
    QWidget* parent = nullptr;
    whenOpen<QMessageBox>([&](QMessageBox* box) { parent = box->parentWidget(); });
    platform::prompter().MessageDialog(spec);
    EXPECT_EQ(parent, &other);
}

// Return answers the default button the dialog is given; a default that is
// not shown leaves the action button the default.
TEST(DefaultPrompter, ReturnAnswersTheChosenDefaultButton)
{
    using platform::DialogButton;
    const struct {
        const char* what;
        DialogButton chosen;
        bool cancelShown;
        bool alternateShown;
        DialogButton answer;
    } cases[] = {
        {"the action button, unless told otherwise", DialogButton::Action, true, true, DialogButton::Action},
        {"cancel", DialogButton::Cancel, true, true, DialogButton::Cancel},
        {"the alternate button", DialogButton::Alternate, true, true, DialogButton::Alternate},
        {"cancel, not shown", DialogButton::Cancel, false, true, DialogButton::Action},
        {"the alternate button, not shown", DialogButton::Alternate, true, false, DialogButton::Action},
        {"none", DialogButton::None, true, true, DialogButton::Action},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::MessageDialogSpec spec;
        spec.message = QStringLiteral("Remove it?");
        spec.actionCaption = QStringLiteral("Show");
        spec.cancelCaption = QStringLiteral("Cancel");
        spec.cancelVisible = c.cancelShown;
        spec.alternateCaption = QStringLiteral("Remove");
        spec.alternateVisible = c.alternateShown;
        spec.defaultButton = c.chosen;
        QTimer::singleShot(0, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            QTest::keyClick(box, Qt::Key_Return);
        });
        EXPECT_EQ(platform::prompter().MessageDialog(spec), c.answer);
    }
}

TEST(FileDialogFolders, GivenThenLastUsedForTheKindThenDocuments)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pictures = dir.filePath(QStringLiteral("pictures"));
    const QString reports = dir.filePath(QStringLiteral("reports"));
    ASSERT_TRUE(QDir().mkpath(pictures) && QDir().mkpath(reports));
    QString fallback = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!QFileInfo(fallback).isDir())
        fallback = QDir::homePath();
    const QString kind = QStringLiteral("test pictures %1").arg(dir.path());

    EXPECT_EQ(platform::fileDialogStartFolder(QString(), kind), fallback);
    EXPECT_NE(platform::fileDialogStartFolder(QString(), kind), QDir::currentPath());
    // A relative or missing folder is not where a dialog opens.
    EXPECT_EQ(platform::fileDialogStartFolder(QStringLiteral("reports"), kind), fallback);
    EXPECT_EQ(platform::fileDialogStartFolder(dir.filePath(QStringLiteral("gone/deeper")), kind), fallback);

    platform::rememberFileDialogFolder(kind, QDir(pictures).filePath(QStringLiteral("shot.png")));
    EXPECT_EQ(platform::fileDialogStartFolder(QString(), kind), pictures);
    EXPECT_EQ(platform::fileDialogStartFolder(QString(), kind + QStringLiteral(" other")), fallback);
    // A folder given wins; a file's path gives its folder.
    EXPECT_EQ(platform::fileDialogStartFolder(reports, kind), reports);
    EXPECT_EQ(platform::fileDialogStartFolder(QDir(reports).filePath(QStringLiteral("new.rpt")), kind), reports);
    // The remembered folder was removed: back to the documents.
    ASSERT_TRUE(QDir(pictures).removeRecursively());
    EXPECT_EQ(platform::fileDialogStartFolder(QString(), kind), fallback);
}

TEST(FileDialogFolders, TheDialogsOpenThereAndRememberTheChoice)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString filter = QStringLiteral("Test files %1 (*.tst)").arg(dir.path());
    QString opened;
    whenOpen<QFileDialog>([&](QFileDialog* d) { opened = d->directory().absolutePath(); });
    platform::OpenFileRequest open;
    open.filter = filter;
    EXPECT_TRUE(platform::prompter().OpenFileDialog(open).isEmpty());
    EXPECT_EQ(opened, platform::fileDialogStartFolder(QString(), filter));
    EXPECT_NE(opened, QDir::currentPath());

    // A file chosen in a save dialog: the next dialog of its kind opens there.
    const QString chosen = dir.filePath(QStringLiteral("out.tst"));
    QTimer::singleShot(0, [chosen] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->selectFile(chosen);
        static_cast<QDialog*>(d)->accept();
    });
    platform::SaveFileRequest save;
    save.filter = filter;
    EXPECT_EQ(platform::prompter().SaveFileDialog(save), chosen);
    whenOpen<QFileDialog>([&](QFileDialog* d) { opened = d->directory().absolutePath(); });
    EXPECT_TRUE(platform::prompter().OpenFileDialog(open).isEmpty());
    EXPECT_EQ(opened, QDir(dir.path()).absolutePath());
}
