#include "ui/interfaceKit.h"

#include "platform/Exceptions.h"
#include "ui/SegmentedControl.h"

namespace interfaceKit {

void listindex(ui::SegmentedControl* control, int index)
{
    if (!control)
        throw platform::NilObjectException();
    control->SetSelected(index, true);
}

void setImageFrameStyle(QLabel*, NSImageFrameStyle) {}

int toolbarHeight(const QWidget*)
{
    return 0;
}

} // namespace interfaceKit

namespace WindowHelper {
void SetMovable(QWidget*, bool) {}
} // namespace WindowHelper
