#include "report/designer/host/ccOXB_Scroller.h"

#include "platform/DebugLog.h"
#include "platform/Exceptions.h"
#include "ui/Anchors.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>

namespace OXB_PrintKit {

namespace {
void setUpScrollBar(SCScrollBar* bar)
{
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setSingleStep(1);
    bar->setPageStep(20);
    bar->setTracking(true);
    bar->noReportChange = false;
}
} // namespace

ccOXB_Scroller::ccOXB_Scroller(QWidget* parent) : QWidget(parent)
{
    resize(568, 300);
    m_anchors = new ui::Anchors(this);

    m_designer = new DesignCanvas(this);
    m_designer->setObjectName(QStringLiteral("Designer"));
    m_designer->HScrollBarName = QStringLiteral("HScroll");
    m_designer->VScrollBarName = QStringLiteral("VScroll");
    m_designer->setShowBoundaries(true);
    m_designer->setShowInvisibleItems(true);
    m_designer->setFocusPolicy(Qt::StrongFocus);
    m_designer->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_anchors->place(m_designer, QRect(241, 0, 312, 285), ui::LockAll);

    m_vScroll = new SCScrollBar(Qt::Vertical, this);
    m_vScroll->setObjectName(QStringLiteral("VScroll"));
    setUpScrollBar(m_vScroll);
    m_anchors->place(m_vScroll, QRect(552, 0, 16, 284), ui::LockTop | ui::LockRight | ui::LockBottom);

    m_hScroll = new SCScrollBar(Qt::Horizontal, this);
    m_hScroll->setObjectName(QStringLiteral("HScroll"));
    setUpScrollBar(m_hScroll);
    m_anchors->place(m_hScroll, QRect(241, 284, 311, 16), ui::LockLeft | ui::LockRight | ui::LockBottom);

    m_schema = new SchemaListBox(this);
    m_schema->setObjectName(QStringLiteral("lbSchema"));
    m_schema->setHandlers(this);
    m_anchors->place(m_schema, QRect(0, 0, 230, 300), ui::LockLeft | ui::LockTop | ui::LockBottom);

    m_splitter = new imSplitter(this);
    m_splitter->setObjectName(QStringLiteral("imSplitter1"));
    m_splitter->DockBeforeSize = 40;
    m_splitter->DockAfterSize = 40;
    m_splitter->MinBeforeArea = 30;
    m_splitter->MinAfterArea = 20;
    m_splitter->DoubleClickAction = 0;
    m_splitter->HasBackColor = false;
    m_splitter->setFocusPolicy(Qt::NoFocus);
    m_anchors->place(m_splitter, QRect(230, 0, 10, 300), ui::LockLeft | ui::LockTop | ui::LockBottom);

    setTabOrder(m_designer, m_vScroll);
    setTabOrder(m_vScroll, m_hScroll);
    setTabOrder(m_hScroll, m_schema);

    connect(m_designer, &DesignCanvas::SelectionChanged, this, &ccOXB_Scroller::Designer_SelectionChanged);
    connect(m_designer, &DesignCanvas::UndoChanged, this, &ccOXB_Scroller::Designer_UndoChanged);
    connect(m_designer, &DesignCanvas::BandObjectsUpdated, this, &ccOXB_Scroller::Designer_BandObjectsUpdated);
    connect(m_designer, &DesignCanvas::MouseCoordinates, this, &ccOXB_Scroller::Designer_MouseCoordinates);
    connect(m_designer, &DesignCanvas::BandCoordinates, this, &ccOXB_Scroller::Designer_BandCoordinates);
    connect(m_splitter, &imSplitter::Open, this, &ccOXB_Scroller::imSplitter1_Open);
    // The splitter moves its panes itself; the anchors take their new places.
    connect(m_splitter, &imSplitter::MouseDrag, this, &ccOXB_Scroller::keepSplitterLayout);
    connect(m_splitter, &imSplitter::Docked, this, &ccOXB_Scroller::keepSplitterLayout);

    m_designer->installEventFilter(this);
}

ccOXB_Scroller::~ccOXB_Scroller()
{
    // The controls outlive this part of the host by a little: nothing they
    // report may reach it any more.
    m_designer->removeEventFilter(this);
    m_designer->disconnect(this);
    m_splitter->disconnect(this);
    m_schema->setHandlers(nullptr);
    m_propertyList.reset();
}

// ---- the canvas's notices

void ccOXB_Scroller::Designer_SelectionChanged(const PrintItemList& items)
{
    if (!m_propertyList)
        return;
    try {
        if (!items.isEmpty()) {
            BuildPropertyListTemplate(items);
            SelectObjectsInSchema(items);
        } else {
            m_propertyList->ClearRows();
        }
    } catch (const platform::RuntimeException& e) {
        platform::DebugLog(QStringLiteral("Designer: the selection could not be shown: ") + e.Message());
    } catch (const std::exception& e) {
        platform::DebugLog(QStringLiteral("Designer: the selection could not be shown: ") + QString::fromUtf8(e.what()));
    }
    m_designer->update();
    Q_EMIT PerformUpdateToolbar();
}

void ccOXB_Scroller::BuildPropertyListTemplate(const PrintItemList& items)
{
    if (items.isEmpty())
        return;
    if (!m_propertyList)
        throw platform::NilObjectException(QStringLiteral("The designer has no property list."));
    m_propertyList->ShowRowsFor(items, m_designer->oDBWrapper);
}

void ccOXB_Scroller::Designer_UndoChanged()
{
    Q_EMIT UndoChanged();
}

void ccOXB_Scroller::Designer_BandObjectsUpdated(const BandPtr& band)
{
    UpdateBandObjects(band);
}

void ccOXB_Scroller::Designer_MouseCoordinates(qint64 x, qint64 y)
{
    Q_EMIT MouseCoordinates(x, y);
}

void ccOXB_Scroller::Designer_BandCoordinates(const QString& bandType, qint64 x, qint64 y)
{
    Q_EMIT BandCoordinates(bandType, x, y);
}

// ---- the tree's press

bool ccOXB_Scroller::lbSchema_MouseDown(int x, int y)
{
    iDragXOffSet = x;
    iDragYOffset = y;
    return false;
}

// ---- splitter and size

void ccOXB_Scroller::imSplitter1_Open()
{
    m_splitter->AddControl(m_schema, true);
    m_splitter->AddControl(m_designer, false);
    m_splitter->AddControl(m_hScroll, false);
    m_splitter->MinBeforeArea = 40;
    m_splitter->MinAfterArea = 400;
}

void ccOXB_Scroller::keepSplitterLayout()
{
    for (QWidget* w : {static_cast<QWidget*>(m_splitter), static_cast<QWidget*>(m_schema),
                       static_cast<QWidget*>(m_designer), static_cast<QWidget*>(m_hScroll)})
        m_anchors->setGeometry(w, w->geometry());
}

void ccOXB_Scroller::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    HandleResize();
}

void ccOXB_Scroller::HandleResize()
{
    if (!m_designer->Initialized)
        return;
    m_designer->update();
    m_designer->ScrollbarValueChanged();
    if (m_propertyList)
        m_propertyList->Redraw();
}

// ---- drops from the tree

bool ccOXB_Scroller::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_designer && event->type() == QEvent::Drop && !m_forwardingDrop)
        return forwardTreeDrop(static_cast<QDropEvent*>(event));
    return QWidget::eventFilter(watched, event);
}

bool ccOXB_Scroller::forwardTreeDrop(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    const QString format = QString::fromLatin1(kSchemaDragOffsetFormat);
    if (!data || !data->hasFormat(format))
        return false;
    const QList<QByteArray> parts = data->data(format).split(',');
    bool okX = false;
    bool okY = false;
    const int dx = parts.size() == 2 ? parts[0].toInt(&okX) : 0;
    const int dy = parts.size() == 2 ? parts[1].toInt(&okY) : 0;
    if (!okX || !okY)
        return false;
    // The canvas places what is dropped at the drop point: that is the drag
    // picture's top left corner, not the pointer inside it.
    QDropEvent moved(event->position() - QPointF(dx, dy), event->possibleActions(), data, event->buttons(),
                     event->modifiers(), QEvent::Drop);
    m_forwardingDrop = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_forwardingDrop};
    QCoreApplication::sendEvent(m_designer, &moved);
    if (moved.isAccepted()) {
        event->setDropAction(moved.dropAction());
        event->accept();
    } else {
        event->ignore();
    }
    return true;
}

} // namespace OXB_PrintKit
