#include "report/design/PrintConstant.h"

#include "platform/Exceptions.h"
#include "platform/graphics/Graphics.h"
#include "report/design/ItemStyles.h"
#include "report/design/TextWrap.h"
#include "report/design/ShapeItemSupport.h"

#include <cmath>

namespace OXB_PrintKit {

namespace {
qint64 trunc64(double v) { return static_cast<qint64>(std::trunc(v)); }
}

const PropertyTable& PrintConstant::ClassProperties()
{
    static const PropertyTable table(PrintText::ClassProperties(),
        {
            ItemProperty{"ConstantKey", PropertyKind::String,
                [](const PrintItem& i) { return QVariant(static_cast<const PrintConstant&>(i).ConstantKey); },
                [](PrintItem& i, const QVariant& v) { static_cast<PrintConstant&>(i).ConstantKey = v.toString(); }},
        });
    return table;
}

PrintConstant::PrintConstant(IDesigner* canvas, Unstyled) : PrintText(canvas, Unstyled{}) {}

PrintConstant::PrintConstant(IDesigner* canvas) : PrintText(canvas) {}

PrintConstant::PrintConstant(const platform::JSONItem& record, IDesigner* canvas) : PrintText(canvas)
{
    ConstantKey = recordString(record, QStringLiteral("constant"), QString());
    setLocked(recordBool(record, QStringLiteral("Locked"), false));
    setVisible(recordBool(record, QStringLiteral("visible"), true));
    CanGrow = recordBool(record, QStringLiteral("canGrow"), false);
    setUID(recordString(record, QStringLiteral("uid"), QString()));
    ApplyStyle(LookupItemStyle(recordString(record, QStringLiteral("style"), QStringLiteral("DefaultStyle"))));
    ReadFramePosition(record, false);
}

void PrintConstant::Clone(const PrintItem& source)
{
    PrintText::Clone(source);
    const auto* constant = dynamic_cast<const PrintConstant*>(&source);
    if (!constant)
        throw platform::TypeMismatchException(QStringLiteral("Illegal cast: the source is not a constant item"));
    ConstantKey = constant->ConstantKey;
}

PrintItemPtr PrintConstant::MakeClone() const
{
    std::shared_ptr<PrintConstant> copy(new PrintConstant(Designer(), Unstyled{}));
    copy->Clone(*this);
    return copy;
}

platform::JSONItem PrintConstant::SerializeJSON() const
{
    platform::JSONItem record;
    record.setValue(QStringLiteral("type"), QStringLiteral("constant"));
    record.setValue(QStringLiteral("uid"), UID());
    record.setValue(QStringLiteral("constant"), ConstantKey);
    record.setValue(QStringLiteral("Locked"), Locked());
    record.setValue(QStringLiteral("visible"), Visible());
    record.setValue(QStringLiteral("canGrow"), CanGrow);
    record.setValue(QStringLiteral("style"), VorlenStyle);
    record.setValue(QStringLiteral("position"), PositionArray(Left(), Top(), Width(), Height()).toVariant());
    return record;
}

void PrintConstant::Draw(platform::Graphics& g, double scale)
{
    {
        std::unique_ptr<platform::Graphics> c = g.Clip(Left(), Top(), Width(), Height());
        c->setBold(Bold);
        c->setItalic(Italic);
        c->setUnderline(Underline);
        c->setTextFont(TextFont);
        c->setTextSize(static_cast<double>(static_cast<float>(static_cast<double>(TextSize) * scale)));
        c->setForeColor(ForeColor());
        if (ConstantKey.isEmpty())
            return;
        QStringList lines;
        if (cutsLines()) {
            lines = cutLines(ConstantKey);
        } else {
            lines = GetWrapLines(*c, ConstantKey, trunc64(scale * Width()), -1);
            if (lines.isEmpty())
                lines << ConstantKey;
            else if (lines.first().isEmpty())
                lines[0] = ConstantKey;
        }
        const double T = fitLines(*c, lines, scale);
        if (!Visible())
            drawHatching(*c, g, Left(), Top());
        else
            paintLines(*c, lines, T, scale, true);
    }
    PrintText::Draw(g, scale);
}

} // namespace OXB_PrintKit
