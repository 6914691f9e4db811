#include "report/common/modGlobals.h"

#include "platform/Exceptions.h"
#include "platform/Prompter.h"
#include "platform/Variant.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QSignalBlocker>
#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace modGlobals {

qint64 Alert(AlertTypes type, const QString& message, const QString& explanation, const QString& actionCaption,
             const QString& cancelCaption, const QString& alternateCaption, QWidget* parent,
             AlertResult defaultButton)
{
    platform::MessageDialogSpec spec;
    // Modal within its window when one is given, else for the application.
    spec.parent = parent;
    switch (type) {
    case AlertTypes::Stop: spec.icon = platform::MessageDialogSpec::Icon::Stop; break;
    case AlertTypes::Caution: spec.icon = platform::MessageDialogSpec::Icon::Caution; break;
    case AlertTypes::Question: spec.icon = platform::MessageDialogSpec::Icon::Question; break;
    case AlertTypes::NoIcon: spec.icon = platform::MessageDialogSpec::Icon::None; break;
    case AlertTypes::Note:
    default: spec.icon = platform::MessageDialogSpec::Icon::Note; break;
    }
    spec.message = message;
    spec.explanation = explanation;
    spec.actionCaption = actionCaption;
    spec.cancelVisible = !cancelCaption.isEmpty();
    spec.cancelCaption = cancelCaption;
    spec.alternateVisible = !alternateCaption.isEmpty();
    spec.alternateCaption = alternateCaption;
    switch (defaultButton) {
    case kAlertCancel: spec.defaultButton = platform::DialogButton::Cancel; break;
    case kAlertAlternate: spec.defaultButton = platform::DialogButton::Alternate; break;
    default: spec.defaultButton = platform::DialogButton::Action; break;
    }
    switch (platform::prompter().MessageDialog(spec)) {
    case platform::DialogButton::Action: return kAlertAction;
    case platform::DialogButton::Alternate: return spec.alternateVisible ? kAlertAlternate : kAlertNone;
    case platform::DialogButton::Cancel: return spec.cancelVisible ? kAlertCancel : kAlertNone;
    case platform::DialogButton::None: break;
    }
    return kAlertNone;
}

void MessageBox(const QString& message, const QString& explanation, QWidget* parent)
{
    platform::MessageDialogSpec spec;
    spec.parent = parent;
    spec.icon = platform::MessageDialogSpec::Icon::Note;
    spec.message = message;
    spec.explanation = explanation;
    platform::prompter().MessageDialog(spec);
}

QString TypeOfException(const std::exception* e)
{
    if (!e)
        return QString();
    if (const auto* re = dynamic_cast<const platform::RuntimeException*>(e))
        return re->TypeName();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(*e).name(), nullptr, nullptr, &status), std::free);
    QString text = QString::fromLatin1(status == 0 && name ? name.get() : typeid(*e).name());
    text.replace(QLatin1String("::"), QLatin1String("."));
    return text;
}

} // namespace modGlobals

namespace modPopupMenuExtends {

void AddRowAndTag(QComboBox* menu, const QString& text, const QVariant& tag)
{
    const QSignalBlocker block(menu);
    const int before = menu->currentIndex();
    menu->addItem(text, tag);
    if (before < 0)
        menu->setCurrentIndex(-1);
}

QAction* AddRowAndTag(QMenu* menu, const QString& text, const QVariant& tag)
{
    QAction* item = menu->addAction(text);
    item->setData(tag);
    return item;
}

bool TagsEqual(const QVariant& a, const QVariant& b)
{
    if (platform::isNumericVariant(a) && platform::isNumericVariant(b)) {
        if (a.typeId() == QMetaType::Double || a.typeId() == QMetaType::Float || b.typeId() == QMetaType::Double ||
            b.typeId() == QMetaType::Float)
            return a.toDouble() == b.toDouble();
        return a.toLongLong() == b.toLongLong();
    }
    return platform::variantToText(a).compare(platform::variantToText(b), Qt::CaseInsensitive) == 0;
}

void SetFromTag(QComboBox* menu, const QVariant& tag)
{
    for (int i = 0; i < menu->count(); ++i) {
        if (TagsEqual(menu->itemData(i), tag)) {
            menu->setCurrentIndex(i);
            return;
        }
    }
    menu->setCurrentIndex(-1);
}

} // namespace modPopupMenuExtends
