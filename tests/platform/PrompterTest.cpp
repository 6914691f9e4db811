// The default prompter's real dialogs: which icon a box shows, which window it
// belongs to, and where file dialogs open.
#include "platform/Prompter.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <functional>
#include <optional>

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

namespace {

QPushButton* saveButtonOf(QFileDialog* d)
{
    auto* box = d->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    return box ? box->button(QDialogButtonBox::Save) : nullptr;
}

// Types the name into the open save dialog and presses Save; when
// replaceAnswer is given, the question whether to replace a file gets it.
// Then cancels the dialog if it is still open.
void typeIntoSaveDialog(const QString& typed, std::optional<QMessageBox::StandardButton> replaceAnswer,
                        bool* saveEnabled, QString* asked)
{
    QTimer::singleShot(0, [=] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        // Typed before the dialog has listed its folder, a name is not seen
        // by Qt's dialog; a user types into a listed folder. The folder
        // holds a file, so the listing is there once it shows one.
        auto* model = d->findChild<QFileSystemModel*>();
        ASSERT_NE(model, nullptr);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return model->rowCount(model->index(d->directory().absolutePath())) > 0; }, 20000))
            << "the dialog never listed its folder";
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, typed);
        ASSERT_EQ(edit->text(), typed);
        QPushButton* save = saveButtonOf(d);
        ASSERT_NE(save, nullptr);
        *saveEnabled = save->isEnabled();
        if (replaceAnswer) {
            QTimer::singleShot(0, [=] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                ASSERT_NE(box, nullptr) << "no question before a file is replaced";
                *asked = box->text();
                box->button(*replaceAnswer)->click();
            });
        }
        save->click();
        if (QApplication::activeModalWidget() == d)
            d->reject();
    });
}

} // namespace

// Qt's own dialog reads quotes as a list of names and would save
// 'Export, "CSV" Ü.csv' as "CSV": the name is taken exactly as typed.
TEST(SaveFileDialog, ANameWithDoubleQuotesIsSavedAsTyped)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir folder(dir.path());
    {
        QFile earlier(folder.filePath(QStringLiteral("earlier.txt")));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    }
    struct Case {
        const char* what;
        QString typed;
        QString expected; // relative to the folder; empty: cancelled
    };
    const Case cases[] = {
        {"words, quotes and a letter beyond ASCII", QStringLiteral("Export, \"CSV\" Ü.csv"),
         QStringLiteral("Export, \"CSV\" Ü.csv")},
        {"one quote", QStringLiteral("5\" floppy.csv"), QStringLiteral("5\" floppy.csv")},
        {"a quote at the end", QStringLiteral("x\""), QStringLiteral("x\"")},
        {"a name without quotes", QStringLiteral("plain.csv"), QStringLiteral("plain.csv")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool enabled = false;
        QString asked;
        typeIntoSaveDialog(c.typed, std::nullopt, &enabled, &asked);
        platform::SaveFileRequest request;
        request.initialFolder = dir.path();
        request.suggestedName = QStringLiteral("export.csv");
        request.confirmOverwrite = true;
        EXPECT_EQ(platform::prompter().SaveFileDialog(request), folder.filePath(c.expected));
        EXPECT_TRUE(enabled) << "Save can be pressed";
    }

    // An existing file of such a name is replaced only when the user says so.
    const QString typed = QStringLiteral("Export, \"CSV\" Ü.csv");
    {
        QFile existing(folder.filePath(typed));
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    }
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        SCOPED_TRACE(answer == QMessageBox::Yes ? "replace" : "keep");
        bool enabled = false;
        QString asked;
        typeIntoSaveDialog(typed, answer, &enabled, &asked);
        platform::SaveFileRequest request;
        request.initialFolder = dir.path();
        request.confirmOverwrite = true;
        EXPECT_EQ(platform::prompter().SaveFileDialog(request),
                  answer == QMessageBox::Yes ? folder.filePath(typed) : QString());
        EXPECT_TRUE(asked.contains(typed)) << asked.toStdString();
    }
}
