#pragma once
#include "platform/DebugLog.h"

#include <QMutex>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace platform {

enum class DialogButton { None, Action, Alternate, Cancel };

// A message dialog with up to three buttons, as the program's caution and
// question dialogs use them.
struct MessageDialogSpec {
    enum class Icon { Note, Caution, Stop, Question, None };
    Icon icon = Icon::Note;
    QString title;
    QString message;
    QString explanation;
    QString actionCaption = QStringLiteral("OK");
    QString alternateCaption;                       // shown when alternateVisible
    QString cancelCaption = QStringLiteral("Cancel");
    bool alternateVisible = false;
    bool cancelVisible = false;
    // The button that the Return key answers. A button that is not shown
    // (or None) leaves the action button the default.
    DialogButton defaultButton = DialogButton::Action;
    // The window the dialog belongs to: it opens centred over it, modal
    // within it. Empty: over the active window of the program, if any, modal
    // for the whole program.
    QWidget* parent = nullptr;
};

// The program's input dialog: a prompt, a one-line text field and, when a list
// and its label are given, a pop-up list of choices. The answer is the typed
// text, or the chosen row + "|" + the typed text while the list is shown; an
// empty text on Cancel.
struct InputBoxRequest {
    QString prompt;
    QString title;                 // empty: the program's name
    QString defaultValue;
    qint64 left = 0;               // screen position without a parent; below 1 centres
    qint64 top = 0;
    QString fontName;              // not installed (or empty): the dialog's default font
    qint64 fontSize = 12;
    QWidget* parent = nullptr;     // only from the main thread
    QString okCaption = QStringLiteral("OK");
    std::optional<QStringList> list;
    QString listLabel;
    QString valueLabel;
};

// The save-file dialog: where it opens, what it says and the name it offers.
struct SaveFileRequest {
    QString initialFolder;
    QString prompt;
    QString suggestedName;
    QString title;
    QString filter;                // Qt's filter form; empty: every file
    bool confirmOverwrite = false; // the dialog itself asks before replacing a file
    QString kind;                  // the kind of file, for the folder last used; empty: the filter
    QWidget* parent = nullptr;     // the window it opens over; empty: the active one
};

// The open-file dialog: where it opens, its title and a file-type filter in
// Qt's form (empty: every file can be chosen).
struct OpenFileRequest {
    QString initialFolder;
    QString title;
    QString filter;
    QString kind;                  // the kind of file, for the folder last used; empty: the filter
    QWidget* parent = nullptr;     // the window it opens over; empty: the active one
};

// Where a file dialog opens: the folder given when it exists (a file's path
// gives its folder), else the folder last chosen in a dialog for that kind of
// file during this run, else the user's documents folder (else home). Never
// the program's working folder.
QString fileDialogStartFolder(const QString& given, const QString& kind);
// Remembers the folder of a path chosen in a file dialog for its kind.
void rememberFileDialogFolder(const QString& kind, const QString& chosenPath);

// Shows the input dialog on the main thread and returns its answer. The window
// layer installs it; without one, input boxes are answered with Cancel.
using InputBoxHandler = std::function<QString(const InputBoxRequest&)>;

namespace detail {
inline QMutex& inputBoxHandlerMutex()
{
    static QMutex m;
    return m;
}
inline InputBoxHandler& inputBoxHandlerSlot()
{
    static InputBoxHandler h;
    return h;
}
} // namespace detail

// Installs the input dialog's handler and returns the previous one. Any thread.
inline InputBoxHandler setInputBoxHandler(InputBoxHandler handler)
{
    QMutexLocker lock(&detail::inputBoxHandlerMutex());
    InputBoxHandler old = std::move(detail::inputBoxHandlerSlot());
    detail::inputBoxHandlerSlot() = std::move(handler);
    return old;
}

inline InputBoxHandler inputBoxHandler()
{
    QMutexLocker lock(&detail::inputBoxHandlerMutex());
    return detail::inputBoxHandlerSlot();
}

// Everything that asks the user something goes through one Prompter, so tests
// answer without blocking and work off the main thread never touches a widget.
class Prompter {
public:
    virtual ~Prompter() = default;
    // The simple message box: a text and an OK button.
    virtual void MessageBox(const QString& text) = 0;
    virtual DialogButton MessageDialog(const MessageDialogSpec& spec) = 0;
    // A message box that reports an error: the text and an OK button, with
    // the warning (Caution) or the critical (Stop) icon. The default hands
    // the text to MessageBox, so prompters that only record texts see it.
    virtual void ErrorBox(const QString& text, MessageDialogSpec::Icon icon = MessageDialogSpec::Icon::Caution)
    {
        (void)icon;
        MessageBox(text);
    }
    // The input dialog. The default hands the request to the installed input
    // box handler, which shows the dialog on the main thread (calls from other
    // threads wait there for the answer); without one it logs the prompt and
    // answers as Cancel does.
    virtual QString InputBox(const InputBoxRequest& request)
    {
        const InputBoxHandler handler = inputBoxHandler();
        if (!handler) {
            DebugLog(QStringLiteral("InputBox without a dialog: ") + request.prompt);
            return QString();
        }
        return handler(request);
    }
    // The save-file dialog; the absolute path chosen, or the empty text when
    // the user cancels. The default logs the prompt and answers as Cancel.
    virtual QString SaveFileDialog(const SaveFileRequest& request)
    {
        DebugLog(QStringLiteral("SaveFileDialog without a dialog: ") + request.prompt);
        return QString();
    }
    // The open-file dialog; the absolute path of the chosen file, or the empty
    // text when the user cancels. The default logs and answers as Cancel.
    virtual QString OpenFileDialog(const OpenFileRequest& request)
    {
        DebugLog(QStringLiteral("OpenFileDialog without a dialog: ") + request.title);
        return QString();
    }
};

// The prompter in force. The default one shows Qt dialogs on the main thread
// (calls from other threads wait there for the answer); without a GUI it
// writes the text to the debug log and answers None.
Prompter& prompter();
// Installs a prompter (not owned) and returns the previous one; nullptr
// restores the default.
Prompter* setPrompter(Prompter* p);

} // namespace platform
