// Binding the state of controls and windows to entries of a node.
#include "plist/plistDict.h"
#include "plist/plistHooks.h"
#include "plist/plistUi.h"
#include "platform/Exceptions.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>

#include <algorithm>
#include <limits>

namespace {

bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

void requireControl(const QObject* control)
{
    if (!control)
        throw platform::NilObjectException(QStringLiteral("The control is Nil."));
}

plistDict* requireNode(plistDict* node, const QString& key)
{
    if (!node)
        throw platform::NilObjectException(key + QStringLiteral(" is not a dict or an array."));
    return node;
}

QString controlKey(const QObject* control)
{
    const QVariant index = control->property(kPlistControlIndexProperty);
    return control->objectName() + u'.' + QString::number(index.isValid() ? index.toLongLong() : 0);
}

QString listboxText(const QTreeWidget* listbox)
{
    const QList<QTreeWidgetItem*> selected = listbox->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text(0);
}

QString popupText(const QComboBox* popup)
{
    return popup->currentIndex() >= 0 ? popup->currentText() : QString();
}

int toInt(qint64 v)
{
    return static_cast<int>(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

void installPlistSystemClipboard()
{
    setPlistClipboard(plistClipboard{
        [] { return qGuiApp ? QGuiApplication::clipboard()->text() : QString(); },
        [](const QString& text) {
            if (qGuiApp)
                QGuiApplication::clipboard()->setText(text);
        },
    });
}

// --- check box, radio button, edit field, static text ---------------------

void plistDict::SetCheckbox(QCheckBox* checkbox)
{
    requireControl(checkbox);
    SetBoolean(checkbox->objectName(), checkbox->isChecked());
}

void plistDict::GetCheckbox(QCheckBox* checkbox)
{
    requireControl(checkbox);
    checkbox->setChecked(GetBoolean(checkbox->objectName(), checkbox->isChecked()));
}

void plistDict::SetRadio(QRadioButton* radio)
{
    requireControl(radio);
    SetBoolean(radio->objectName(), radio->isChecked());
}

void plistDict::GetRadio(QRadioButton* radio)
{
    requireControl(radio);
    const bool value = GetBoolean(radio->objectName(), radio->isChecked());
    // An exclusive radio button cannot be unchecked directly.
    const bool exclusive = radio->autoExclusive();
    radio->setAutoExclusive(false);
    radio->setChecked(value);
    radio->setAutoExclusive(exclusive);
}

void plistDict::SetEditField(QLineEdit* field)
{
    requireControl(field);
    SetString(field->objectName(), field->text());
}

void plistDict::GetEditField(QLineEdit* field)
{
    requireControl(field);
    field->setText(GetString(field->objectName(), field->text()));
}

void plistDict::SetStaticText(QLabel* label)
{
    requireControl(label);
    SetString(label->objectName(), label->text());
}

void plistDict::GetStaticText(QLabel* label)
{
    requireControl(label);
    label->setText(GetString(label->objectName(), label->text()));
}

// --- pop-up menu -------------------------------------------------------------

void plistDict::SetPopup(QComboBox* popup)
{
    requireControl(popup);
    const QString key = controlKey(popup);
    if (Exists(key))
        Remove(key);
    plistDict* entry = requireNode(addContainer(key, false), key);
    searched.setValue(key, false);
    entry->SetString(QStringLiteral("default"), popupText(popup));
    plistDict* elements = entry->addContainer(QStringLiteral("elements"), true);
    if (!elements)
        return;
    for (int row = 0; row < popup->count(); ++row)
        elements->AppendString(popup->itemText(row));
}

void plistDict::GetPopup(QComboBox* popup, bool selectDefault)
{
    requireControl(popup);
    const QString key = controlKey(popup);
    if (!Exists(key))
        SetPopup(popup);
    plistDict* entry = requireNode(child(key), key);
    const QString defaultText = entry->GetString(QStringLiteral("default"));
    plistDict* elements = requireNode(entry->child(QStringLiteral("elements")), QStringLiteral("elements"));

    // Adding the first row to an empty combo box selects it; the selection is
    // only what the stored default says.
    int selection = popup->currentIndex();
    const qint64 n = elements->count();
    for (qint64 i = 0; i < n; ++i) {
        const QString text = elements->GetString(QString::number(i));
        popup->addItem(text);
        if (selectDefault && same(text, defaultText))
            selection = toInt(i);
    }
    popup->setCurrentIndex(selection < popup->count() ? selection : -1);
}

// --- list box ------------------------------------------------------------------

void plistDict::SetListbox(QTreeWidget* listbox)
{
    requireControl(listbox);
    const QString key = controlKey(listbox);
    if (Exists(key))
        Remove(key);
    plistDict* entry = requireNode(addContainer(key, false), key);
    searched.setValue(key, false);
    entry->SetString(QStringLiteral("default"), listboxText(listbox));
    plistDict* elements = entry->addContainer(QStringLiteral("elements"), true);
    if (!elements)
        return;
    for (int row = 0; row < listbox->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = listbox->topLevelItem(row);
        const int columns = listbox->columnCount();
        if (columns > 1) {
            plistDict* cells = elements->appendContainer(true);
            for (int column = 0; column < columns; ++column)
                cells->AppendString(item->text(column));
        } else {
            elements->AppendString(item->text(0));
        }
    }
}

void plistDict::GetListbox(QTreeWidget* listbox, bool selectDefault)
{
    requireControl(listbox);
    const QString key = controlKey(listbox);
    if (!Exists(key))
        SetListbox(listbox);
    plistDict* entry = requireNode(child(key), key);
    const QString defaultText = entry->GetString(QStringLiteral("default"));
    plistDict* elements = requireNode(entry->child(QStringLiteral("elements")), QStringLiteral("elements"));

    const qint64 n = elements->count();
    for (qint64 i = 0; i < n; ++i) {
        const int row = toInt(i);
        const int columns = listbox->columnCount();
        QString rowText;
        if (columns > 1) {
            new QTreeWidgetItem(listbox, QStringList{QString()});
            plistDict* cells = requireNode(elements->index(i), QString::number(i));
            QTreeWidgetItem* item = listbox->topLevelItem(row);
            const qint64 m = cells->count();
            for (qint64 j = 0; j < m; ++j) {
                const QString text = cells->GetString(QString::number(j));
                if (j == 0)
                    rowText = text;
                if (j < columns && item)
                    item->setText(int(j), text);
            }
        } else {
            rowText = elements->GetString(QString::number(i));
            new QTreeWidgetItem(listbox, QStringList{rowText});
        }
        if (selectDefault && same(rowText, defaultText)) {
            if (QTreeWidgetItem* item = listbox->topLevelItem(row))
                listbox->setCurrentItem(item);
        }
    }
}

// --- window ----------------------------------------------------------------------

void plistDict::SetWindow(const QString& entryName, QWidget* window)
{
    if (!Exists(entryName))
        AddChild(entryName);
    searched.setValue(entryName, false);
    requireControl(window);
    plistDict* entry = requireNode(child(entryName), entryName);
    entry->SetString(QStringLiteral("windowName"), window->windowTitle());
    if (!entry->Exists(QStringLiteral("WindowPos")))
        entry->AddChild(QStringLiteral("WindowPos"));
    plistDict* pos = requireNode(entry->child(QStringLiteral("WindowPos")), QStringLiteral("WindowPos"));
    const QRect g = window->geometry();
    pos->SetInteger(QStringLiteral("left"), g.x());
    pos->SetInteger(QStringLiteral("top"), g.y());
    pos->SetInteger(QStringLiteral("width"), g.width());
    pos->SetInteger(QStringLiteral("height"), g.height());
}

void plistDict::GetWindow(const QString& entryName, QWidget* window)
{
    if (!Exists(entryName))
        SetWindow(entryName, window);
    requireControl(window);
    plistDict* entry = requireNode(child(entryName), entryName);
    window->setWindowTitle(entry->GetString(QStringLiteral("windowName")));
    plistDict* pos = requireNode(entry->child(QStringLiteral("WindowPos")), QStringLiteral("WindowPos"));
    const int left = toInt(pos->GetInteger(QStringLiteral("left")));
    const int top = toInt(pos->GetInteger(QStringLiteral("top")));
    const int width = toInt(pos->GetInteger(QStringLiteral("width")));
    const int height = toInt(pos->GetInteger(QStringLiteral("height")));
    window->setGeometry(left, top, std::max(0, width), std::max(0, height));
}

// --- appending controls and windows to an array node -----------------------

void plistDict::AppendListbox(QTreeWidget* listbox)
{
    if (!CheckArray())
        return;
    SetListbox(listbox);
}

void plistDict::AppendPopup(QComboBox* popup)
{
    if (!CheckArray())
        return;
    SetPopup(popup);
}

void plistDict::AppendWindow(QWidget* window)
{
    if (!CheckArray())
        return;
    requireControl(window);
    plistDict* element = appendContainer(false);
    element->SetString(QStringLiteral("windowName"), window->windowTitle());
    element->AddChild(QStringLiteral("WindowPos"));
    plistDict* pos = requireNode(element->child(QStringLiteral("WindowPos")), QStringLiteral("WindowPos"));
    const QRect g = window->geometry();
    pos->SetInteger(QStringLiteral("left"), g.x());
    pos->SetInteger(QStringLiteral("top"), g.y());
    pos->SetInteger(QStringLiteral("width"), g.width());
    pos->SetInteger(QStringLiteral("height"), g.height());
}
