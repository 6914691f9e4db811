#pragma once
#include "report/pages/BarcodeItem.h"
#include "report/pages/GroupItem.h"
#include "report/pages/ImageItem.h"
#include "report/pages/Page.h"
#include "report/pages/Render.h"
#include "report/pages/ShapeItems.h"
#include "report/pages/TextItem.h"

#include <QStringList>
#include <functional>

// Writes down every call of a walk as "Operation:name", where the name is
// the object's Tag (or "-" without one).
class RecordingRenderer : public ZRP_Vorlen::IRenderer {
public:
    QStringList calls;
    std::function<void(const QString& call)> onCall;

    void Barcode(const ZRP_Vorlen::BarcodeItem& i, const ZRP_Vorlen::View&) override { add("Barcode", &i); }
    void BeginDocument(const ZRP_Vorlen::Document&, const ZRP_Vorlen::View&) override { add("BeginDocument"); }
    void BeginGroup(const ZRP_Vorlen::GroupItem& g, const ZRP_Vorlen::View&) override { add("BeginGroup", &g); }
    void BeginPage(const ZRP_Vorlen::IPage& p, const ZRP_Vorlen::View&) override { add("BeginPage", nullptr, &p); }
    void EndDocument(const ZRP_Vorlen::Document&, const ZRP_Vorlen::View&) override { add("EndDocument"); }
    void EndGroup(const ZRP_Vorlen::GroupItem& g, const ZRP_Vorlen::View&) override { add("EndGroup", &g); }
    void EndPage(const ZRP_Vorlen::IPage& p, const ZRP_Vorlen::View&) override { add("EndPage", nullptr, &p); }
    void Image(const ZRP_Vorlen::ImageItem& i, const ZRP_Vorlen::View&) override { add("Image", &i); }
    void Line(const ZRP_Vorlen::LineItem& i, const ZRP_Vorlen::View&) override { add("Line", &i); }
    void Oval(const ZRP_Vorlen::OvalItem& i, const ZRP_Vorlen::View&) override { add("Oval", &i); }
    void PlainText(const ZRP_Vorlen::TextItem& i, const ZRP_Vorlen::View&) override { add("PlainText", &i); }
    void Rect(const ZRP_Vorlen::RectItem& i, const ZRP_Vorlen::View&) override { add("Rect", &i); }
    void RoundRect(const ZRP_Vorlen::RoundRectItem& i, const ZRP_Vorlen::View&) override { add("RoundRect", &i); }

private:
    void add(const char* op, const ZRP_Vorlen::Item* item = nullptr, const ZRP_Vorlen::IPage* page = nullptr)
    {
        QString name = QString::fromLatin1(op);
        if (item)
            name += QLatin1Char(':') + (item->Tag.isValid() ? item->Tag.toString() : QStringLiteral("-"));
        if (page)
            name += QStringLiteral(":%1").arg(page->Width());
        calls << name;
        if (onCall)
            onCall(name);
    }
};

template <typename T>
std::shared_ptr<T> tagged(std::shared_ptr<T> item, const char* tag)
{
    item->Tag = QString::fromLatin1(tag);
    return item;
}
