#include "platform/Prompter.h"
#include "platform/DebugLog.h"
#include "platform/UserWait.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QLineEdit>
#include <QMutex>
#include <QStandardPaths>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <atomic>

namespace platform {
namespace {

QMutex& foldersMutex()
{
    static QMutex m;
    return m;
}

QHash<QString, QString>& lastFolders()
{
    static QHash<QString, QString> folders;
    return folders;
}

QString startFolder(const QString& given, const QString& kind)
{
    return fileDialogStartFolder(given, kind);
}

void rememberFolder(const QString& kind, const QString& chosen)
{
    rememberFileDialogFolder(kind, chosen);
}

template <typename Request>
QString dialogKind(const Request& request)
{
    return request.kind.isEmpty() ? request.filter : request.kind;
}

template <typename F>
auto onMainThread(F&& f) -> decltype(f())
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return f();
    decltype(f()) result{};
    QMetaObject::invokeMethod(app, [&] { result = f(); }, Qt::BlockingQueuedConnection);
    return result;
}

bool haveGui()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// The window a box belongs to: the one given, else the program's modal or
// active window; a box with a parent opens centred over it.
QWidget* ownerWindow(QWidget* given)
{
    if (given)
        return given->window();
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    QWidget* active = QApplication::activeWindow();
    return active && active->isVisible() ? active : nullptr;
}

QMessageBox::Icon boxIcon(MessageDialogSpec::Icon icon)
{
    switch (icon) {
    case MessageDialogSpec::Icon::Note: return QMessageBox::Information;
    case MessageDialogSpec::Icon::Caution: return QMessageBox::Warning;
    case MessageDialogSpec::Icon::Stop: return QMessageBox::Critical;
    case MessageDialogSpec::Icon::Question: return QMessageBox::Question;
    case MessageDialogSpec::Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

void showTextBox(QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, QCoreApplication::applicationName(), text, QMessageBox::Ok, ownerWindow(nullptr));
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

// The save dialog. Qt's own file dialog reads double quotes in the typed
// name as a list of names ("a" "b"), so that 'Export, "CSV" Ü.csv' would
// be saved as "CSV", without its words and its extension. A save dialog
// takes one file: a name with quotes is taken exactly as typed.
class SaveDialog : public QFileDialog {
public:
    SaveDialog(QWidget* parent, const QString& title, const QString& folder)
        : QFileDialog(parent, title, folder)
    {
        setAcceptMode(QFileDialog::AcceptSave);
        setFileMode(QFileDialog::AnyFile);
        if (QLineEdit* edit = nameEdit()) {
            // Qt's dialog disables Save for some such names (one that ends
            // in a quote reads as an empty name); it runs first, this after.
            connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) {
                if (text.contains(u'"') && !text.trimmed().isEmpty())
                    if (QPushButton* save = saveButton())
                        save->setEnabled(true);
            });
        }
    }

    // The file chosen: the name as typed when it holds quotes, else what
    // Qt's dialog selected.
    QString chosenFile() const
    {
        if (!m_typed.isEmpty())
            return m_typed;
        const QStringList files = selectedFiles();
        return files.isEmpty() ? QString() : files.constFirst();
    }

    void accept() override
    {
        QLineEdit* edit = nameEdit();
        // A native dialog, when one is shown, has its own field and reads
        // names as typed.
        const QString text = edit && edit->isVisible() ? edit->text() : QString();
        if (!text.contains(u'"')) {
            QFileDialog::accept();
            return;
        }
        const QString path = QDir::cleanPath(QFileInfo(text).isAbsolute() ? text : directory().absoluteFilePath(text));
        const QFileInfo info(path);
        if (info.isDir()) {
            // A folder typed: the dialog goes there, as for any other name.
            setDirectory(path);
            edit->clear();
            return;
        }
        if (!info.dir().exists()) {
            QMessageBox::warning(this, windowTitle(),
                                 QStringLiteral("The folder of \u201C%1\u201D does not exist.").arg(info.fileName()));
            return;
        }
        if (info.exists() && !testOption(QFileDialog::DontConfirmOverwrite)) {
            const auto answer = QMessageBox::warning(
                this, windowTitle(), QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(info.fileName()),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
            if (answer != QMessageBox::Yes)
                return;
        }
        m_typed = path;
        QDialog::accept();
    }

private:
    QLineEdit* nameEdit() const { return findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }
    QPushButton* saveButton() const
    {
        auto* box = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        return box ? box->button(QDialogButtonBox::Save) : nullptr;
    }

    QString m_typed;
};

class WidgetPrompter : public Prompter {
public:
    void MessageBox(const QString& text) override
    {
        if (!haveGui()) {
            DebugLog(text);
            return;
        }
        onMainThread([&] {
            showTextBox(QMessageBox::NoIcon, text);
            return 0;
        });
    }

    void ErrorBox(const QString& text, MessageDialogSpec::Icon icon) override
    {
        if (!haveGui()) {
            DebugLog(text);
            return;
        }
        // An error never shows the information icon, nor none.
        const QMessageBox::Icon shown = icon == MessageDialogSpec::Icon::Stop ? QMessageBox::Critical : QMessageBox::Warning;
        onMainThread([&] {
            showTextBox(shown, text);
            return 0;
        });
    }

    DialogButton MessageDialog(const MessageDialogSpec& spec) override
    {
        if (!haveGui()) {
            DebugLog(spec.message);
            return DialogButton::None;
        }
        return onMainThread([&] {
            QMessageBox box(ownerWindow(spec.parent));
            // Modal within the window it is given, else for the program.
            box.setWindowModality(spec.parent ? Qt::WindowModal : Qt::ApplicationModal);
            box.setIcon(boxIcon(spec.icon));
            box.setWindowTitle(spec.title.isEmpty() ? QCoreApplication::applicationName() : spec.title);
            box.setText(spec.message);
            box.setInformativeText(spec.explanation);
            QPushButton* action = box.addButton(spec.actionCaption, QMessageBox::AcceptRole);
            QPushButton* alternate = spec.alternateVisible ? box.addButton(spec.alternateCaption, QMessageBox::DestructiveRole) : nullptr;
            // The cancel button answers the Escape key also when it is not shown.
            QPushButton* cancel = box.addButton(spec.cancelCaption, QMessageBox::RejectRole);
            box.setEscapeButton(cancel);
            if (!spec.cancelVisible)
                cancel->hide();
            QPushButton* defaultButton = action;
            if (spec.defaultButton == DialogButton::Cancel && spec.cancelVisible)
                defaultButton = cancel;
            else if (spec.defaultButton == DialogButton::Alternate && alternate)
                defaultButton = alternate;
            box.setDefaultButton(defaultButton);
            box.exec();
            QAbstractButton* clicked = box.clickedButton();
            if (clicked == action)
                return DialogButton::Action;
            if (alternate && clicked == alternate)
                return DialogButton::Alternate;
            if (clicked == cancel)
                return DialogButton::Cancel;
            return DialogButton::None;
        });
    }

    QString SaveFileDialog(const SaveFileRequest& request) override
    {
        if (!haveGui())
            return Prompter::SaveFileDialog(request);
        return onMainThread([&] {
            SaveDialog dialog(ownerWindow(request.parent), request.title, startFolder(request.initialFolder, dialogKind(request)));
            dialog.setLabelText(QFileDialog::LookIn, request.prompt);
            if (!request.suggestedName.isEmpty())
                dialog.selectFile(request.suggestedName);
            if (!request.filter.isEmpty())
                dialog.setNameFilter(request.filter);
            // Unless asked to confirm, existing files are refused by the caller
            // with its own message.
            dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
            if (dialog.exec() != QDialog::Accepted)
                return QString();
            const QString chosen = dialog.chosenFile();
            if (chosen.isEmpty())
                return QString();
            rememberFolder(dialogKind(request), chosen);
            return chosen;
        });
    }

    QString OpenFileDialog(const OpenFileRequest& request) override
    {
        if (!haveGui())
            return Prompter::OpenFileDialog(request);
        return onMainThread([&] {
            QFileDialog dialog(ownerWindow(request.parent), request.title, startFolder(request.initialFolder, dialogKind(request)),
                               request.filter);
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(QFileDialog::ExistingFile);
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
                return QString();
            const QString chosen = dialog.selectedFiles().constFirst();
            rememberFolder(dialogKind(request), chosen);
            return chosen;
        });
    }
};

WidgetPrompter& defaultPrompter()
{
    static WidgetPrompter p;
    return p;
}
std::atomic<Prompter*> g_prompter{nullptr};
std::atomic<UserWaitHook> g_userWaitHook{nullptr};

Prompter& installedPrompter()
{
    Prompter* p = g_prompter.load();
    return p ? *p : defaultPrompter();
}

// Marks one call of the prompter in force as time spent waiting for the user.
class UserWaitMark {
public:
    UserWaitMark() : m_hook(g_userWaitHook.load())
    {
        if (m_hook)
            m_hook(true);
    }
    ~UserWaitMark()
    {
        if (m_hook)
            m_hook(false);
    }
    UserWaitMark(const UserWaitMark&) = delete;
    UserWaitMark& operator=(const UserWaitMark&) = delete;

private:
    UserWaitHook m_hook;
};

// What prompter() hands out: every call goes to the prompter in force at that
// moment, inside a user-wait mark.
class MarkingPrompter : public Prompter {
public:
    void MessageBox(const QString& text) override
    {
        UserWaitMark mark;
        installedPrompter().MessageBox(text);
    }
    DialogButton MessageDialog(const MessageDialogSpec& spec) override
    {
        UserWaitMark mark;
        return installedPrompter().MessageDialog(spec);
    }
    void ErrorBox(const QString& text, MessageDialogSpec::Icon icon) override
    {
        UserWaitMark mark;
        installedPrompter().ErrorBox(text, icon);
    }
    QString InputBox(const InputBoxRequest& request) override
    {
        UserWaitMark mark;
        return installedPrompter().InputBox(request);
    }
    QString SaveFileDialog(const SaveFileRequest& request) override
    {
        UserWaitMark mark;
        return installedPrompter().SaveFileDialog(request);
    }
    QString OpenFileDialog(const OpenFileRequest& request) override
    {
        UserWaitMark mark;
        return installedPrompter().OpenFileDialog(request);
    }
};

} // namespace

QString fileDialogStartFolder(const QString& given, const QString& kind)
{
    if (!given.isEmpty()) {
        const QFileInfo info(given);
        if (info.isAbsolute() && info.isDir())
            return info.absoluteFilePath();
        if (info.isAbsolute() && info.dir().exists())
            return info.absolutePath();
    }
    {
        QMutexLocker lock(&foldersMutex());
        const QString last = lastFolders().value(kind);
        if (!last.isEmpty() && QFileInfo(last).isDir())
            return last;
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

void rememberFileDialogFolder(const QString& kind, const QString& chosenPath)
{
    if (chosenPath.isEmpty())
        return;
    const QFileInfo info(chosenPath);
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    QMutexLocker lock(&foldersMutex());
    lastFolders().insert(kind, folder);
}

Prompter& prompter()
{
    static MarkingPrompter marking;
    return marking;
}

void setUserWaitHook(UserWaitHook hook)
{
    g_userWaitHook.store(hook);
}

Prompter* setPrompter(Prompter* p)
{
    Prompter* old = g_prompter.exchange(p);
    return old ? old : &defaultPrompter();
}

} // namespace platform
