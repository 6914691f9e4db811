#pragma once
#include "TestSupport.h"
#include "report/data/DBWrapper.h"
#include "report/design/DictStyles.h"
#include "report/design/ItemFactory.h"
#include "report/design/LineItem.h"
#include "report/design/PrintField.h"
#include "report/design/PrintText.h"
#include "report/designer/canvas/DesignCanvas.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace OXB_PrintKit {
// Reaches the canvas's private gesture steps for table tests.
class CanvasTestAccess {
public:
    explicit CanvasTestAccess(DesignCanvas& c) : c(c) {}
    void resizeLeft(const QString& h, qint64 dx, qint64 dy) { c.ResizeItemLeft(h, dx, dy); }
    void resizeRight(const QString& h, qint64 dx, qint64 dy) { c.ResizeItemRight(h, dx, dy); }
    void dragItems(qint64 dx, qint64 dy) { c.DragItems(0, 0, dx, dy); }
    void clearConstrain() { c.DragConstrain.clear(); }
    QString constrain() const { return c.DragConstrain; }
    DesignCanvas& c;
};
} // namespace OXB_PrintKit

namespace canvastest {

using namespace OXB_PrintKit;

// Picks the entry whose text (or, for an empty text, tag) equals the wanted
// one, and remembers the menu it was shown.
class PickingPresenter : public CanvasMenuPresenter {
public:
    QString wanted;
    CanvasMenuItem shown;
    int shows = 0;
    // As a real menu does: the mouse leaves the widget for the menu.
    bool leaves = false;
    const CanvasMenuItem* Present(QWidget* widget, const CanvasMenuItem& menu, const QPoint&) override
    {
        ++shows;
        shown = menu;
        if (leaves) {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(widget, &leave);
        }
        return find(menu);
    }
    const CanvasMenuItem* find(const CanvasMenuItem& menu) const
    {
        for (const CanvasMenuItem& c : menu.children) {
            if (!c.children.empty()) {
                if (const CanvasMenuItem* f = find(c))
                    return f;
            } else if (!wanted.isEmpty() && (c.Text == wanted || (c.Text.isEmpty() && c.Tag.toString() == wanted))) {
                return &c;
            }
        }
        return nullptr;
    }
};

inline const CanvasMenuItem* entry(const CanvasMenuItem& menu, const QString& text)
{
    for (const CanvasMenuItem& c : menu.children)
        if (c.Text == text)
            return &c;
    return nullptr;
}

inline BandPtr makeBand(const QString& type, double height, IDesigner* canvas)
{
    BandPtr b = PrintBand::Create(canvas);
    b->setBandType(type);
    b->setHeight(height);
    b->setUID(type);
    return b;
}

inline PrintItemPtr makeItem(const QString& type, double left, double top, double width, double height,
                             IDesigner* canvas, const QString& uid)
{
    EnsureDictStyles();
    PrintItemPtr i = ItemFactory::Create(type, canvas);
    i->setLeft(left);
    i->setTop(top);
    i->setWidth(width);
    i->setHeight(height);
    i->setUID(uid);
    return i;
}

// A canvas 800 x 900 in an offscreen window, on a 612 x 792 page with 36
// margins all round, holding a header (60 high), a body (100) and a footer
// (40). After the first paint the page lies at canvas (94, 20) and the bands
// at page y 36, 96 and 196 with Index 0, 1 and 2, so a body point (bx, by)
// lies at canvas (130 + bx, 126 + by).
class CanvasFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureDictStyles(); // text kinds take their style from the sheet
        window = std::make_unique<QWidget>();
        window->resize(800, 900);
        canvas = new DesignCanvas(window.get());
        canvas->setGeometry(0, 0, 800, 900);
        header = makeBand(QStringLiteral("Header"), 60, canvas);
        body = makeBand(QStringLiteral("Body"), 100, canvas);
        footer = makeBand(QStringLiteral("Footer"), 40, canvas);
        canvas->aroBands = {header, body, footer};
        canvas->Reset(612, 792, 36, 36, 36, 36);
        canvas->OpenCanvas();
        window->show();
        canvas->beeper = [this] { ++beeps; };
        presenter = std::make_shared<PickingPresenter>();
        canvas->setMenuPresenter(presenter);
        paint();
    }
    void TearDown() override { window.reset(); }

    QImage paint() { return canvas->grab().toImage(); }

    PrintItemPtr add(const BandPtr& band, const QString& type, double l, double t, double w, double h,
                     const QString& uid)
    {
        PrintItemPtr i = makeItem(type, l, t, w, h, canvas, uid);
        band->AppendItem(i);
        return i;
    }

    QPoint at(const BandPtr& band, double bx, double by) const
    {
        return QPoint(int(94 + band->Left() + bx), int(20 + band->Top() + 10 * band->Index + by));
    }

    void send(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QMouseEvent e(type, QPointF(p), QPointF(canvas->mapToGlobal(p)), button, buttons, mods);
        QApplication::sendEvent(canvas, &e);
    }
    void hover(QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier) { send(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton, m); }
    void press(QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier) { send(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, m); }
    void dragTo(QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier) { send(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton, m); }
    void release(QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier) { send(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, m); }
    // Hover, press, drag through the points, release at the last one.
    void gesture(QPoint from, std::initializer_list<QPoint> path, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        hover(from, m);
        press(from, m);
        QPoint last = from;
        for (QPoint p : path) {
            dragTo(p, m);
            last = p;
        }
        release(last, m);
    }
    void rightClick(QPoint p)
    {
        hover(p);
        send(QEvent::MouseButtonPress, p, Qt::RightButton, Qt::RightButton);
        QContextMenuEvent e(QContextMenuEvent::Mouse, p, canvas->mapToGlobal(p));
        QApplication::sendEvent(canvas, &e);
        send(QEvent::MouseButtonRelease, p, Qt::RightButton, Qt::NoButton);
    }
    QStringList undoNames() const
    {
        QStringList out;
        for (const auto& u : canvas->aroUndo)
            out << u->Action;
        return out;
    }

    testsupport::RecordingPrompter prompter;
    std::unique_ptr<QWidget> window;
    DesignCanvas* canvas = nullptr;
    BandPtr header, body, footer;
    std::shared_ptr<PickingPresenter> presenter;
    int beeps = 0;
};

} // namespace canvastest
