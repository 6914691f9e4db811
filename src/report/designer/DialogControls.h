#pragma once
// Controls the designer's dialogs build the same way.
#include <QPushButton>

namespace designer {

// A named push button that Return never presses: the dialogs decide
// themselves which button, if any, answers Return.
inline QPushButton* plainButton(QWidget* parent, const char* objectName, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(objectName));
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

} // namespace designer
