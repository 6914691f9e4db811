#include "entries/ksEntryBrowser.h"
#include "entries/DurationText.h"
#include "entries/EntryBrowserToolbar.h"
#include "entries/EntryDates.h"
#include "entries/WeekLists.h"
#include "entries/ksEntryBrowserHeader.h"
#include "entries/ksEntryBrowserPublish.h"
#include "entries/ksEntryBrowserRow.h"

#include "app/Engine.h"
#include "app/Kestrome.h"
#include "capture/TimeEntries.h"
#include "platform/Exceptions.h"
#include "platform/Prompter.h"
#include "ui/Anchors.h"
#include "ui/ProjectPictures.h"
#include "ui/ScrollSteps.h"
#include "ui/SegmentedControl.h"
#include "ui/WindowFit.h"
#include "ui/interfaceKit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

QPointer<ksEntryBrowser> ksEntryBrowser::s_instance;
// At 633 the anchors leave the entry column no width (it is 248 wide at the
// designed 881).
const QSize ksEntryBrowser::kNarrowestContent(633 - entries::kActivityColumnMostGiven + entries::kEntryColumnMinimum,
                                              85 + 3 * (kRowHeight + kRowGap));

namespace {

const QString kClassName = QStringLiteral("ksEntryBrowser");

Engine* engineOrNull()
{
    Kestrome* app = App();
    return app ? app->Engine.get() : nullptr;
}

Engine& engine()
{
    return RequireEngine();
}

// Sets a flag for the length of a scope, and clears it however the scope ends.
class ScopedFlag {
public:
    explicit ScopedFlag(bool& flag) : m_flag(flag) { m_flag = true; }
    ~ScopedFlag() { m_flag = false; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    bool& m_flag;
};

// The refresh's busy flag: one per process, as there is one window.
bool g_refreshing = false;

// A text that opens a sentence.
QString sentence(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

bool isDark(const QPalette& p)
{
    return p.color(QPalette::Window).lightness() < 128;
}

} // namespace

// The content area: lays out its controls first (the anchors), then lets the
// window fit its scroll bar.
class EntryBrowserContent : public QWidget {
public:
    EntryBrowserContent(ksEntryBrowser* window) : QWidget(window), m_window(window) {}

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        m_window->contentResized();
    }
    // A turn over the column header scrolls the list as well.
    void wheelEvent(QWheelEvent* e) override
    {
        if (m_window->Header && m_window->Header->geometry().contains(e->position().toPoint()))
            m_window->ScrollByWheel(*e);
        else
            QWidget::wheelEvent(e);
    }

private:
    ksEntryBrowser* m_window;
};

// The rows' layer: what the wheel does over the rows and the gaps between
// them (a row's fields pass the turn on to it) scrolls the list.
class EntryBrowserRowArea : public QWidget {
public:
    EntryBrowserRowArea(ksEntryBrowser* window, QWidget* parent) : QWidget(parent), m_window(window) {}

protected:
    void wheelEvent(QWheelEvent* e) override { m_window->ScrollByWheel(*e); }

private:
    ksEntryBrowser* m_window;
};

ksEntryBrowser* ksEntryBrowser::Instance()
{
    if (!s_instance) {
        s_instance = new ksEntryBrowser();
        s_instance->show();
    }
    return s_instance;
}

ksEntryBrowser* ksEntryBrowser::Existing()
{
    return s_instance;
}

ksEntryBrowser* ksEntryBrowser::ShowEntryBrowser()
{
    ksEntryBrowser* w = Instance();
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

QRect ksEntryBrowser::OpenBounds(const QSize& screen)
{
    const auto part = [](int extent, double factor) { return static_cast<int>(extent * factor); };
    return QRect(part(screen.width(), 0.25), part(screen.height(), 0.25), part(screen.width(), 0.5),
                 part(screen.height(), 0.5));
}

ksEntryBrowser::ksEntryBrowser()
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(kClassName);

    // Layout: the menu bar first, then the window settings.
    setMenuBar(BuildMenuBar(ToolWindowMenu(), this, &m_menuHandlers));
    m_menuHandlers.Add(QStringLiteral("CloseWindow"), [this] { return ui::SharedCloseWindowAction(this); });

    setWindowTitle(QStringLiteral("Wexmoor Zoruvudiror - Entry Browser"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setMinimumSize(825, 400);
    setMaximumSize(32000, 32000);

    createControls();
    // Quitting takes no focus from the field being edited: save it first,
    // and every row a save failed for.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        const QList<ksEntryBrowserRow*> unsaved = SaveUnsavedRows();
        if (unsaved.isEmpty())
            return;
        logUnsaved(unsaved, QStringLiteral("the program quit"));
        Engine* e = engineOrNull();
        if (e && !e->SystemShuttingDown)
            platform::prompter().ErrorBox(sentence(UnsavedText(unsaved)) + QStringLiteral(". What was typed is listed in the log."),
                                          platform::MessageDialogSpec::Icon::Caution);
    });
    // Tab into a row scrolled out of the list's band brings the row in.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { scrollIntoView(now); });
    eventOpen();
}

ksEntryBrowser::~ksEntryBrowser()
{
    // QWidget's own destructor still moves the focus out of the rows: what
    // this window asked of the application must not reach it then.
    disconnect(qApp, nullptr, this, nullptr);
    // The rows go with the window; none of them saves on the way out.
    for (ksEntryBrowserRow* row : Rows)
        if (row)
            row->UpdatingEntry = true;
}

void ksEntryBrowser::createControls()
{
    // The window's content area: a body that scrolls only in a window smaller
    // than the narrowest content, and the publish pane's strip below it, in
    // view whatever the body does. The controls take their designed places
    // in the part above the strip.
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    setCentralWidget(central);
    central->resize(881, 434);
    QWidget* body = ui::ScrollingBody(central, kNarrowestContent + QSize(0, kPublishHeight), kPublishHeight);
    m_publishRow = ui::BottomRow(central);
    m_publishAnchors = new ui::Anchors(m_publishRow);
    m_publishAnchors->resizeContainer(QSize(881, kPublishHeight));
    auto* content = new EntryBrowserContent(this);
    m_content = content;
    m_content->setObjectName(QStringLiteral("content"));
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addWidget(m_content);
    m_content->resize(881, 434 - kPublishHeight);
    m_anchors = new ui::Anchors(m_content);
    const int LT = ui::LockLeft | ui::LockTop;

    m_txtNavKeys = new QLineEdit(m_content);
    m_txtNavKeys->setObjectName(QStringLiteral("txtNavKeys"));
    m_txtNavKeys->setFrame(true);
    m_txtNavKeys->installEventFilter(this);
    m_anchors->place(m_txtNavKeys, QRect(444, -174, 80, 22), LT);

    const auto popup = [this, LT](const char* name, const QRect& r) {
        auto* p = new QComboBox(m_content);
        p->setObjectName(QString::fromLatin1(name));
        m_anchors->place(p, r, LT);
        return p;
    };
    m_popYear = popup("popYear", QRect(10, -138, 84, 20));
    m_popMonth = popup("popMonth", QRect(98, -138, 57, 20));
    m_popWeek = popup("popWeek", QRect(159, -138, 211, 20));

    m_lblFilename = new QLabel(QStringLiteral("No images."), m_content);
    m_lblFilename->setObjectName(QStringLiteral("lblFilename"));
    m_lblFilename->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_anchors->place(m_lblFilename, QRect(195, -206, 464, 20), ui::LockLeft | ui::LockRight | ui::LockTop);

    m_lblDisplay = new QLabel(QStringLiteral("Display:"), m_content);
    m_lblDisplay->setObjectName(QStringLiteral("lblDisplay"));
    m_lblDisplay->setAlignment(Qt::AlignCenter);
    m_anchors->place(m_lblDisplay, QRect(210, -238, 386, 20), ui::LockLeft | ui::LockRight | ui::LockTop);

    m_tbNavButtons = new ui::SegmentedControl(m_content);
    m_tbNavButtons->setObjectName(QStringLiteral("tbNavButtons"));
    m_tbNavButtons->setSelectionStyle(ui::SegmentedControl::SelectionStyle::None);
    m_tbNavButtons->setSegments(QStringList(7, QString()));
    const PicturePtr pictures[] = {back_14_fastest(), back_14_faster(), back_14(), play_14(),
                                   next_14(), next_14_faster(), next_14_fastest()};
    for (int i = 0; i < 7; ++i)
        if (pictures[i])
            m_tbNavButtons->SetIcon(i, pictures[i]->image());
    // Sized to fit its seven segments of 47.
    m_anchors->place(m_tbNavButtons, QRect(536, -138, 7 * 47, 24), LT);
    connect(m_tbNavButtons, &ui::SegmentedControl::Action, this, [this](int) { m_txtNavKeys->setFocus(Qt::OtherFocusReason); });

    m_toolbar = new EntryBrowserToolbar(this);
    addToolBar(m_toolbar);

    m_scrollBar = new QScrollBar(Qt::Vertical, m_content);
    m_scrollBar->setObjectName(QStringLiteral("ScrollBar1"));
    m_scrollBar->setRange(0, 100);
    m_scrollBar->setValue(0);
    m_scrollBar->setSingleStep(1);
    m_scrollBar->setPageStep(20);
    m_scrollBar->setTracking(true);
    m_scrollBar->setFocusPolicy(Qt::StrongFocus);
    m_scrollBar->installEventFilter(this);
    // Down to the publish pane; fitted once the pane is there.
    m_anchors->place(m_scrollBar, QRect(866, 0, 15, 434 - kPublishHeight), ui::LockTop | ui::LockBottom | ui::LockRight);
    m_scrollBar->hide();
    connect(m_scrollBar, &QScrollBar::valueChanged, this, [this] { DoScroll(); });

    // The rows of a long week still to be made, a step at each turn of the event loop.
    m_rowFill = new QTimer(this);
    m_rowFill->setSingleShot(true);
    m_rowFill->setInterval(0);
    connect(m_rowFill, &QTimer::timeout, this, [this] { addRowsStep(); });

    // Above the note and the pop-ups, below the header, the pane and the bar;
    // shown with the first week.
    m_rowArea = new EntryBrowserRowArea(this, m_content);
    m_rowArea->setObjectName(QStringLiteral("rowArea"));
    m_anchors->place(m_rowArea, QRect(0, 0, 881, 434 - kPublishHeight), ui::LockAll);
    m_rowArea->hide();

    m_lblNoSelection = new QLabel(m_content);
    m_lblNoSelection->setObjectName(QStringLiteral("lblNoSelection"));
    m_lblNoSelection->setWordWrap(true);
    m_lblNoSelection->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_lblNoSelection->setText(QStringLiteral("After you've added entries to a few screenshots, you can use this window to view your "
                                             "entries.\r\n\r\nSelect a year, month, and week to view entries.\r\n"));
    m_anchors->place(m_lblNoSelection, QRect(221, 153, 438, 107), ui::LockAll);
    fitStartNote();

    setTabOrder(m_txtNavKeys, m_popYear);
    setTabOrder(m_popYear, m_popMonth);
    setTabOrder(m_popMonth, m_popWeek);
    setTabOrder(m_popWeek, m_scrollBar);

    connect(m_popYear, &QComboBox::currentIndexChanged, this, [this] { popYear_Change(); });
    connect(m_popMonth, &QComboBox::currentIndexChanged, this, [this] { popYear_Change(); });
    connect(m_popWeek, &QComboBox::currentIndexChanged, this, [this] { popWeek_Change(); });

    const int barHeight = menuWidget() ? menuWidget()->sizeHint().height() : 0;
    resize(881, 434 + barHeight);

    // The toolbar's open: hidden, and the three pop-ups form the top line.
    m_toolbar->hide();
    m_anchors->setGeometry(m_popYear, QRect(10, 5, 84, 20));
    m_anchors->setGeometry(m_popMonth, QRect(98, 5, 57, 20));
    m_anchors->setGeometry(m_popWeek, QRect(159, 5, 211, 20));
}

void ksEntryBrowser::eventOpen()
{
    Engine* e = engineOrNull();
    if (e && e->GA)
        e->GA->AddPageView(QStringLiteral("Entry Browser"));
    if (e)
        e->MakeForeground(true, kClassName);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(OpenBounds(screen->geometry().size()));
    // The minimum size can make the window larger than a small screen.
    ui::FitToScreen(this);
    RefreshDateLists();
}

QList<ksEntryBrowserRow*> ksEntryBrowser::SaveUnsavedRows()
{
    QList<ksEntryBrowserRow*> unsaved;
    if (Updating || !engineOrNull())
        return unsaved;
    {
        ScopedFlag saving(m_savingRows);
        bool locked = false;
        // A box of a row's save may let rows go meanwhile.
        const QList<QPointer<ksEntryBrowserRow>> rows(Rows.cbegin(), Rows.cend());
        for (const QPointer<ksEntryBrowserRow>& row : rows) {
            if (!row || row->UpdatingEntry || !row->HasUnsavedEdit() || locked)
                continue;
            if (!row->DoSaveEntry() && row && row->SaveFailedOnALock())
                locked = true;
        }
    }
    for (ksEntryBrowserRow* row : std::as_const(Rows))
        if (row && row->HasUnsavedEdit())
            unsaved << row;
    if (unsaved.isEmpty())
        m_toldFailure.clear();
    return unsaved;
}

bool ksEntryBrowser::SaveRowsForPublishing()
{
    const QList<ksEntryBrowserRow*> unsaved = SaveUnsavedRows();
    if (unsaved.isEmpty())
        return true;
    m_toldFailure = unsaved.first()->UnsavedReason();
    platform::prompter().ErrorBox(QStringLiteral("The week was not published, because ") + UnsavedText(unsaved)
                                      + QStringLiteral(". Publishing sends what time.db holds, and that is not what the window "
                                                       "shows until every entry is saved."),
                                  platform::MessageDialogSpec::Icon::Caution);
    return false;
}

QString ksEntryBrowser::UnsavedText(const QList<ksEntryBrowserRow*>& rows)
{
    QStringList names;
    QString reason;
    for (const ksEntryBrowserRow* row : rows) {
        if (!row)
            continue;
        names << row->EntryName();
        if (reason.isEmpty())
            reason = row->UnsavedReason();
    }
    constexpr qsizetype kNamed = 5;
    QString list;
    if (names.size() > kNamed + 1) {
        list = names.mid(0, kNamed).join(QStringLiteral(", ")) + QStringLiteral(" and ")
               + QString::number(names.size() - kNamed) + QStringLiteral(" more");
    } else if (names.size() > 1) {
        list = names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last();
    } else {
        list = names.value(0);
    }
    QString text = (names.size() == 1 ? QStringLiteral("the entry for ") : QStringLiteral("the entries for ")) + list
                   + QStringLiteral(" could not be saved");
    if (!reason.isEmpty())
        text += QStringLiteral(": ") + reason;
    return text;
}

void ksEntryBrowser::rowSaveEnded(ksEntryBrowserRow* row, bool alone)
{
    if (m_savingRows || Updating)
        return;
    // A save of its own that worked: the database takes writes again, so
    // the rows it refused before are written now.
    if (alone && !row->HasUnsavedEdit())
        saveFailedRows();
    tellFailure(row->SaveFailed() ? row : nullptr);
}

void ksEntryBrowser::saveFailedRows()
{
    ScopedFlag saving(m_savingRows);
    const QList<QPointer<ksEntryBrowserRow>> rows(Rows.cbegin(), Rows.cend());
    for (const QPointer<ksEntryBrowserRow>& row : rows) {
        if (!row || row->UpdatingEntry || !row->SaveFailed())
            continue;
        if (!row->DoSaveEntry() && row && row->SaveFailedOnALock())
            break;
    }
}

void ksEntryBrowser::tellFailure(ksEntryBrowserRow* row)
{
    QList<ksEntryBrowserRow*> failed;
    for (ksEntryBrowserRow* r : std::as_const(Rows))
        if (r && r->SaveFailed())
            failed << r;
    if (failed.isEmpty()) {
        m_toldFailure.clear();
        return;
    }
    // Told once while the fault lasts: again only when it changes.
    const QString reason = (row ? row : failed.first())->UnsavedReason();
    if (reason == m_toldFailure)
        return;
    m_toldFailure = reason;
    if (row) {
        // Its reason first.
        failed.removeOne(row);
        failed.prepend(row);
    }
    platform::prompter().ErrorBox(sentence(UnsavedText(failed))
                                      + QStringLiteral(". What you typed stays in the window, marked as not saved, and is saved "
                                                       "once time.db can be written again."),
                                  platform::MessageDialogSpec::Icon::Caution);
}

bool ksEntryBrowser::letUnsavedGo(const QList<ksEntryBrowserRow*>& rows, bool closing)
{
    Engine* e = engineOrNull();
    if (!e || e->SystemShuttingDown) {
        logUnsaved(rows, QStringLiteral("the session ended"));
        return true;
    }
    platform::MessageDialogSpec spec;
    spec.icon = platform::MessageDialogSpec::Icon::Caution;
    spec.parent = this;
    spec.message = sentence(UnsavedText(rows)) + QLatin1Char('.');
    spec.explanation = closing ? QStringLiteral("If you close the window now, what you typed in them is lost.")
                               : QStringLiteral("If you show another week now, what you typed in them is lost.");
    spec.actionCaption = closing ? QStringLiteral("Keep Window Open") : QStringLiteral("Keep This Week");
    spec.alternateVisible = true;
    spec.alternateCaption = closing ? QStringLiteral("Close Anyway") : QStringLiteral("Show Other Week");
    spec.defaultButton = platform::DialogButton::Action;
    m_toldFailure = rows.first()->UnsavedReason();
    if (platform::prompter().MessageDialog(spec) != platform::DialogButton::Alternate)
        return false;
    logUnsaved(rows, closing ? QStringLiteral("the window was closed") : QStringLiteral("another week was shown"));
    return true;
}

void ksEntryBrowser::logUnsaved(const QList<ksEntryBrowserRow*>& rows, const QString& why)
{
    Engine* e = engineOrNull();
    if (!e)
        return;
    // A row not tried again after a lock refused another has that reason too.
    QString common;
    for (const ksEntryBrowserRow* row : rows)
        if (row && common.isEmpty())
            common = row->UnsavedReason();
    for (const ksEntryBrowserRow* row : rows) {
        if (!row)
            continue;
        const QString reason = row->UnsavedReason().isEmpty() ? common : row->UnsavedReason();
        const QString key = row->txtDate()->text() + QLatin1Char(' ') + row->txtStartTime()->text().trimmed();
        e->Log(QStringLiteral("APP"),
               QStringLiteral("Not saved (") + why + QStringLiteral("): the entry for ") + key + QStringLiteral(", activity \"")
                   + row->popActivity()->currentText() + QStringLiteral("\", text \"") + row->txtEntry()->text()
                   + QStringLiteral("\", duration \"") + row->txtDuration()->text() + QStringLiteral("\" (stored under ")
                   + row->StoredKey() + QStringLiteral("): ") + reason,
               false);
    }
}

void ksEntryBrowser::closeEvent(QCloseEvent* e)
{
    // The field being edited loses its focus only after the window is gone,
    // as the window goes to the back, which saves nothing: save it now, once,
    // with every row a save failed for. What still cannot be saved goes only
    // when the user lets it.
    const QList<ksEntryBrowserRow*> unsaved = SaveUnsavedRows();
    if (!unsaved.isEmpty() && !letUnsavedGo(unsaved, true)) {
        e->ignore();
        return;
    }
    for (ksEntryBrowserRow* row : std::as_const(Rows))
        if (row)
            row->UpdatingEntry = true;
    if (Engine* en = engineOrNull())
        en->MakeForeground(false, kClassName);
    e->accept();
}

void ksEntryBrowser::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    refreshColors();
}

bool ksEntryBrowser::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::WindowActivate:
        if (Publish)
            Publish->RefreshPublishTargets();
        break;
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange:
        refreshColors();
        break;
    default:
        break;
    }
    return QMainWindow::event(e);
}

bool ksEntryBrowser::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_txtNavKeys && e->type() == QEvent::KeyPress) {
        m_txtNavKeys->clear();
        DoKey(static_cast<QKeyEvent*>(e)->text());
    } else if (watched == m_scrollBar && e->type() == QEvent::Wheel) {
        // Once before the step; the value change runs it again. The step is
        // the list's own, as over the rows.
        DoScroll();
        ScrollByWheel(*static_cast<QWheelEvent*>(e));
        return true;
    }
    return QMainWindow::eventFilter(watched, e);
}

void ksEntryBrowser::refreshColors()
{
    const QPalette p = palette();
    const bool dark = isDark(p);
    fgColor = p.color(QPalette::WindowText);
    bgHeaderColor = dark ? p.color(QPalette::Window) : QColor(255, 255, 255);
    bgFooterColor = p.color(QPalette::Window);
    bgColor = p.color(QPalette::Mid);
    // The background, painted again only when it changes. The publish pane's
    // strip has it too, while it holds no pane.
    for (QWidget* area : {m_content, m_publishRow})
        entries::FillBackground(area, bgHeaderColor);
    AppearanceChanged();
}

void ksEntryBrowser::AppearanceChanged()
{
    if (Header)
        Header->setFillColor(bgHeaderColor);
    if (Publish)
        FillRectangle(Publish->Rectangle1(), bgFooterColor);
}

void ksEntryBrowser::contentResized()
{
    fitStartNote();
    if (Header && Publish) {
        UpdateScrollbar(0);
        fitRowArea();
    }
}

QRect ksEntryBrowser::RowBand() const
{
    if (!Header || !Publish)
        return QRect();
    // Down to the publish pane, which lies below the content.
    const int top = Header->y() + Header->height();
    return QRect(0, top, qMax(0, m_scrollBar->x()), qMax(0, m_content->height() - top));
}

void ksEntryBrowser::fitStartNote()
{
    // The note takes the height its lines need at the width it has; where
    // the content ends above them, it moves up, staying below the pop-ups.
    QLabel* note = m_lblNoSelection;
    const int needed = note->heightForWidth(note->width());
    QRect r = note->geometry();
    if (needed <= r.height())
        return;
    r.setHeight(needed);
    const int highest = m_popYear->y() + m_popYear->height() + 5;
    if (r.bottom() >= m_content->height())
        r.moveTop(qMax(highest, m_content->height() - needed));
    note->setGeometry(r);
}

void ksEntryBrowser::fitRowArea()
{
    // Rows scrolled up stay under the header and never reach the pop-ups
    // above it; rows further down stay above the publish pane.
    const QRect band = RowBand();
    m_rowArea->setMask(band.isEmpty() ? QRegion(-1, -1, 1, 1) : QRegion(band));
}

void ksEntryBrowser::scrollIntoView(QWidget* focused)
{
    if (Updating || !focused || !m_rowArea->isAncestorOf(focused) || m_scrollBar->isHidden())
        return;
    QWidget* row = focused;
    while (row && row->parentWidget() != m_rowArea)
        row = row->parentWidget();
    const QRect band = RowBand();
    if (!row || band.isEmpty())
        return;
    int shift = 0;
    if (row->y() < band.top())
        shift = row->y() - band.top() - 5;
    else if (row->geometry().bottom() > band.bottom())
        shift = row->geometry().bottom() - band.bottom() + 5;
    if (shift != 0)
        m_scrollBar->setValue(m_scrollBar->value() + shift);
}

void ksEntryBrowser::ScrollByWheel(const QWheelEvent& e)
{
    if (Updating)
        return;
    const QPoint pixels = m_wheelSteps.Take(e);
    if (pixels.y() != 0 && !Rows.isEmpty() && !m_scrollBar->isHidden())
        m_scrollBar->setValue(m_scrollBar->value() + pixels.y());
    // Sideways only the body scrolls, in a window narrower than its content.
    if (pixels.x() != 0) {
        for (QWidget* w = m_content->parentWidget(); w && w != this; w = w->parentWidget()) {
            if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
                QScrollBar* bar = area->horizontalScrollBar();
                bar->setValue(bar->value() + pixels.x());
                break;
            }
        }
    }
}

void ksEntryBrowser::popYear_Change()
{
    RefreshDateLists();
}

void ksEntryBrowser::popWeek_Change()
{
    // Emptying or refilling the week list chooses no week.
    if (g_refreshing || m_popWeek->currentIndex() < 0)
        return;
    m_lblNoSelection->setVisible(false);
    m_scrollBar->setVisible(true);
    // The rows are replaced: an edit still in a field is saved first, and
    // every row a save failed for. What still cannot be saved is replaced
    // only when the user lets it; else the shown week stays chosen.
    const QList<ksEntryBrowserRow*> unsaved = SaveUnsavedRows();
    if (!unsaved.isEmpty() && !letUnsavedGo(unsaved, false)) {
        ScopedFlag busy(g_refreshing);
        m_popWeek->setCurrentIndex(m_shownWeek.isValid() ? m_popWeek->findData(m_shownWeek) : -1);
        return;
    }
    QueryWeek();
    DisplayWeek();
}

void ksEntryBrowser::reportQueryError()
{
    Engine& e = engine();
    if (e.hooks.showLogWindow)
        e.hooks.showLogWindow();
    platform::prompter().ErrorBox(e.TimeDB ? e.TimeDB->ErrorMessage() : QString(), platform::MessageDialogSpec::Icon::Caution);
}

void ksEntryBrowser::RefreshDateLists()
{
    if (g_refreshing)
        return;
    ScopedFlag busy(g_refreshing);
    Engine& e = engine();
    if (!e.TimeDB)
        throw platform::NilObjectException(QStringLiteral("The time database is not open."));
    const entries::EntryWeekLists lists(e.TimeDB);

    // Each list is read again only when what it shows may have changed: the
    // years with the entries, the months with them or with the chosen year.
    // A list that is kept keeps its rows and its selection.
    const QString stamp = lists.DataStamp();
    const bool entriesChanged = !m_listsFilled || stamp.isEmpty() || stamp != m_listsStamp;

    const int yearIndex = m_popYear->currentIndex();
    const int monthIndex = m_popMonth->currentIndex();
    m_listsFilled = false;
    if (entriesChanged)
        m_popYear->clear();
    m_popWeek->clear();

    const auto selectNoted = [](QComboBox* list, int noted) {
        if (list->count() == 0) {
            list->setCurrentIndex(-1);
            return false;
        }
        list->setCurrentIndex(noted >= 0 && noted < list->count() ? noted : 0);
        return true;
    };

    if (entriesChanged) {
        m_popMonth->clear();
        const auto years = lists.Years();
        if (!years) {
            reportQueryError();
            return;
        }
        m_popYear->addItems(*years);
    }
    if (!selectNoted(m_popYear, yearIndex)) {
        m_popMonth->clear();
        m_listsFilled = true;
        m_listsStamp = stamp;
        m_monthsYear = QString();
        return;
    }
    const QString yearText = m_popYear->currentText();
    const qint64 year = yearText.trimmed().toLongLong();

    if (entriesChanged || yearText != m_monthsYear || m_popMonth->count() == 0) {
        m_popMonth->clear();
        const auto months = lists.Months(year);
        if (!months) {
            reportQueryError();
            return;
        }
        m_popMonth->addItems(*months);
    }
    // Years and months are read: later refreshes may keep them.
    m_listsFilled = true;
    m_listsStamp = stamp;
    m_monthsYear = yearText;
    if (!selectNoted(m_popMonth, monthIndex))
        return;
    const qint64 month = m_popMonth->currentText().trimmed().toLongLong();

    const auto weeks = lists.Weeks(year, month, e.WeekStart);
    if (!weeks) {
        reportQueryError();
        return;
    }
    for (const entries::WeekRow& w : *weeks)
        m_popWeek->addItem(w.label, w.tag);
    m_popWeek->setCurrentIndex(-1);
}

void ksEntryBrowser::QueryWeek()
{
    const int index = m_popWeek->currentIndex();
    if (index < 0)
        return;
    Engine& e = engine();
    if (!e.TimeEntries)
        throw platform::NilObjectException(QStringLiteral("The time-entry store does not exist."));
    const qint64 start = static_cast<qint64>(m_popWeek->itemData(index).toDouble());
    if (platform::db::RecordSetPtr rs = e.TimeEntries->GetEntries(start))
        WeekRows = rs;
}

void ksEntryBrowser::closeRows()
{
    m_rowFill->stop();
    m_fillNext = -1;
    // A long week's rows go out of sight at once and are deleted a step's
    // worth at a time; the focus leaves them as if they were deleted.
    if (Rows.size() > kRowsPerStep) {
        QWidget* focused = QApplication::focusWidget();
        if (focused && m_rowArea->isAncestorOf(focused))
            focused->clearFocus();
    }
    for (ksEntryBrowserRow* row : std::as_const(Rows)) {
        if (!row)
            continue;
        row->UpdatingEntry = true;
        if (Rows.size() > kRowsPerStep)
            row->hide();
        m_oldRows << row;
    }
    Rows.clear();
    deleteOldRows(kRowsPerStep);
}

void ksEntryBrowser::deleteOldRows(qsizetype count)
{
    while (count-- > 0 && !m_oldRows.isEmpty())
        delete m_oldRows.takeLast();
}

void ksEntryBrowser::DisplayWeek()
{
    if (Updating)
        return;
    const int weekIndex = m_popWeek->currentIndex();
    if (weekIndex < 0)
        return;
    ScopedFlag updating(Updating);

    closeRows();
    if (!WeekRows) // the very first query failed: show the week without rows
        WeekRows = std::make_shared<platform::db::RecordSet>(QStringList(), QVector<QVector<QVariant>>());
    Rows.reserve(WeekRows->RecordCount());

    m_scrollBar->setMaximum(0);

    const int W = m_content->width();
    const int S = m_scrollBar->width();

    delete Header.data();
    Header = new ksEntryBrowserHeader(m_content);
    const int headerTop = m_popYear->y() + m_popYear->height() + 5;
    m_anchors->place(Header, QRect(0, headerTop, W - S, kHeaderHeight), ui::LockLeft | ui::LockTop | ui::LockRight);
    Header->setFillColor(bgHeaderColor);
    Header->show();

    // A screenful of rows now, the others in short steps of the event loop
    // (a week of hundreds of entries would hold the window up meanwhile).
    m_fillTop = headerTop + kHeaderHeight + 5;
    m_fillNext = 0;
    addRows(kRowsPerStep);
    const int top = m_fillTop + int(WeekRows->RecordCount() - Rows.size()) * (kRowHeight + kRowGap);

    delete Publish.data();
    Publish = new ksEntryBrowserPublish(this, m_publishRow);
    // As large as the strip, whatever the last week's note made it.
    m_publishAnchors->place(Publish, QRect(0, 0, m_publishRow->width(), m_publishRow->height()), ui::LockAll);
    FillRectangle(Publish->Rectangle1(), bgFooterColor);
    Publish->PublishWeekStart = entries::DateFromTotalSeconds(m_popWeek->itemData(weekIndex).toDouble());
    m_shownWeek = m_popWeek->itemData(weekIndex);
    Publish->SetWeekRows(WeekRows);
    Publish->show();

    // Rows scrolled past the header go behind it.
    Header->raise();
    m_scrollBar->raise();

    UpdateScrollbar(top);
    m_wheelSteps.Reset();
    fitRowArea();
    m_rowArea->show();
    if (m_fillNext >= 0 || !m_oldRows.isEmpty())
        m_rowFill->start();
}

void ksEntryBrowser::FitPublishRow()
{
    const int height = Publish ? Publish->HeightForWidth(m_publishRow->width()) : kPublishHeight;
    if (m_publishRow->minimumHeight() == height && m_publishRow->maximumHeight() == height)
        return;
    // The window's layout gives the strip its height and the body above the rest.
    m_publishRow->setFixedHeight(height);
}

void ksEntryBrowser::addRows(qsizetype count)
{
    if (m_fillNext < 0 || !WeekRows)
        return;
    const int W = m_content->width();
    const int S = m_scrollBar->width();
    // Rows placed while the list is scrolled start where the scrolling puts them.
    const int scrolled = m_scrollBar->value();
    // Others may have moved the record set since the last step.
    WeekRows->MoveFirst();
    for (qsizetype i = 0; i < m_fillNext; ++i)
        WeekRows->MoveNext();
    for (; count > 0 && !WeekRows->EOF_(); WeekRows->MoveNext(), --count, ++m_fillNext) {
        const int top = m_fillTop;
        auto* row = new ksEntryBrowserRow(m_rowArea);
        Rows << row;
        connect(row, &ksEntryBrowserRow::SaveEnded, this, [this, row](bool alone) { rowSaveEnded(row, alone); });
        m_anchors->place(row, QRect(25, top - scrolled, W - S - 50, kRowHeight), ui::LockLeft | ui::LockRight);
        row->OriginalTop = top;
        row->UpdatingEntry = true;

        const QString raw = WeekRows->Field(QStringLiteral("dateTime")).toString();
        row->EntryKey = raw;
        row->EntryDateTime = entries::ParseSqlDateTime(raw).value_or(QDateTime());
        // The date and time the key shows, also one the local zone skips (a
        // time.db written in another zone).
        const auto wall = entries::ReadSqlWallClock(raw);
        const QString text = wall ? entries::SqlDate(wall->date) + QLatin1Char(' ') + wall->time.toString(QStringLiteral("HH:mm:ss")) : raw;
        const qsizetype blank = text.indexOf(QLatin1Char(' '));
        row->txtDate()->setText(blank >= 0 ? text.left(blank) : text);
        row->txtStartTime()->setText(blank >= 0 ? text.mid(blank + 1, 5) : QString());
        row->txtEntry()->setText(WeekRows->Field(QStringLiteral("entry")).toString());
        const qint64 duration = entries::HoursToTenThousandths(WeekRows->Field(QStringLiteral("duration")).toDouble());
        row->StoredDuration = duration;
        row->txtDuration()->setText(duration == 0 ? QString() : entries::FormatDurationText(duration));
        row->SetActivityId(WeekRows->Field(QStringLiteral("activityId")).toLongLong());
        row->UpdatingEntry = false;
        row->show();
        m_fillTop += kRowHeight + kRowGap;
    }
    if (!WeekRows->EOF_())
        return;
    const bool afterPane = Publish && Rows.size() > kRowsPerStep;
    m_fillNext = -1;
    // Rows made after the pane come before it when tabbing, as rows made
    // all at once do: the pane's fields go after the last row's.
    if (afterPane && Rows.last()) {
        const auto focusable = [](QWidget* block) {
            QList<QWidget*> out;
            for (QWidget* w = block->nextInFocusChain(); w && w != block && block->isAncestorOf(w); w = w->nextInFocusChain()) {
                if (w->focusPolicy() != Qt::NoFocus)
                    out << w;
            }
            return out;
        };
        const QList<QWidget*> lastRow = focusable(Rows.last());
        QWidget* previous = lastRow.isEmpty() ? nullptr : lastRow.last();
        for (QWidget* w : focusable(Publish)) {
            if (previous)
                QWidget::setTabOrder(previous, w);
            previous = w;
        }
    }
}

void ksEntryBrowser::addRowsStep()
{
    deleteOldRows(kRowsPerStep);
    if (m_fillNext >= 0) {
        ScopedFlag updating(Updating);
        addRows(kRowsPerStep);
    }
    if (m_fillNext >= 0 || !m_oldRows.isEmpty())
        m_rowFill->start();
}

void ksEntryBrowser::FinishRows()
{
    if (m_fillNext < 0)
        return;
    m_rowFill->stop();
    {
        ScopedFlag updating(Updating);
        addRows(WeekRows ? WeekRows->RecordCount() : 0);
    }
    if (!m_oldRows.isEmpty())
        m_rowFill->start(); // the last week's rows still go a step at a time
}

void ksEntryBrowser::DoScroll()
{
    if (Updating)
        return;
    const int v = m_scrollBar->value();
    for (ksEntryBrowserRow* row : Rows) {
        if (!row)
            return;
        m_anchors->setGeometry(row, QRect(row->x(), int(row->OriginalTop) - v, row->width(), row->height()));
    }
}

void ksEntryBrowser::UpdateScrollbar(qint64 contentBottom)
{
    if (!Publish)
        return;
    const int height = m_content->height() - m_scrollBar->y();
    m_anchors->setGeometry(m_scrollBar, QRect(m_scrollBar->x(), m_scrollBar->y(), m_scrollBar->width(), qMax(0, height)));
    if (contentBottom > 0)
        m_scrollBar->setMaximum(int(contentBottom));
    // A click in the bar's track moves the rows by what the band shows, less a line.
    ui::SetScrollSteps(m_scrollBar, RowBand().height());
    const bool show = m_scrollBar->height() < m_scrollBar->maximum() || Rows.isEmpty() || !Rows.first()
                      || Rows.first()->y() < interfaceKit::toolbarHeight(this);
    m_scrollBar->setVisible(show);
}
