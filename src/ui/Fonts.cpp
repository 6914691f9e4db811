#include "ui/Fonts.h"

#include "ui/modVisualBasic.h"

#include <QFontDatabase>

namespace ui {

QString ResolveFontFamily(const QString& name)
{
    if (modVisualBasic::DoesFontExist(name))
        return name;
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

QFont MakeFont(const QString& name, double pointSize)
{
    QFont f(ResolveFontFamily(name));
    if (pointSize > 0)
        f.setPointSizeF(pointSize);
    f.setBold(false);
    f.setItalic(false);
    f.setUnderline(false);
    return f;
}

} // namespace ui
