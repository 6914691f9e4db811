#pragma once
// Bands and items of the benchmarks' report definitions, built in code.
#include "report/design/PrintBand.h"
#include "report/design/PrintField.h"
#include "report/design/PrintText.h"

#include <QColor>
#include <QString>
#include <memory>

namespace benchreport {

inline OXB_PrintKit::BandPtr band(const QString& type, qint64 index, double top, double height,
                                  const QString& groupBy = QString())
{
    OXB_PrintKit::BandPtr b = OXB_PrintKit::PrintBand::Create();
    b->setBandType(type);
    b->Index = index;
    b->setTop(top);
    b->setHeight(height);
    b->setGroupBy(groupBy);
    b->setVisible(true);
    b->setFillColor(QColor(255, 255, 255));
    return b;
}

inline void addField(const OXB_PrintKit::BandPtr& b, const QString& name, double left, double width,
                     const QString& aggregate = QString())
{
    auto f = std::make_shared<OXB_PrintKit::PrintField>(nullptr);
    f->FieldName = name;
    f->Aggregate = aggregate;
    f->UpdateFieldName();
    f->setLeft(left);
    f->setWidth(width);
    f->setHeight(12);
    f->setUID(name + aggregate + QString::number(left));
    f->VorlenStyle = QStringLiteral("DefaultStyle");
    b->AppendItem(f);
}

inline void addText(const OXB_PrintKit::BandPtr& b, const QString& text)
{
    auto t = std::make_shared<OXB_PrintKit::PrintText>(nullptr);
    t->Data = text;
    t->setWidth(300);
    t->setHeight(12);
    t->setUID(text);
    t->VorlenStyle = QStringLiteral("DefaultStyle");
    b->AppendItem(t);
}

} // namespace benchreport
