#pragma once
#include <QString>
#include <QVariant>
#include <exception>

class QWidget;
class QComboBox;
class QMenu;
class QAction;

// The report engine's message dialogs, shown through the program's Prompter.
namespace modGlobals {

// The dialog's icon.
enum class AlertTypes : qint64 { Stop = 0, Note = 1, Caution = 2, NoIcon = 3, Question = 4 };

// Result of Alert.
enum AlertResult : qint64 { kAlertNone = 0, kAlertAction = 1, kAlertCancel = 2, kAlertAlternate = 3 };

// A question or warning with up to three buttons: the action button (always
// shown), the cancel button and the alternate button (each shown when its
// caption is not empty). The default button, which the Return key answers, is
// the action button unless another shown button is named. Waits for the answer
// and returns 1 for the action button, 2 for the cancel button, 3 for the
// alternate button and 0 when the dialog closed otherwise. A type outside the
// enumeration gets the dialog's default icon. Callers that need no answer
// ignore the result.
qint64 Alert(AlertTypes type, const QString& message, const QString& explanation, const QString& actionCaption,
             const QString& cancelCaption, const QString& alternateCaption, QWidget* parent = nullptr,
             AlertResult defaultButton = kAlertAction);

// A note with one button and the information icon.
void MessageBox(const QString& message, const QString& explanation, QWidget* parent = nullptr);

// The class name of an exception for error texts ("NilObjectException"),
// enclosing namespaces joined by "."; empty for none.
QString TypeOfException(const std::exception* e);

} // namespace modGlobals

// Rows and menu items that carry a tag beside their text.
namespace modPopupMenuExtends {

// Adds a row at the end of the pop-up menu with the tag as its data. Adding a
// row selects nothing and raises no change.
void AddRowAndTag(QComboBox* menu, const QString& text, const QVariant& tag);
// Appends a child item with the tag as its data to a menu.
QAction* AddRowAndTag(QMenu* menu, const QString& text, const QVariant& tag);
// Selects the first row whose tag equals the tag, or no row when none does.
void SetFromTag(QComboBox* menu, const QVariant& tag);

// Tag comparison: numbers by value, everything else by its text form ignoring
// case (a number and a text compare by text form).
bool TagsEqual(const QVariant& a, const QVariant& b);

} // namespace modPopupMenuExtends
