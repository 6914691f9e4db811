#include "platform/Prompter.h"
#include "platform/DebugLog.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <atomic>

namespace platform {
namespace {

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

class WidgetPrompter : public Prompter {
public:
    void MessageBox(const QString& text) override
    {
        if (!haveGui()) {
            DebugLog(text);
            return;
        }
        onMainThread([&] {
            QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text, QMessageBox::Ok);
            box.exec();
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
            QMessageBox box;
            switch (spec.icon) {
            case MessageDialogSpec::Icon::Note: box.setIcon(QMessageBox::Information); break;
            case MessageDialogSpec::Icon::Caution: box.setIcon(QMessageBox::Warning); break;
            case MessageDialogSpec::Icon::Stop: box.setIcon(QMessageBox::Critical); break;
            case MessageDialogSpec::Icon::Question: box.setIcon(QMessageBox::Question); break;
            case MessageDialogSpec::Icon::None: box.setIcon(QMessageBox::NoIcon); break;
            }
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
            box.setDefaultButton(action);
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
            QFileDialog dialog(nullptr, request.title, request.initialFolder);
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            dialog.setLabelText(QFileDialog::LookIn, request.prompt);
            if (!request.suggestedName.isEmpty())
                dialog.selectFile(request.suggestedName);
            if (!request.filter.isEmpty())
                dialog.setNameFilter(request.filter);
            // Unless asked to confirm, existing files are refused by the caller
            // with its own message.
            dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
                return QString();
            return dialog.selectedFiles().constFirst();
        });
    }

    QString OpenFileDialog(const OpenFileRequest& request) override
    {
        if (!haveGui())
            return Prompter::OpenFileDialog(request);
        return onMainThread([&] {
            QFileDialog dialog(nullptr, request.title, request.initialFolder, request.filter);
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(QFileDialog::ExistingFile);
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
                return QString();
            return dialog.selectedFiles().constFirst();
        });
    }
};

WidgetPrompter& defaultPrompter()
{
    static WidgetPrompter p;
    return p;
}
std::atomic<Prompter*> g_prompter{nullptr};

} // namespace

Prompter& prompter()
{
    Prompter* p = g_prompter.load();
    return p ? *p : defaultPrompter();
}

Prompter* setPrompter(Prompter* p)
{
    Prompter* old = g_prompter.exchange(p);
    return old ? old : &defaultPrompter();
}

} // namespace platform
