#pragma once
#include "TestSupport.h"
#include "platform/Exceptions.h"
#include "report/data/DBWrapper.h"
#include "report/design/DictStyles.h"
#include "report/design/ItemFactory.h"
#include "report/design/PrintConstant.h"
#include "report/design/PrintField.h"
#include "report/design/PrintText.h"
#include "report/designer/host/ccOXB_Scroller.h"
#include "report/texts/TextConstants.h"
#include "ui/ProjectPictures.h"

#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace hosttest {

using namespace OXB_PrintKit;
using OXB_DatabaseKit::DBWrapper;
using OXB_DatabaseKit::FieldInfo;
using OXB_DatabaseKit::FieldInfoPtr;
using OXB_DatabaseKit::TableViewInfo;
using OXB_DatabaseKit::TableViewInfoPtr;

// Stands in for the property inspector and remembers what it was asked.
class FakeInspector : public IPropertyInspector {
public:
    void ShowRowsFor(const PrintItemList& items, const std::shared_ptr<DBWrapper>& source) override
    {
        if (fail)
            throw platform::TypeMismatchException(QStringLiteral("rows do not build"));
        shown.push_back(items);
        lastSource = source;
    }
    void ClearRows() override { ++clears; }
    void Redraw() override { ++redraws; }

    std::vector<PrintItemList> shown;
    std::shared_ptr<DBWrapper> lastSource;
    int clears = 0;
    int redraws = 0;
    bool fail = false;
};

inline TableViewInfoPtr makeTable(const QString& name, const QStringList& fields, qint64 type = OXB_DatabaseKit::eType::Table)
{
    auto t = std::make_shared<TableViewInfo>();
    t->Name = name;
    t->Type = type;
    for (const QString& f : fields) {
        auto fi = std::make_shared<FieldInfo>();
        fi->TableName = name;
        fi->FieldName = f;
        t->aroFields.append(fi);
    }
    return t;
}

inline std::shared_ptr<DBWrapper> makeSource(bool tables, bool views)
{
    auto db = std::make_shared<DBWrapper>(QStringLiteral("sqlite"));
    if (tables) {
        db->oDBInfo->AppendTableView(makeTable(QStringLiteral("orders"), {QStringLiteral("id"), QStringLiteral("total")}));
        db->oDBInfo->AppendTableView(makeTable(QStringLiteral("customers"), {QStringLiteral("name")}));
    }
    if (views)
        db->oDBInfo->AppendTableView(makeTable(QStringLiteral("big_orders"), {QStringLiteral("total")},
                                               OXB_DatabaseKit::eType::View));
    return db;
}

// A host 1000 x 700 in an offscreen window, its canvas on a 612 x 792 page
// with 36 margins holding a header, a body and a footer band, and a data
// source with the tables orders (id, total) and customers (name), no views.
class HostFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProjectPictures::setPicturesFolder(QStringLiteral(KS_RESOURCES_DIR));
        ProjectPictures::resetCacheForTesting();
        EnsureDictStyles();
        window = std::make_unique<QWidget>();
        window->resize(1000, 700);
        host = new ccOXB_Scroller(window.get());
        host->setGeometry(0, 0, 1000, 700);
        canvas = host->Designer();
        tree = host->lbSchema();
        header = makeBand(QStringLiteral("Header"), 60);
        body = makeBand(QStringLiteral("Body"), 100);
        footer = makeBand(QStringLiteral("Footer"), 40);
        canvas->aroBands = {header, body, footer};
        canvas->Reset(612, 792, 36, 36, 36, 36);
        source = makeSource(true, false);
        canvas->oDBWrapper = source;
        window->show();
        canvas->grab();  // lays the bands out
        host->LoadObjectList();
    }
    void TearDown() override
    {
        window.reset();
        ProjectPictures::setPicturesFolder(QString());
        ProjectPictures::resetCacheForTesting();
    }

    BandPtr makeBand(const QString& type, double height)
    {
        BandPtr b = PrintBand::Create(canvas);
        b->setBandType(type);
        b->setHeight(height);
        b->setUID(type);
        return b;
    }
    PrintItemPtr add(const BandPtr& band, const QString& type, const QString& uid, const QString& data = QString())
    {
        PrintItemPtr i = ItemFactory::Create(type, canvas);
        i->setLeft(10);
        i->setTop(10);
        i->setWidth(50);
        i->setHeight(12);
        i->setUID(uid);
        if (auto* t = dynamic_cast<PrintText*>(i.get()))
            t->Data = data;
        band->AppendItem(i);
        return i;
    }
    std::shared_ptr<FakeInspector> attachInspector()
    {
        auto inspector = std::make_shared<FakeInspector>();
        host->setPropertyList(inspector);
        return inspector;
    }

    // ---- rows
    QStringList texts() const
    {
        QStringList out;
        for (const SchemaRow* r : tree->Rows())
            out << r->text(0);
        return out;
    }
    int find(const QString& text) const
    {
        const QVector<SchemaRow*> rows = tree->Rows();
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i]->text(0) == text)
                return i;
        return -1;
    }
    // Expands the row showing that text; fails the test when there is none.
    int expand(const QString& text)
    {
        const int i = find(text);
        EXPECT_GE(i, 0) << text.toStdString();
        tree->setExpanded(i, true);
        return i;
    }
    QList<int> selectedRows() const
    {
        QList<int> out;
        const QVector<SchemaRow*> rows = tree->Rows();
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i]->isSelected())
                out << i;
        return out;
    }

    // ---- real input on the tree
    QPoint rowPoint(int row, int dx = 0) const
    {
        const QRect r = tree->visualItemRect(tree->Row(row));
        return QPoint(r.left() + 40 + dx, r.center().y());
    }
    void sendMouse(QWidget* target, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons,
                   Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QMouseEvent e(type, QPointF(p), QPointF(target->mapToGlobal(p)), button, buttons, mods);
        QApplication::sendEvent(target, &e);
    }
    void click(int row, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        const QPoint p = rowPoint(row);
        sendMouse(tree->viewport(), QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, mods);
        sendMouse(tree->viewport(), QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, mods);
    }
    void doubleClick(int row)
    {
        const QPoint p = rowPoint(row);
        QWidget* v = tree->viewport();
        sendMouse(v, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        sendMouse(v, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
        sendMouse(v, QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
        sendMouse(v, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    }
    void key(int qtKey)
    {
        QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier);
        QApplication::sendEvent(tree, &press);
        QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier);
        QApplication::sendEvent(tree, &release);
    }

    // What a drag from the tree handed to the platform.
    struct CapturedDrag {
        bool started = false;
        QString text;
        QImage picture;
        QPoint hotSpot;
        QByteArray offset;
        std::unique_ptr<QMimeData> mime;  // a copy that outlives the drag
    };
    // Presses on the row at press x (tree pixels within the row), drags far
    // enough to start a drag, and captures it. With dropAt set, the drag is
    // dropped on the canvas at that point (canvas pixels).
    CapturedDrag dragRow(int row, int pressX, std::optional<QPoint> dropAt = std::nullopt)
    {
        CapturedDrag out;
        tree->dragRunner = [&](QDrag& drag) {
            out.started = true;
            out.text = drag.mimeData()->text();
            out.picture = drag.pixmap().toImage();
            out.hotSpot = drag.hotSpot();
            out.offset = drag.mimeData()->data(QString::fromLatin1(kSchemaDragOffsetFormat));
            out.mime = std::make_unique<QMimeData>();
            for (const QString& f : drag.mimeData()->formats())
                out.mime->setData(f, drag.mimeData()->data(f));
            if (dropAt)
                drop(*drag.mimeData(), *dropAt);
            return Qt::CopyAction;
        };
        const QRect r = tree->visualItemRect(tree->Row(row));
        const QPoint p(r.left() + pressX, r.center().y());
        QWidget* v = tree->viewport();
        sendMouse(v, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        sendMouse(v, QEvent::MouseMove, p + QPoint(5, 0), Qt::NoButton, Qt::LeftButton);
        sendMouse(v, QEvent::MouseMove, p + QPoint(40, 0), Qt::NoButton, Qt::LeftButton);
        sendMouse(v, QEvent::MouseButtonRelease, p + QPoint(40, 0), Qt::LeftButton, Qt::NoButton);
        tree->dragRunner = nullptr;
        return out;
    }
    // Delivers a drag with that data to the canvas as the platform does.
    bool drop(const QMimeData& data, QPoint at)
    {
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &dropped);
        return dropped.isAccepted();
    }

    testsupport::RecordingPrompter prompter;
    std::unique_ptr<QWidget> window;
    ccOXB_Scroller* host = nullptr;
    DesignCanvas* canvas = nullptr;
    SchemaListBox* tree = nullptr;
    BandPtr header, body, footer;
    std::shared_ptr<DBWrapper> source;
};

} // namespace hosttest
