#pragma once
#include <QString>
#include <QStringList>

class QWidget;

namespace platform {

// A message dialog with up to three buttons, as the program's caution and
// question dialogs use them.
struct MessageDialogSpec {
    enum class Icon { Note, Caution, Stop, Question };
    Icon icon = Icon::Note;
    QString title;
    QString message;
    QString explanation;
    QString actionCaption = QStringLiteral("OK");  // the default button
    QString alternateCaption;                       // shown when alternateVisible
    QString cancelCaption = QStringLiteral("Cancel");
    bool alternateVisible = false;
    bool cancelVisible = false;
};

enum class DialogButton { None, Action, Alternate, Cancel };

// Everything that asks the user something goes through one Prompter, so tests
// answer without blocking and work off the main thread never touches a widget.
class Prompter {
public:
    virtual ~Prompter() = default;
    // The simple message box: a text and an OK button.
    virtual void MessageBox(const QString& text) = 0;
    virtual DialogButton MessageDialog(const MessageDialogSpec& spec) = 0;
};

// The prompter in force. The default one shows Qt dialogs on the main thread
// (calls from other threads wait there for the answer); without a GUI it
// writes the text to the debug log and answers None.
Prompter& prompter();
// Installs a prompter (not owned) and returns the previous one; nullptr
// restores the default.
Prompter* setPrompter(Prompter* p);

} // namespace platform
