#pragma once
#include "platform/graphics/Graphics.h"
#include "report/design/IDesigner.h"
#include "report/design/PrintItem.h"
#include "BandTestSupport.h"

#include <QImage>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

namespace itemtest {

// A design canvas over one flat list of items (the bands' items together).
class TestDesigner : public OXB_PrintKit::IDesigner {
public:
    bool IsUniqueName(const OXB_PrintKit::PrintItem* item, const QString& name) const override
    {
        ++questions;
        return OXB_PrintKit::IsUniqueNameAmong(items, item, name);
    }
    bool ShowBoundaries() const override { return showBoundaries; }
    void add(const OXB_PrintKit::PrintItemPtr& item) { items << item; }

    OXB_PrintKit::PrintItemList items;
    bool showBoundaries = true;
    mutable int questions = 0;
};

// A band as far as items see one: its corner and its stacking index.
class TestBand : public OXB_PrintKit::PrintItem {
public:
    using PrintItem::PrintItem;
    OXB_PrintKit::ItemClass Class() const override { return OXB_PrintKit::ItemClass::Band; }
    qint64 BandIndex() const override { return index; }
    qint64 index = 0;
};

// A white picture for drawing tests.
inline QImage whiteImage(int w = 200, int h = 100)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

using bandtest::rgb; // one pixel reader for both kinds of tests

// Runs the function on a thread of its own and waits for it.
inline void onWorker(std::function<void()> fn)
{
    QThread* t = QThread::create(std::move(fn));
    t->start();
    t->wait();
    delete t;
}

} // namespace itemtest
