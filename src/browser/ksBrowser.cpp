#include "browser/ksBrowser.h"

#include "app/Engine.h"
#include "app/Kestrome.h"
#include "browser/ksBrowserModel.h"
#include "capture/ActivityLists.h"
#include "capture/CleanupTimer.h"
#include "capture/ScreenshotStore.h"
#include "capture/TimeEntries.h"
#include "capture/Zoruvudiror.h"
#include "entries/DurationText.h"
#include "platform/DebugLog.h"
#include "platform/Exceptions.h"
#include "platform/Prompter.h"
#include "ui/Anchors.h"
#include "ui/WindowFit.h"
#include "ui/ControlHelpers.h"
#include "ui/Pixlane.h"
#include "ui/ProjectPictures.h"
#include "ui/SegmentedControl.h"
#include "ui/interfaceKit.h"
#include "ui/ksLog.h"

#include <algorithm>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QLocale>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QWindowStateChangeEvent>
#include <cmath>

QPointer<ksBrowser> ksBrowser::s_instance;
bool ksBrowser::s_dateListsRunning = false;
bool ksBrowser::s_sliderBusy = false;
std::function<void()> ksBrowser::ShowActivitiesPreferences;

namespace {

const QString kAPP = QStringLiteral("APP");
const QString kListBox = QStringLiteral("ScreenshotBrowser-ListBox");
const QString kButton = QStringLiteral("ScreenshotBrowser-Button");
const QString kTextBox = QStringLiteral("ScreenshotBrowser-TextBox");

Engine* engine()
{
    Kestrome* app = App();
    return app ? app->Engine.get() : nullptr;
}

// Which step buttons have sent their first event, and which keys each key
// handler has reported, for the whole run.
struct OnceOnly {
    bool buttons[6] = {false, false, false, false, false, false};
    QSet<QString> navKeys;
    QSet<QString> windowKeys;
};
OnceOnly& onceOnly()
{
    static OnceOnly records;
    return records;
}
enum ButtonSlot { SlotPrevious, SlotNext, SlotPreviousFaster, SlotNextFaster, SlotPreviousVeryFast, SlotNextVeryFast };

// Runs f when the scope ends, also by an exception.
template <typename F>
struct AtExit {
    F f;
    ~AtExit() { f(); }
};
template <typename F>
AtExit(F) -> AtExit<F>;

bool isFolder(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

qint64 itemCount(const QString& folder)
{
    if (!isFolder(folder))
        return 0;
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).size();
}

QString fileNameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Adds the folders of folder as rows, the largest number first.
void fillFromFolder(QComboBox* menu, const QString& folder)
{
    const QStringList children = modScreenshots::SortChildren(folder, QStringLiteral("NameInt"), QStringLiteral("ASC"));
    for (qsizetype i = children.size() - 1; i >= 0; --i) {
        if (QFileInfo(children[i]).isDir())
            menu->addItem(fileNameOf(children[i]));
    }
}

// Selects the row again, or the first row when that one is gone.
void selectAgain(QComboBox* menu, int index)
{
    if (index >= 0 && index < menu->count())
        menu->setCurrentIndex(index);
    if (menu->currentIndex() < 0 && menu->count() > 0)
        menu->setCurrentIndex(0);
}

// Reads the duration field with the entry browser's reading: the hours to
// store, or why the text cannot be stored.
struct DurationReading {
    double hours = 0;
    QString refusal;
};
DurationReading readDuration(const QString& text)
{
    if (const std::optional<qint64> read = entries::ReadDurationText(text))
        return {double(*read) / double(entries::kDurationScale), QString()};
    return {0, entries::DurationRefusedMessage(text)};
}

} // namespace

// ------------------------------------------------------------------ instance

ksBrowser* ksBrowser::Instance()
{
    if (!s_instance) {
        s_instance = new ksBrowser();
        s_instance->show();
    }
    return s_instance;
}

ksBrowser* ksBrowser::Existing()
{
    return s_instance;
}

void ksBrowser::Show()
{
    show();
    raise();
    activateWindow();
}

void ksBrowser::ResetOnceOnlyRecordsForTesting()
{
    onceOnly() = OnceOnly();
    s_dateListsRunning = false;
    s_sliderBusy = false;
}

ksBrowser::ksBrowser()
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("ksBrowser"));
    m_momentsView = ksBrowserModel::MomentsView(Images);

    Layout();
    CreateControls();
    BindEvents();
    AddMenuHandlers();

    CleanupTimer::setRefreshDateListsHook([] {
        if (ksBrowser* b = ksBrowser::Existing())
            b->RefreshDateListsAfterCleanup();
    });
    // Quitting closes no window: what was typed is saved here (the program's
    // quit has asked already; what still cannot be written is logged).
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { SaveBeforeQuit(false); });

    ImageView_Open();
    BrowserToolbar1_Open();
    popActivity_Open();
    Event_Open();
}

ksBrowser::~ksBrowser()
{
    popActivity_Close();
    // The slider outlives this object's members for a moment.
    if (m_TimelineSlider)
        m_TimelineSlider->Images.reset();
    if (s_instance == this)
        s_instance = nullptr;
}

// ------------------------------------------------------------------ design

void ksBrowser::Layout()
{
    setMenuBar(BuildMenuBar(ToolWindowMenu(), this, &m_menuHandlers));
    setMinimumSize(800, 400);
    setMaximumSize(32000, 32000);
    setWindowTitle(QStringLiteral("Wexmoor Zoruvudiror - Browser"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
}

void ksBrowser::CreateControls()
{
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("content"));
    m_content->resize(986, 594);
    m_anchors = new ui::Anchors(m_content);
    using namespace ui;

    const auto label = [this](const QString& name, const QString& text) {
        auto* l = new QLabel(text, m_content);
        l->setObjectName(name);
        l->setTextInteractionFlags(Qt::NoTextInteraction);
        return l;
    };
    const auto popup = [this](const QString& name) {
        auto* p = new QComboBox(m_content);
        p->setObjectName(name);
        return p;
    };
    const auto button = [this](const QString& name, const QString& caption) {
        auto* b = new QPushButton(caption, m_content);
        b->setObjectName(name);
        b->setAutoDefault(false);
        b->setDefault(false);
        return b;
    };
    const auto field = [this](const QString& name) {
        auto* f = new QLineEdit(m_content);
        f->setObjectName(name);
        return f;
    };

    m_ImageView = label(QStringLiteral("ImageView"), QString());
    m_ImageView->setAlignment(Qt::AlignCenter);
    m_ImageView->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_ImageView->setFocusPolicy(Qt::ClickFocus);
    m_anchors->place(m_ImageView, QRect(-1, 0, 986, 544), LockAll);

    // Drawn over the picture, placed in window coordinates.
    m_lblNoScreenshots = label(QStringLiteral("lblNoScreenshots"),
                               QStringLiteral("No screenshots yet, please wait awhile and re-open the browser window."));
    m_lblNoScreenshots->setWordWrap(true);
    m_lblNoScreenshots->setStyleSheet(QStringLiteral("color: #202020;"));
    m_lblNoScreenshots->setVisible(false);
    m_anchors->place(m_lblNoScreenshots, QRect(209, 264, 568, 57), LockLeft | LockTop | LockRight);

    m_popYear = popup(QStringLiteral("popYear"));
    m_anchors->place(m_popYear, QRect(20, -158, 84, 20), LockLeft | LockTop);
    m_btnPrevious = button(QStringLiteral("btnPrevious"), QStringLiteral("< Previous"));
    m_anchors->place(m_btnPrevious, QRect(601, -105, 80, 20), LockLeft | LockTop);
    m_btnNext = button(QStringLiteral("btnNext"), QStringLiteral("Next >"));
    m_anchors->place(m_btnNext, QRect(721, -105, 80, 20), LockLeft | LockTop);
    m_popMonth = popup(QStringLiteral("popMonth"));
    m_anchors->place(m_popMonth, QRect(107, -158, 57, 20), LockLeft | LockTop);
    m_popDay = popup(QStringLiteral("popDay"));
    m_anchors->place(m_popDay, QRect(168, -158, 57, 20), LockLeft | LockTop);
    m_btnNextFaster = button(QStringLiteral("btnNextFaster"), QStringLiteral(">>"));
    m_anchors->place(m_btnNextFaster, QRect(804, -105, 40, 20), LockLeft | LockTop);
    m_btnNextVeryFast = button(QStringLiteral("btnNextVeryFast"), QStringLiteral(">>>"));
    m_anchors->place(m_btnNextVeryFast, QRect(847, -105, 40, 20), LockLeft | LockTop);
    m_btnPreviousVeryFast = button(QStringLiteral("btnPreviousVeryFast"), QStringLiteral("<<<"));
    m_anchors->place(m_btnPreviousVeryFast, QRect(515, -105, 40, 20), LockLeft | LockTop);
    m_btnPreviousFaster = button(QStringLiteral("btnPreviousFaster"), QStringLiteral("<<"));
    m_anchors->place(m_btnPreviousFaster, QRect(558, -105, 40, 20), LockLeft | LockTop);

    m_popDisplay = popup(QStringLiteral("popDisplay"));
    m_popDisplay->addItem(QStringLiteral("All"));
    m_popDisplay->setCurrentIndex(0);
    m_anchors->place(m_popDisplay, QRect(515, -158, 61, 20), LockTop | LockRight);
    m_popDisplayRightMargin = m_content->width() - 1 - m_popDisplay->geometry().right();

    m_btnPlay = new QToolButton(m_content);
    m_btnPlay->setObjectName(QStringLiteral("btnPlay"));
    if (PicturePtr p = play_14())
        m_btnPlay->setIcon(p->icon());
    m_btnPlay->setCheckable(true);
    m_btnPlay->setChecked(false);
    m_btnPlay->setFocusPolicy(Qt::StrongFocus);
    m_anchors->place(m_btnPlay, QRect(684, -107, 32, 22), LockLeft | LockTop);

    m_tPlay = new QTimer(this);
    m_tPlay->setObjectName(QStringLiteral("tPlay"));
    m_tPlay->setSingleShot(false);
    m_tPlay->setInterval(1000);
    m_tPlay->start();

    m_lblDisplay = label(QStringLiteral("lblDisplay"), QStringLiteral("Display:"));
    m_lblDisplay->setAlignment(Qt::AlignCenter);
    m_anchors->place(m_lblDisplay, QRect(453, -157, 51, 20), LockLeft | LockTop | LockRight);
    m_lblFilename = label(QStringLiteral("lblFilename"), QStringLiteral("No images."));
    m_anchors->place(m_lblFilename, QRect(237, -157, 204, 20), LockLeft | LockTop | LockRight);

    m_BrowserToolbar1 = new BrowserToolbar(this);
    m_BrowserToolbar1->setEnabled(true);
    addToolBar(m_BrowserToolbar1);

    m_tbNavButtons = new SegmentedControl(m_content);
    m_tbNavButtons->setObjectName(QStringLiteral("tbNavButtons"));
    m_tbNavButtons->setSelectionStyle(SegmentedControl::SelectionStyle::None);
    m_tbNavButtons->setSegments(QStringList(7, QString()));
    const PicturePtr icons[7] = {back_14_fastest(), back_14_faster(), back_14(), play_14(),
                                 next_14(), next_14_faster(), next_14_fastest()};
    for (int i = 0; i < 7; ++i) {
        if (icons[i])
            m_tbNavButtons->SetIcon(i, icons[i]->image());
        if (QToolButton* b = m_tbNavButtons->button(i))
            b->setFixedWidth(47);
    }
    m_anchors->place(m_tbNavButtons, QRect(610, -158, 359, 24), LockTop | LockRight);

    m_txtFocus = field(QStringLiteral("txtFocus"));
    m_txtFocus->setReadOnly(true);
    m_anchors->place(m_txtFocus, QRect(20, -106, 80, 22), LockLeft | LockTop);
    m_txtNavKeys = field(QStringLiteral("txtNavKeys"));
    m_anchors->place(m_txtNavKeys, QRect(534, -214, 80, 22), LockLeft | LockTop);
    m_txtEntry = field(QStringLiteral("txtEntry"));
    m_anchors->place(m_txtEntry, QRect(393, 556, 397, 22), LockLeft | LockRight | LockBottom);
    m_txtDuration = field(QStringLiteral("txtDuration"));
    m_txtDuration->setPlaceholderText(QStringLiteral("Blank for auto"));
    // Hours as "h:mm" or as a decimal number. The field takes every key, so
    // that it shows what was typed ("0,5" stays "0,5"); the text is judged
    // when it is saved, and what does not read is refused there.
    m_anchors->place(m_txtDuration, QRect(869, 556, 97, 22), LockRight | LockBottom);

    m_Label1 = label(QStringLiteral("Label1"), QStringLiteral("Activity"));
    m_anchors->place(m_Label1, QRect(20, 557, 63, 20), LockLeft | LockBottom);
    m_Label2 = label(QStringLiteral("Label2"), QStringLiteral("Entry"));
    m_anchors->place(m_Label2, QRect(337, 557, 34, 20), LockLeft | LockBottom);
    m_Label3 = label(QStringLiteral("Label3"), QStringLiteral("Duration"));
    m_anchors->place(m_Label3, QRect(802, 557, 55, 20), LockRight | LockBottom);

    m_TimelineSlider = new ksTimelineSlider(m_content);
    m_TimelineSlider->setObjectName(QStringLiteral("TimelineSlider"));
    m_TimelineSlider->setFocusPolicy(Qt::NoFocus);
    m_TimelineSlider->GraphicsWidth = 0;
    m_TimelineSlider->SetLargeChange(50);
    m_TimelineSlider->SetMaximum(100);
    m_TimelineSlider->SetMinimum(0);
    m_TimelineSlider->ShowValueInTooltip = false;
    m_TimelineSlider->SetSliderBGColor(QColor(0x66, 0xFF, 0xFE));
    m_TimelineSlider->SetSliderBorderColor(QColor(0xFF, 0xFE, 0x0A));
    m_TimelineSlider->SetSmallChange(1);
    m_TimelineSlider->SetStyle(ksTimelineSlider::Styles::IndieDark);
    m_TimelineSlider->SetTrackBGColor(QColor(0xFB, 0x02, 0x7F));
    m_TimelineSlider->SetTrackBorderColor(QColor(0x66, 0xFF, 0x66));
    m_TimelineSlider->SetType(ksTimelineSlider::Types::Single);
    m_TimelineSlider->SetUseDefaultColors(true);
    m_TimelineSlider->SetValue(50);
    m_TimelineSlider->SetValueColor(QColor(0x66, 0x66, 0xFE));
    m_TimelineSlider->SetValueHigh(75);
    m_TimelineSlider->SetValueLow(25);
    m_TimelineSlider->SetVisualTracking(false);
    m_anchors->place(m_TimelineSlider, QRect(237, -105, 246, 22), LockLeft | LockTop | LockRight);

    m_popActivity = popup(QStringLiteral("popActivity"));
    m_anchors->place(m_popActivity, QRect(95, 557, 230, 20), LockLeft | LockBottom);

    // Tab order by the design's tab indexes (labels and the slider take no focus).
    QWidget* order[] = {m_txtNavKeys, m_popYear, m_popMonth, m_popDay, m_popDisplay, m_tbNavButtons,
                        m_txtFocus, m_btnPreviousVeryFast, m_btnPreviousFaster, m_btnPrevious, m_btnPlay,
                        m_btnNext, m_btnNextFaster, m_btnNextVeryFast, m_ImageView, m_popActivity,
                        m_txtEntry, m_txtDuration};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    setCentralWidget(m_content);
    const int barHeight = menuWidget() ? menuWidget()->sizeHint().height() : 0;
    resize(986, 594 + barHeight);
}

void ksBrowser::BindEvents()
{
    connect(m_popYear, &QComboBox::currentIndexChanged, this, [this] { popYear_Change(); });
    connect(m_btnPrevious, &QPushButton::clicked, this, [this] { btnPrevious_Action(); });
    connect(m_btnNext, &QPushButton::clicked, this, [this] { btnNext_Action(); });
    connect(m_popMonth, &QComboBox::currentIndexChanged, this, [this] { popMonth_Change(); });
    connect(m_popDay, &QComboBox::currentIndexChanged, this, [this] { popDay_Change(); });
    connect(m_btnNextFaster, &QPushButton::clicked, this, [this] { btnNextFaster_Action(); });
    connect(m_btnNextVeryFast, &QPushButton::clicked, this, [this] { btnNextVeryFast_Action(); });
    connect(m_btnPreviousVeryFast, &QPushButton::clicked, this, [this] { btnPreviousVeryFast_Action(); });
    connect(m_btnPreviousFaster, &QPushButton::clicked, this, [this] { btnPreviousFaster_Action(); });
    connect(m_popDisplay, &QComboBox::currentIndexChanged, this, [this] { popDisplay_Change(); });
    connect(m_popDisplay, &QComboBox::activated, this, [this](int row) { popDisplay_Activated(row); });
    connect(m_btnPlay, &QToolButton::clicked, this, [this] { btnPlay_Action(); });
    connect(m_tPlay, &QTimer::timeout, this, [this] { tPlay_Action(); });
    connect(m_tbNavButtons, &ui::SegmentedControl::Action, this, [this](int index) { tbNavButtons_Action(index); });
    connect(m_TimelineSlider, &ksTimelineSlider::ValueChange, this, [this] { TimelineSlider_ValueChange(); });
    connect(m_popActivity, &QComboBox::currentIndexChanged, this, [this] { popActivity_Change(); });
    m_ImageView->installEventFilter(this);
    m_txtNavKeys->installEventFilter(this);
    m_txtEntry->installEventFilter(this);
    m_txtDuration->installEventFilter(this);
    m_txtFocus->installEventFilter(this);
    // After the anchor helper: the layout runs first on a change of size.
    m_content->installEventFilter(this);
}

QAction* ksBrowser::MenuItem(const QString& name) const
{
    QMenuBar* bar = menuBar();
    if (!bar)
        throw platform::NilObjectException(QStringLiteral("The window has no menu bar."));
    for (QAction* a : bar->findChildren<QAction*>()) {
        if (a->objectName() == name)
            return a;
    }
    for (QMenu* m : bar->findChildren<QMenu*>()) {
        if (m->objectName() == name)
            return m->menuAction();
    }
    return nullptr;
}

void ksBrowser::AddMenuHandlers()
{
    m_menuHandlers.Add(QStringLiteral("CloseWindow"), [this] { return ui::SharedCloseWindowAction(this); });
    m_menuHandlers.Add(QStringLiteral("FileClose"), [this] { return ui::SharedCloseWindowAction(this); });
}

// ------------------------------------------------------------------ Qt events

QString ksBrowser::KeyText(int qtKey, const QString& text)
{
    switch (qtKey) {
    case Qt::Key_PageUp: return QString(QChar(11));
    case Qt::Key_PageDown: return QString(QChar(12));
    case Qt::Key_Left: return QString(QChar(28));
    case Qt::Key_Right: return QString(QChar(29));
    case Qt::Key_Up: return QString(QChar(30));
    case Qt::Key_Down: return QString(QChar(31));
    case Qt::Key_Escape: return QString(QChar(27));
    case Qt::Key_Return: return QString(QChar(13));
    case Qt::Key_Enter: return QString(QChar(3));
    case Qt::Key_Tab: return QString(QChar(9));
    case Qt::Key_Backspace: return QString(QChar(8));
    case Qt::Key_Delete: return QString(QChar(127));
    case Qt::Key_Home: return QString(QChar(1));
    case Qt::Key_End: return QString(QChar(4));
    default: return text;
    }
}

bool ksBrowser::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == m_content) {
        if (type == QEvent::Resize && m_opened) {
            m_anchors->apply();
            Event_Resizing();
            Event_Resized();
        }
        return false;
    }
    if (watched == m_ImageView && type == QEvent::MouseButtonPress)
        return ImageView_MouseDown();
    // On a screen of another scale factor the shown picture is composed
    // again for the new device pixels before it is painted.
    if (watched == m_ImageView && (type == QEvent::Paint || type == QEvent::ScreenChangeInternal)
        && m_composedKey.pictures && m_composedKey.devicePixelRatio != m_ImageView->devicePixelRatioF())
        RefreshImage(false);
    if (type == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const QString key = KeyText(k->key(), k->text());
        if (key.isEmpty())
            return false;
        if (watched == m_txtNavKeys)
            return txtNavKeys_KeyDown(key);
        if (watched == m_txtEntry)
            return txtEntry_KeyDown(key);
        if (watched == m_txtDuration)
            return txtDuration_KeyDown(key);
        // The read-only field that holds the focus would take the left and
        // right arrows for its cursor: the navigation keys go to the window.
        if (watched == m_txtFocus) {
            switch (key.at(0).unicode()) {
            case 11: case 12: case 28: case 29: case 30: case 31:
                Event_KeyDown(key);
                return true;
            default: break;
            }
        }
    }
    if (type == QEvent::FocusOut) {
        if (watched == m_txtEntry)
            txtEntry_LostFocus();
        else if (watched == m_txtDuration)
            txtDuration_LostFocus();
    }
    return QMainWindow::eventFilter(watched, event);
}

bool ksBrowser::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate && m_opened)
        Event_Activate();
    return QMainWindow::event(e);
}

void ksBrowser::keyPressEvent(QKeyEvent* e)
{
    const QString key = KeyText(e->key(), e->text());
    if (!key.isEmpty() && Event_KeyDown(key)) {
        e->accept();
        return;
    }
    QMainWindow::keyPressEvent(e);
}

void ksBrowser::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::WindowStateChange) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(e);
        // Restore: back from being minimised, no control keeps the focus.
        if ((change->oldState() & Qt::WindowMinimized) && !(windowState() & Qt::WindowMinimized)) {
            if (QWidget* focused = focusWidget())
                focused->clearFocus();
        }
    }
    QMainWindow::changeEvent(e);
}

void ksBrowser::closeEvent(QCloseEvent* e)
{
    m_tPlay->stop();
    if (entryChanged())
        DoSaveEntry();
    else if (!m_savingEntry)
        writeUnsaved(QString(), true);
    Engine* en = engine();
    if (!mayLoseUnsaved(!(en && en->SystemShuttingDown), false)) {
        e->ignore();
        return;
    }
    ui::SharedWindowClose(this);
    if (s_instance == this)
        s_instance = nullptr;
    e->accept();
}

// ------------------------------------------------------------------ opening

void ksBrowser::ImageView_Open()
{
    interfaceKit::setImageFrameStyle(m_ImageView, interfaceKit::NSImageFrameStyle::None);
}

void ksBrowser::BrowserToolbar1_Open()
{
    m_BrowserToolbar1->setVisible(false);
    QRect r = m_ImageView->geometry();
    r.setTop(kImageTop);
    r.setHeight(m_ImageView->height() - kImageTop);
    m_anchors->setGeometry(m_ImageView, r);
    for (QWidget* w : {static_cast<QWidget*>(m_popYear), static_cast<QWidget*>(m_popMonth),
                       static_cast<QWidget*>(m_popDay), static_cast<QWidget*>(m_TimelineSlider),
                       static_cast<QWidget*>(m_lblDisplay), static_cast<QWidget*>(m_popDisplay),
                       static_cast<QWidget*>(m_tbNavButtons)}) {
        QRect g = w->geometry();
        g.moveTop(5);
        m_anchors->setGeometry(w, g);
    }
    m_tbNavButtons->setVisible(true);
}

void ksBrowser::popActivity_Open()
{
    try {
        modScreenshots::ListJobs(m_popActivity);
    } catch (const platform::RuntimeException& e) {
        log(QStringLiteral("Activities could not be listed: ") + e.Message());
    }
}

void ksBrowser::popActivity_Close()
{
    modScreenshots::JobListClosed(m_popActivity);
}

void ksBrowser::Event_Open()
{
    if (Engine* e = engine(); e && e->GA)
        e->GA->AddPageView(QStringLiteral("Screenshot Browser"));
    AppearanceChanged();
    m_tPlay->stop();
    ui::MarkWindowOpen(this);

    m_opened = true;
    if (QScreen* screen = QGuiApplication::screens().value(0)) {
        const QRect s = screen->geometry();
        move(int(std::trunc(s.width() * 0.1)), int(std::trunc(s.height() * 0.1)));
        resize(int(std::trunc(s.width() * 0.8)), int(std::trunc(s.height() * 0.75)));
    }
    ui::FitToScreen(this);
    sendEvent(QStringLiteral("Width"), QString::number(width()), QStringLiteral("ScreenshotBrowser"));
    sendEvent(QStringLiteral("Height"), QString::number(height()), QStringLiteral("ScreenshotBrowser"));

    // Lay the controls out for the new size now, while the window is hidden.
    const int barHeight = menuWidget() ? menuWidget()->sizeHint().height() : 0;
    m_anchors->resizeContainer(QSize(width(), height() - barHeight));
    layoutTopRow();
    layoutBottomRow();

    RefreshDateLists();
    GetImage();
    RefreshImage(true);
}

void ksBrowser::showNoScreenshots()
{
    m_ImageView->clear();
    m_composedKey = ComposedKey();
    centreNoScreenshots();
    m_lblNoScreenshots->setVisible(true);
    m_lblNoScreenshots->raise();
}

void ksBrowser::centreNoScreenshots()
{
    QRect r = m_lblNoScreenshots->geometry();
    r.moveTo(ui::CenteredEdge(m_content->width(), r.width()), ui::CenteredEdge(m_content->height(), r.height()));
    m_anchors->setGeometry(m_lblNoScreenshots, r);
}

void ksBrowser::Event_Activate()
{
    // A missing or empty tree has nothing to show; a single year folder is
    // the tree of every first year.
    const QString root = capture::screenshotRootFolder();
    if (itemCount(root) < 1) {
        centreNoScreenshots();
        log(QStringLiteral("Browser.Activate:: folder doesn't exist or doesn't contain enough images"));
        return;
    }
    RefreshImage(true);
    if (QWidget* typing = m_focusAfterBox.data(); typing && typing != m_txtFocus && isAncestorOf(typing)) {
        m_focusAfterBox.clear();
        typing->setFocus();
        return;
    }
    m_focusAfterBox.clear();
    m_txtFocus->setFocus();
}

void ksBrowser::Event_Resizing()
{
    if (!m_lblNoScreenshots->isHidden())
        centreNoScreenshots();
    RefreshImage(false);
}

void ksBrowser::Event_Resized()
{
    layoutTopRow();
    layoutBottomRow();
    m_TimelineSlider->update();
}

void ksBrowser::layoutTopRow()
{
    // The pop-up and the navigation segments follow the right edge (their
    // locks); the label keeps the room its text needs, the design's 11 points
    // left of the pop-up, and the timeline ends 8 points before the label.
    const int labelGap = 11;
    const int sliderGap = 8;
    QRect pop = m_popDisplay->geometry();
    // In the top row as designed: level with the date pop-ups, the label one
    // point lower.
    pop.moveTo(m_content->width() - m_popDisplayRightMargin - pop.width(), m_popYear->y());
    m_anchors->setGeometry(m_popDisplay, pop);
    QRect label = m_lblDisplay->geometry();
    const int labelWidth = std::max(51, m_lblDisplay->sizeHint().width());
    label.moveTo(pop.left() - labelGap - labelWidth, m_popYear->y() + 1);
    label.setWidth(labelWidth);
    m_anchors->setGeometry(m_lblDisplay, label);
    QRect slider = m_TimelineSlider->geometry();
    slider.moveTop(m_popYear->y());
    slider.setLeft(kTimelineLeft);
    slider.setWidth(std::max(0, label.left() - sliderGap - slider.left()));
    // Where that leaves the timeline too short to use (a narrow window, a
    // large scale factor), it takes a row of its own below the pop-ups, as
    // wide as the window, and the picture starts below it. Where even the
    // display label would run into the date pop-ups (a window made smaller
    // than its minimum to fit a small screen), the label and its pop-up lead
    // that row; a wider window puts them back in their designed place.
    const bool crowded = label.left() < m_popDay->geometry().right() + 1 + labelGap;
    const bool ownRow = crowded || slider.width() < kTimelineMinimumWidth;
    if (ownRow) {
        const int rowBottom = std::max({m_popYear->geometry().bottom(), m_popDisplay->geometry().bottom(),
                                        m_tbNavButtons->geometry().bottom()});
        const int rowTop = rowBottom + 1 + kRowGap;
        int left = m_popYear->x();
        if (crowded) {
            label.moveTo(left, rowTop + (slider.height() - label.height()) / 2);
            m_anchors->setGeometry(m_lblDisplay, label);
            pop.moveTo(label.right() + 1 + labelGap, rowTop + (slider.height() - pop.height()) / 2);
            m_anchors->setGeometry(m_popDisplay, pop);
            left = pop.right() + 1 + sliderGap;
        }
        slider = QRect(left, rowTop, std::max(0, m_content->width() - m_popYear->x() - left), slider.height());
    }
    m_anchors->setGeometry(m_TimelineSlider, slider);
    const int imageTop = ownRow ? slider.bottom() + 1 + kRowGap : kImageTop;
    if (m_ImageView->y() != imageTop) {
        QRect r = m_ImageView->geometry();
        r.setTop(imageTop);
        m_anchors->setGeometry(m_ImageView, r);
        if (m_opened)
            RefreshImage(false);
    }
}

void ksBrowser::layoutBottomRow()
{
    // The designed row: the activity pop-up 230 wide, 12 points to the
    // "Entry" label, 22 points to the entry field, which takes the rest up to
    // its right-locked edge. Where that leaves the field narrower than it can
    // be used (a window made smaller than its minimum to fit a small screen),
    // the pop-up gives up width first.
    const int designedPopupWidth = 230;
    const int popupToLabel = 12;
    const int labelToEntry = 22;
    QRect popup = m_popActivity->geometry();
    QRect label = m_Label2->geometry();
    QRect entry = m_txtEntry->geometry();
    const int room = entry.right() + 1 - popup.left() - popupToLabel - label.width() - labelToEntry;
    const int popupWidth = std::clamp(room - kEntryMinimumWidth, kActivityMinimumWidth, designedPopupWidth);
    if (popup.width() == popupWidth)
        return;
    popup.setWidth(popupWidth);
    m_anchors->setGeometry(m_popActivity, popup);
    label.moveLeft(popup.right() + 1 + popupToLabel);
    m_anchors->setGeometry(m_Label2, label);
    entry.setLeft(label.right() + 1 + labelToEntry);
    m_anchors->setGeometry(m_txtEntry, entry);
}

bool ksBrowser::IsDarkMode()
{
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

void ksBrowser::AppearanceChanged()
{
    using Accessor = PicturePtr (*)();
    static const Accessor light[7] = {back_14_fastest, back_14_faster, back_14, play_14,
                                      next_14, next_14_faster, next_14_fastest};
    static const Accessor dark[7] = {back_14_fastest_white, back_14_faster_white, back_14_white, play_14_white,
                                     next_14_white, next_14_faster_white, next_14_fastest_white};
    const bool isDark = IsDarkMode();
    for (int i = 0; i < m_tbNavButtons->SegmentCount() && i < 7; ++i) {
        if (PicturePtr p = (isDark ? dark[i] : light[i])())
            m_tbNavButtons->SetIcon(i, p->image());
    }
}

// ------------------------------------------------------------------ helpers

void ksBrowser::log(const QString& message)
{
    if (Engine* e = engine())
        e->Log(kAPP, message, false);
    else
        platform::DebugLog(message);
}

void ksBrowser::sendEvent(const QString& action, const QString& value, const QString& label)
{
    if (Engine* e = engine(); e && e->GA)
        e->GA->AddEvent(action, QStringLiteral("App"), value, label);
}

void ksBrowser::setPlaySegmentIcon(bool playing)
{
    QString name = playing ? QStringLiteral("pause_14") : QStringLiteral("play_14");
    if (IsDarkMode())
        name += QStringLiteral("_white");
    Pixlane::setIcon(m_tbNavButtons, 3, Pixlane::imageNamed(name));
}

void ksBrowser::stopPlay()
{
    if (!m_tPlay->isActive() && !m_btnPlay->isChecked())
        return;
    m_btnPlay->setChecked(false);
    m_tPlay->stop();
    setPlaySegmentIcon(false);
}

// ------------------------------------------------------------------ date lists and moments

void ksBrowser::RefreshDateLists()
{
    if (s_dateListsRunning) {
        log(QStringLiteral("RefreshDateLists:: already running"));
        s_dateListsRunning = false;
        return;
    }
    s_dateListsRunning = true;
    UpdatingEntry = true;
    AtExit done{[this] {
        s_dateListsRunning = false;
        UpdatingEntry = false;
    }};
    if (!fillDateMenus({}))
        return;
    RefreshImageList();
}

void ksBrowser::RefreshDateListsAfterCleanup()
{
    // A clean-up pass took expired days away. The day on show is chosen again
    // by its name (a deleted day before it must not shift the choice to
    // another day), and while it is still the day on show its pictures are
    // as they were: listing a day of tens of thousands of files again would
    // only hold the main thread and put the user back at its first moment.
    if (s_dateListsRunning)
        return;
    s_dateListsRunning = true;
    UpdatingEntry = true;
    AtExit done{[this] {
        s_dateListsRunning = false;
        UpdatingEntry = false;
    }};
    const QStringList shown{m_popYear->currentText(), m_popMonth->currentText(), m_popDay->currentText()};
    const bool wasShown = m_popYear->currentIndex() >= 0 && m_popMonth->currentIndex() >= 0 && m_popDay->currentIndex() >= 0;
    const bool found = fillDateMenus(wasShown ? shown : QStringList());
    if (wasShown && found)
        return;
    if (isFolder(capture::screenshotRootFolder()))
        RefreshImageList();
    // The timeline of a listed day has loaded its first moment. A day without
    // moments (today's folder before its first capture), or no day at all,
    // loads none, and the picture of the deleted day must not stay.
    const bool loaded = ImageIndex >= 1 && ImageIndex < Images.size() && !OriginalImages.isEmpty()
                        && ImageDateTime == Images[ImageIndex].Time;
    if (!loaded) {
        GetImage();
        RefreshImage(true);
    }
}

bool ksBrowser::fillDateMenus(const QStringList& wanted)
{
    bool found = true;
    const auto refill = [&](QComboBox* menu, const QString& folder, int level) {
        const int index = menu->currentIndex();
        menu->clear();
        if (isFolder(folder))
            fillFromFolder(menu, folder);
        if (level < wanted.size()) {
            const qint64 row = ControlHelpers::ListFind(menu, wanted[level], true);
            if (row >= 0 && found) {
                menu->setCurrentIndex(int(row));
                return;
            }
            found = false;
        }
        selectAgain(menu, index);
    };

    const QString root = capture::screenshotRootFolder();
    if (!isFolder(root)) {
        m_popYear->clear();
        log(QStringLiteral("RefreshDateLists:: folder doesn't exist"));
        return false;
    }
    refill(m_popYear, root, 0);
    const QString yearFolder = m_popYear->currentIndex() >= 0 ? root + QLatin1Char('/') + m_popYear->currentText() : QString();
    refill(m_popMonth, yearFolder, 1);
    const QString monthFolder = m_popMonth->currentIndex() >= 0 && !yearFolder.isEmpty()
                                  ? yearFolder + QLatin1Char('/') + m_popMonth->currentText() : QString();
    refill(m_popDay, monthFolder, 2);
    return found;
}

void ksBrowser::RefreshImageList()
{
    const QString dayFolder = capture::screenshotRootFolder() + QLatin1Char('/') + m_popYear->currentText()
                            + QLatin1Char('/') + m_popMonth->currentText() + QLatin1Char('/') + m_popDay->currentText();
    Images = QVector<ImageSet>(1);
    if (m_popDay->currentIndex() >= 0 && isFolder(dayFolder)) {
        const QStringList names = ksBrowserModel::DayFileNames(dayFolder);
        Images = ksBrowserModel::DayMoments(names, m_popYear->currentText(), m_popMonth->currentText(),
                                              m_popDay->currentText(), [this](const QString& line) { log(line); });
    }
    ImageIndex = 1;

    const qint64 count = Images.size() - 1;
    if (count >= 1) {
        m_TimelineSlider->Images = m_momentsView;
        const auto range = ksBrowserModel::MinuteRange(Images);
        const qint64 first = range ? range->first : 1;
        const qint64 last = range ? range->second : 1;
        for (int pass = 0; pass < 10 && (m_TimelineSlider->Maximum() != last || m_TimelineSlider->Minimum() != first); ++pass) {
            m_TimelineSlider->SetMaximum(last);
            m_TimelineSlider->SetMinimum(first);
            m_TimelineSlider->SetValue(first);
        }
        m_TimelineSlider->SetLargeChange(qint64(std::trunc(double(last - first) / 100.0)));
        m_lblFilename->setText(QStringLiteral("1/") + QString::number(count));
    } else {
        m_TimelineSlider->SetMaximum(1);
        m_TimelineSlider->SetMinimum(1);
        m_TimelineSlider->SetValue(1);
        m_lblFilename->setText(QStringLiteral("No images"));
    }
}

// ------------------------------------------------------------------ the shown moment

QString ksBrowser::GetCurrentImage(qint64 index)
{
    const qint64 last = Images.size() - 1;
    if (ImageIndex >= 1 && ImageIndex <= last) {
        const ImageSet& set = Images[ImageIndex];
        if (index < 1 || index > set.Images.size())
            return QString();
        m_lblNoScreenshots->setVisible(false);
        return capture::screenshotRootFolder() + QLatin1Char('/') + m_popYear->currentText() + QLatin1Char('/')
             + m_popMonth->currentText() + QLatin1Char('/') + m_popDay->currentText() + QLatin1Char('/')
             + set.Images[index - 1];
    }
    m_lblNoScreenshots->setVisible(true);
    return QString();
}

void ksBrowser::GetImage()
{
    // The fields still hold the entry of the moment shown so far.
    saveChangedEntry();
    // This loads the moment at ImageIndex: a key step waiting for its
    // picture has it now.
    m_pictureWanted = false;
    OriginalImages.clear();
    const qint64 last = Images.size() - 1;
    if (last == 0) {
        log(QStringLiteral("GetImage:: no image sets"));
        showNoScreenshots();
        return;
    }
    if (itemCount(capture::screenshotRootFolder()) < 1) {
        log(QStringLiteral("No screenshots yet"));
        showNoScreenshots();
        return;
    }
    UpdatingEntry = true;
    AtExit done{[this] { UpdatingEntry = false; }};

    if (ImageIndex > last || ImageIndex < 1) {
        m_popDisplay->clear();
        m_popDisplay->addItem(QStringLiteral("All"));
        return;
    }

    // A copy of the moment and its paths: a message box below runs the event
    // loop, and a clean-up may refill Images meanwhile.
    const QVector<ImageSet> listed = Images;
    const qint64 index = ImageIndex;
    const ImageSet set = listed[index];
    const qint64 n = set.Displays.size();
    fillDisplayRows(set);
    QStringList paths;
    for (qint64 p = 1; p <= n; ++p)
        paths << GetCurrentImage(p);

    OriginalImages.clear();
    ImageDateTime = QDateTime();
    ++m_pictureGeneration;
    for (const QString& path : paths) {
        if (path.isEmpty())
            continue;
        const QFileInfo info(path);
        if (!info.exists() || !info.isFile()) {
            // A modal box runs its own event loop: playing on would pile them up.
            stopPlay();
            const QString message = QStringLiteral("Image file not found: ") + path;
            log(message);
            Engine* e = engine();
            if (e && e->hooks.showLogWindow)
                e->hooks.showLogWindow();
            else
                ksLog::Instance()->ShowAndScrollToBottom();
            platform::prompter().ErrorBox(message, platform::MessageDialogSpec::Icon::Caution);
            // The list was refilled meanwhile: its own load has shown a moment.
            if (Images.constData() != listed.constData() || ImageIndex != index)
                return;
            continue;
        }
        if (const auto minute = ksBrowserModel::MinuteNumber(set)) {
            const qint64 r = std::llround(*minute);
            if (m_TimelineSlider->Value() != r) {
                m_TimelineSlider->setEnabled(false);
                m_TimelineSlider->SetValue(r);
                m_TimelineSlider->setEnabled(true);
            }
        }
        QString caption = QString::number(index) + QLatin1Char('/') + QString::number(last);
        if (n >= 2)
            caption += QStringLiteral(": ") + QString::number(n) + QStringLiteral(" displays");
        m_lblFilename->setText(caption);

        OriginalImages << ksMomentPicture::FromFile(path);
        ImageDateTime = set.Time;
    }
}

QImage ksBrowser::DrawImageSet(qint64 width, qint64 height, qreal devicePixelRatio)
{
    const ksBrowserModel::Composed c =
        ksBrowserModel::DrawImageSet(Images, ImageIndex, OriginalImages, ShownDisplay(), width, height, devicePixelRatio);
    if (!c.error.isEmpty()) {
        platform::DebugLog(c.error);
        if (Engine* e = engine())
            e->Log(kAPP, c.error, false);
    }
    return c.picture;
}

QImage ksBrowser::ScaleImage(const QImage& source, qint64 maxWidth, qint64 maxHeight)
{
    return ksBrowserModel::ScaleImage(source, maxWidth, maxHeight);
}

void ksBrowser::RefreshImage(bool withEntry)
{
    if (OriginalImages.isEmpty())
        return;
    // While a key step's picture is still to be made, the pictures held are
    // of a moment before it: the step's own picture follows.
    if (!m_pictureWanted) {
        const ComposedKey key{OriginalImages.constData(), ImageIndex, ShownDisplay(), m_ImageView->width() - 20,
                              m_ImageView->height() - 20, m_pictureGeneration, m_ImageView->devicePixelRatioF()};
        if (!(key == m_composedKey)) {
            m_ImageView->setPixmap(QPixmap::fromImage(DrawImageSet(key.width, key.height, key.devicePixelRatio)));
            m_composedKey = key;
            ++m_picturesMade;
        }
    }
    if (!withEntry || !ImageDateTime.isValid())
        return;
    Engine* e = engine();
    if (!e || !e->TimeDB)
        return;
    // What the user typed is saved before the fields are refilled.
    saveChangedEntry();
    // Typing the database refused is never replaced by what it holds: the
    // fields keep it while they show its moment, and get it back when its
    // moment is shown again.
    if (m_entryKey == ImageDateTime && entryChanged())
        return;
    const QString entryKey = ksBrowserModel::SqlDateTime(ImageDateTime);
    if (const auto unsaved = m_unsaved.constFind(entryKey); unsaved != m_unsaved.cend()) {
        UpdatingEntry = true;
        AtExit done{[this] { UpdatingEntry = false; }};
        m_txtEntry->setText(unsaved->text);
        m_txtDuration->setText(unsaved->durationText);
        m_loadedHours = unsaved->hours;
        m_popActivity->setCurrentIndex(int(ControlHelpers::ListFindTag(m_popActivity, QVariant(unsaved->activityId), true)));
        m_txtEntry->setModified(true);
        m_txtDuration->setModified(true);
        m_entryKey = ImageDateTime;
        return;
    }
    auto ps = e->TimeDB->Prepare(QStringLiteral("SELECT * FROM entries WHERE dateTime = ? "));
    ps->Bind(0, entryKey, platform::db::SQLITE_TEXT_TYPE);
    platform::db::RecordSetPtr rs = ps->SQLSelect();
    UpdatingEntry = true;
    AtExit done{[this] { UpdatingEntry = false; }};
    if (!rs) {
        log(QStringLiteral("RefreshImage:: ") + e->TimeDB->ErrorMessage());
        // The fields must not go on holding another moment's entry under
        // this moment's picture: what is typed now belongs to this moment.
        if (m_entryKey != ImageDateTime) {
            m_txtEntry->setText(QString());
            m_txtDuration->setText(QString());
            m_popActivity->setCurrentIndex(-1);
            m_txtEntry->setModified(false);
            m_txtDuration->setModified(false);
            m_entryKey = ImageDateTime;
            m_loadedHours.reset();
        }
        return;
    }
    if (rs->EOF_()) {
        m_txtEntry->setText(QString());
        m_txtDuration->setText(QString());
        m_popActivity->setCurrentIndex(-1);
    } else {
        m_txtEntry->setText(rs->Field(QStringLiteral("entry")).toString());
        m_txtDuration->setText(ksBrowserModel::DurationText(rs->Field(QStringLiteral("duration")).toDouble()));
        const QVariant activity(qint64(rs->Field(QStringLiteral("activityId")).toLongLong()));
        m_popActivity->setCurrentIndex(int(ControlHelpers::ListFindTag(m_popActivity, activity, true)));
    }
    m_loadedHours = rs->EOF_() ? 0.0 : rs->Field(QStringLiteral("duration")).toDouble();
    m_txtEntry->setModified(false);
    m_txtDuration->setModified(false);
    m_entryKey = ImageDateTime;
}

void ksBrowser::TimelineSlider_ValueChange()
{
    if (s_sliderBusy || !m_TimelineSlider->isEnabled())
        return;
    s_sliderBusy = true;
    AtExit done{[] { s_sliderBusy = false; }};
    const qint64 index = ksBrowserModel::MomentForValue(Images, m_TimelineSlider->Value());
    if (index >= 1) {
        saveChangedEntry();
        ImageIndex = index;
        GetImage();
        RefreshImage(true);
    }
}

bool ksBrowser::DoJumpTo(const QDateTime& date, const QString& text)
{
    saveChangedEntry();
    const QStringList wanted{QString::number(date.date().year()), QString::number(date.date().month()),
                             QString::number(date.date().day())};
    bool listed = false;
    {
        // The pop-ups are refilled and chosen without their change handlers,
        // and the day is listed once, below.
        UpdatingEntry = true;
        AtExit done{[this] { UpdatingEntry = false; }};
        listed = fillDateMenus(wanted);
    }
    log(QStringLiteral("DoJumpTo(") + ksBrowserModel::SqlDateTime(date) + QStringLiteral("; ") + text + QLatin1Char(')'));
    if (!listed) {
        // The pop-ups show another day now: list it, as a refill does.
        if (isFolder(capture::screenshotRootFolder()))
            RefreshImageList();
        return false;
    }
    {
        // The moment is chosen below; the list's own choice of its first
        // moment would only be loaded to be replaced.
        const QSignalBlocker quiet(m_TimelineSlider);
        RefreshImageList();
    }
    const auto shown = [&] { return text.isEmpty() || m_txtEntry->text().compare(text, Qt::CaseInsensitive) == 0; };

    // The moment of that second, when the day holds it (intervals under a
    // minute put several moments in one minute).
    qint64 exact = 0;
    for (qint64 i = 1; i < Images.size() && !exact; ++i) {
        // Entries are kept by their wall-clock text, which in the hour an
        // autumn night repeats reads back with either offset.
        if (Images[i].Time.date() == date.date() && Images[i].Time.time() == date.time())
            exact = i;
    }
    if (exact) {
        ImageIndex = exact;
        GetImage();
        RefreshImage(true);
        if (shown()) {
            log(QStringLiteral("Found entry"));
            return true;
        }
    } else {
        // What the list shows of its own; the minute rule below moves on from it.
        ImageIndex = 1;
        GetImage();
        RefreshImage(true);
    }

    m_TimelineSlider->SetValue(ksSlider::MinuteNumber(ksSlider::TotalSeconds(date)));
    if (shown()) {
        log(QStringLiteral("Found entry"));
        return true;
    }
    log(QStringLiteral("Check next entry"));
    m_TimelineSlider->SetValue(m_TimelineSlider->Value() + 1);
    if (shown()) {
        log(QStringLiteral("Found entry"));
        return true;
    }
    log(QStringLiteral("Entry not found"));
    return false;
}

// ------------------------------------------------------------------ stepping

bool ksBrowser::goTo(qint64 delta)
{
    const std::optional<qint64> next = ksBrowserModel::StepIndex(ImageIndex, Images.size() - 1, delta);
    if (!next)
        return false;
    saveChangedEntry();
    ImageIndex = *next;
    GetImage();
    RefreshImage(true);
    return true;
}

bool ksBrowser::GoNext() { return goTo(1); }
bool ksBrowser::GoNextVeryFast() { return goTo(50); }
bool ksBrowser::GoPrev() { return goTo(-1); }
bool ksBrowser::GoPrevVeryFast() { return goTo(-50); }

void ksBrowser::stepBy(qint64 delta)
{
    goTo(delta);
}

bool ksBrowser::keyStep(qint64 delta)
{
    const std::optional<qint64> next = ksBrowserModel::StepIndex(ImageIndex, Images.size() - 1, delta);
    if (!next)
        return false;
    saveChangedEntry();
    ImageIndex = *next;
    // The pictures held are of the moment before: the refresh below loads
    // the entry alone.
    m_pictureWanted = true;
    showPosition();
    RefreshImage(true);
    requestPicture();
    return true;
}

void ksBrowser::requestPicture()
{
    if (m_pictureQueued)
        return;
    m_pictureQueued = true;
    // Queued behind the input that is already waiting: a burst of presses
    // is handled whole before the one picture of where it led is made.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_pictureQueued = false;
            if (!m_pictureWanted)
                return; // another step has loaded its moment meanwhile
            GetImage();
            RefreshImage(true);
        },
        Qt::QueuedConnection);
}

void ksBrowser::showPosition()
{
    const qint64 last = Images.size() - 1;
    if (ImageIndex < 1 || ImageIndex > last)
        return;
    const ImageSet& set = Images[ImageIndex];
    {
        const bool updating = UpdatingEntry;
        UpdatingEntry = true;
        AtExit done{[this, updating] { UpdatingEntry = updating; }};
        fillDisplayRows(set);
    }
    if (const auto minute = ksBrowserModel::MinuteNumber(set)) {
        const qint64 r = std::llround(*minute);
        if (m_TimelineSlider->Value() != r) {
            m_TimelineSlider->setEnabled(false);
            m_TimelineSlider->SetValue(r);
            m_TimelineSlider->setEnabled(true);
        }
    }
    const qint64 n = set.Displays.size();
    QString caption = QString::number(ImageIndex) + QLatin1Char('/') + QString::number(last);
    if (n >= 2)
        caption += QStringLiteral(": ") + QString::number(n) + QStringLiteral(" displays");
    m_lblFilename->setText(caption);
    ImageDateTime = set.Time;
}

namespace {
void firstActionEvent(int slot, const std::function<void()>& send)
{
    bool& sent = onceOnly().buttons[slot];
    if (!sent) {
        sent = true;
        send();
    }
}
} // namespace

void ksBrowser::btnPrevious_Action()
{
    firstActionEvent(SlotPrevious, [this] { sendEvent(QStringLiteral("Previous"), QStringLiteral("0"), kButton); });
    GoPrev();
}

void ksBrowser::btnNext_Action()
{
    firstActionEvent(SlotNext, [this] { sendEvent(QStringLiteral("Next"), QStringLiteral("0"), kButton); });
    GoNext();
}

void ksBrowser::btnPreviousFaster_Action()
{
    firstActionEvent(SlotPreviousFaster, [this] { sendEvent(QStringLiteral("Previous Faster"), QStringLiteral("0"), kButton); });
    stepBy(-10);
}

void ksBrowser::btnNextFaster_Action()
{
    firstActionEvent(SlotNextFaster, [this] { sendEvent(QStringLiteral("Next Faster"), QStringLiteral("0"), kButton); });
    stepBy(10);
}

void ksBrowser::btnPreviousVeryFast_Action()
{
    firstActionEvent(SlotPreviousVeryFast, [this] { sendEvent(QStringLiteral("Previous Very Fast"), QStringLiteral("0"), kButton); });
    GoPrevVeryFast();
}

void ksBrowser::btnNextVeryFast_Action()
{
    firstActionEvent(SlotNextVeryFast, [this] { sendEvent(QStringLiteral("Next Very Fast"), QStringLiteral("0"), kButton); });
    GoNextVeryFast();
}

void ksBrowser::btnPlay_Action()
{
    const bool down = m_btnPlay->isChecked();
    sendEvent(QStringLiteral("Play"), down ? QStringLiteral("1") : QStringLiteral("0"), kButton);
    if (down)
        m_tPlay->start();
    else
        m_tPlay->stop();
}

void ksBrowser::tPlay_Action()
{
    if (!GoNext()) {
        m_btnPlay->setChecked(false);
        m_tPlay->stop();
        setPlaySegmentIcon(false);
    }
}

void ksBrowser::tbNavButtons_Action(int index)
{
    m_txtFocus->setFocus();
    switch (index) {
    case 0: m_btnPreviousVeryFast->click(); break;
    case 1: m_btnPreviousFaster->click(); break;
    case 2: m_btnPrevious->click(); break;
    case 4: m_btnNext->click(); break;
    case 5: m_btnNextFaster->click(); break;
    case 6: m_btnNextVeryFast->click(); break;
    case 3:
        if (m_tPlay->isActive())
            m_tPlay->stop();
        else
            m_tPlay->start();
        setPlaySegmentIcon(m_tPlay->isActive());
        break;
    default: break;
    }
}

// ------------------------------------------------------------------ pop-ups

void ksBrowser::popYear_Change()
{
    if (UpdatingEntry)
        return;
    saveChangedEntry();
    sendEvent(QStringLiteral("Day Select"), QString::number(m_popYear->currentIndex()), kListBox);
    RefreshDateLists();
}

void ksBrowser::popMonth_Change()
{
    if (UpdatingEntry)
        return;
    saveChangedEntry();
    sendEvent(QStringLiteral("Month Select"), QString::number(m_popMonth->currentIndex()), kListBox);
    RefreshDateLists();
    if (m_popDay->count() > 0)
        m_popDay->setCurrentIndex(0);
}

void ksBrowser::popDay_Change()
{
    if (UpdatingEntry)
        return;
    saveChangedEntry();
    sendEvent(QStringLiteral("Day Select"), QString::number(m_popDay->currentIndex()), kListBox);
    RefreshImageList();
    GetImage();
    RefreshImage(true);
}

void ksBrowser::popDisplay_Change()
{
    if (UpdatingEntry)
        return;
    saveChangedEntry();
    sendEvent(QStringLiteral("Display Select"), QString::number(m_popDisplay->currentIndex()), kListBox);
    ShowDisplay = m_popDisplay->currentIndex();
    GetImage();
    RefreshImage(true);
}

void ksBrowser::popDisplay_Activated(int row)
{
    // A new row has been handled as a change already. The row on show may
    // stand for another choice: "All" drawn for a moment that lacks the
    // chosen display. Choosing it makes it the choice.
    if (UpdatingEntry || row != m_popDisplay->currentIndex() || row == ShowDisplay)
        return;
    popDisplay_Change();
}

qint64 ksBrowser::ShownDisplay() const
{
    if (ShowDisplay <= 0 || ImageIndex < 1 || ImageIndex >= Images.size())
        return ShowDisplay;
    const ImageSet& set = Images[ImageIndex];
    // The pop-up's rows count the moment's files: the display is shown
    // where its row exists and one of the moment's files is of it.
    if (ShowDisplay > set.Displays.size() || !set.Displays.contains(ShowDisplay))
        return 0;
    return ShowDisplay;
}

void ksBrowser::fillDisplayRows(const ImageSet& set)
{
    const qint64 n = set.Displays.size();
    m_popDisplay->clear();
    m_popDisplay->addItem(QStringLiteral("All"));
    for (qint64 i = 1; i <= n; ++i)
        m_popDisplay->addItem(QString::number(i));
    // The row of what is drawn: the chosen display, or "All" for a moment
    // without it.
    const qint64 shown = ShownDisplay();
    m_popDisplay->setCurrentIndex(shown >= 0 && shown < m_popDisplay->count() ? int(shown) : 0);
}

// ------------------------------------------------------------------ keys

bool ksBrowser::ImageView_MouseDown()
{
    m_txtNavKeys->setFocus();
    return false;
}

bool ksBrowser::txtNavKeys_KeyDown(const QString& key)
{
    m_txtNavKeys->clear();
    if (!key.isEmpty()) {
        const QString folded = key.toCaseFolded();
        if (!onceOnly().navKeys.contains(folded)) {
            onceOnly().navKeys.insert(folded);
            sendEvent(QStringLiteral("KeyDown"), QString::number(key.at(0).unicode()), QStringLiteral("ScreenshotBrowser-NavKeys"));
        }
    }
    return DoKey(key);
}

bool ksBrowser::Event_KeyDown(const QString& key)
{
    if (!key.isEmpty()) {
        const QString folded = key.toCaseFolded();
        if (!onceOnly().windowKeys.contains(folded)) {
            onceOnly().windowKeys.insert(folded);
            sendEvent(QStringLiteral("KeyDown"), QString::number(key.at(0).unicode()), QStringLiteral("ScreenshotBrowser"));
        }
    }
    return DoKey(key);
}

bool ksBrowser::DoKey(const QString& key)
{
    const int code = key.isEmpty() ? 0 : key.at(0).unicode();
    switch (code) {
    case 11: return keyStep(-50);
    case 12: return keyStep(50);
    case 28:
    case 30: return keyStep(-1);
    case 29:
    case 31: return keyStep(1);
    default:
        log(QStringLiteral("Unknown key: ") + QString::number(code));
        return false;
    }
}

// ------------------------------------------------------------------ the entry

bool ksBrowser::txtEntry_KeyDown(const QString& key)
{
    if (!key.isEmpty() && key.at(0).unicode() == 27)
        m_txtNavKeys->setFocus();
    return false;
}

void ksBrowser::txtEntry_LostFocus()
{
    if (UpdatingEntry)
        return;
    sendEvent(QStringLiteral("Entry"), QString::number(m_txtEntry->text().size()), kTextBox);
    // Tabbing through a field the user did not edit writes nothing (a moment
    // without an entry keeps having none).
    saveChangedEntry();
}

void ksBrowser::txtDuration_LostFocus()
{
    if (UpdatingEntry)
        return;
    sendEvent(QStringLiteral("Duration"), m_txtDuration->text(), kTextBox);
    saveChangedEntry();
}

void ksBrowser::popActivity_Change()
{
    if (UpdatingEntry || modScreenshots::RefreshingJobs || m_restoringActivity)
        return;
    const int index = m_popActivity->currentIndex();
    if (index >= 0 && m_popActivity->itemText(index).compare(QStringLiteral("Manage Activities..."), Qt::CaseInsensitive) == 0) {
        m_restoringActivity = true;
        {
            AtExit done{[this] { m_restoringActivity = false; }};
            m_popActivity->setCurrentIndex(OldActivityIdx >= 0 && OldActivityIdx < m_popActivity->count() ? int(OldActivityIdx) : -1);
        }
        if (ShowActivitiesPreferences)
            ShowActivitiesPreferences();
        sendEvent(QStringLiteral("Manage Activities"), QStringLiteral("0"), kListBox);
        return;
    }
    DoSaveEntry();
    OldActivityIdx = index;
    sendEvent(QStringLiteral("Activity Select"), QString::number(index), kListBox);
}

void ksBrowser::DoSaveEntry()
{
    // The fields belong to the moment whose entry was loaded last; without a
    // moment there is no key to save under.
    const QDateTime moment = m_entryKey.isValid() ? m_entryKey : ImageDateTime;
    if (!moment.isValid() || m_savingEntry)
        return;
    Engine* e = engine();
    if (!e || !e->TimeEntries)
        return;
    // A box below runs the event loop: a focus change then must not save twice.
    m_savingEntry = true;
    AtExit done{[this] { m_savingEntry = false; }};
    const int index = m_popActivity->currentIndex();
    const qint64 activityId = index >= 0 ? m_popActivity->itemData(index).toLongLong() : 0;
    const DurationReading duration = readDuration(m_txtDuration->text());
    const QString key = ksBrowserModel::SqlDateTime(moment);
    // A duration that does not read keeps the one in force: the unsaved one
    // of this moment, else the stored one, unknown while time.db cannot be
    // read (it is read again when the entry is written).
    std::optional<double> hours = duration.hours;
    if (!duration.refusal.isEmpty()) {
        const auto pending = m_unsaved.constFind(key);
        hours = pending != m_unsaved.cend() ? pending->hours : storedDuration(moment);
        if (!hours && moment == m_entryKey)
            hours = m_loadedHours; // as the fields were filled
        if (hours)
            m_txtDuration->setText(ksBrowserModel::DurationText(*hours));
    }
    // The entry is written from a record of its own, so that when the
    // database refuses it, it is still written later under this moment
    // whatever the fields show by then.
    m_unsaved.insert(key, UnsavedEntry{activityId, m_txtEntry->text(), m_txtDuration->text(), hours});
    const bool written = writeUnsaved(key, false);
    if (!m_unsaved.contains(key)) {
        m_txtEntry->setModified(false);
        m_txtDuration->setModified(false);
    }
    // A shutdown waits for no one: no box then, the log has it all.
    if (!duration.refusal.isEmpty()) {
        log(QStringLiteral("Duration refused: ") + duration.refusal);
        stopPlay();
        if (!e->SystemShuttingDown)
            platform::prompter().ErrorBox(duration.refusal, platform::MessageDialogSpec::Icon::Caution);
    }
    if (!written && m_toldFailure != m_saveFailure && !e->SystemShuttingDown) {
        m_toldFailure = m_saveFailure;
        stopPlay();
        // The window's activation once the box is gone gives the focus back
        // to the field the user went to, so that typing goes on there.
        m_focusAfterBox = QApplication::focusWidget();
        platform::prompter().ErrorBox(unsavedMomentsText() + QStringLiteral(" could not be saved: ") + m_saveFailure
                                          + QStringLiteral(".\n\nWhat you typed is kept and saved as soon as the time database can be written again."),
                                      platform::MessageDialogSpec::Icon::Caution);
    }
}

namespace {
// While a retry runs, a lock held by another program is waited for briefly:
// the user already knows, and must not have the window stop at every focus
// change.
class BriefLockWait {
public:
    BriefLockWait(platform::db::DatabasePtr db, bool brief) : m_db(brief ? std::move(db) : nullptr)
    {
        if (m_db) {
            m_old = m_db->busyTimeout();
            m_db->setBusyTimeout(std::min(m_old, 250));
        }
    }
    ~BriefLockWait()
    {
        if (m_db)
            m_db->setBusyTimeout(m_old);
    }

private:
    platform::db::DatabasePtr m_db;
    int m_old = 0;
};
} // namespace

bool ksBrowser::writeUnsaved(const QString& first, bool patient)
{
    if (m_unsaved.isEmpty())
        return true;
    Engine* e = engine();
    if (!e || !e->TimeEntries)
        return false;
    QStringList keys = m_unsaved.keys();
    if (keys.removeOne(first))
        keys.prepend(first);
    // A shutdown waits for no one: the process ends a few seconds after it.
    const BriefLockWait wait(e->TimeDB, (!patient && !m_toldFailure.isEmpty()) || e->SystemShuttingDown);
    for (const QString& key : keys) {
        const UnsavedEntry entry = m_unsaved.value(key);
        QString why;
        std::optional<double> hours = entry.hours;
        if (!hours)
            hours = storedDuration(QDateTime::fromString(key, QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        if (!hours) {
            why = modScreenshots::TimeEntries::FailureInUserWords(int(e->TimeDB->ErrorCode()), e->TimeDB->ErrorMessage());
        } else if (!e->TimeEntries->SetEntry(key, entry.activityId, entry.text, *hours)
                   || !e->TimeEntries->Commit()) {
            // Inside a transaction the row is only kept once COMMIT works.
            why = e->TimeEntries->LastFailure();
        }
        if (!why.isEmpty()) {
            m_saveFailure = why;
            log(QStringLiteral("Entry of ") + key + QStringLiteral(" not saved: ") + why);
            return false;
        }
        m_unsaved.remove(key);
        if (!m_toldFailure.isEmpty())
            log(QStringLiteral("Entry of ") + key + QStringLiteral(" saved after all"));
    }
    m_saveFailure.clear();
    m_toldFailure.clear();
    return true;
}

QString ksBrowser::unsavedMomentsText() const
{
    QStringList moments;
    for (const QString& key : m_unsaved.keys()) {
        const QDateTime when = QDateTime::fromString(key, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!when.isValid()) {
            moments << key;
            continue;
        }
        QString text = when.time().toString(when.time().second() ? QStringLiteral("H:mm:ss") : QStringLiteral("H:mm"));
        if (!ImageDateTime.isValid() || when.date() != ImageDateTime.date())
            text += QStringLiteral(" on ") + QLocale().toString(when.date(), QLocale::ShortFormat);
        moments << text;
    }
    if (moments.size() == 1)
        return QStringLiteral("The entry for ") + moments.first();
    const QString last = moments.takeLast();
    return QStringLiteral("The entries for ") + moments.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

void ksBrowser::logLostEntries()
{
    for (auto it = m_unsaved.cbegin(); it != m_unsaved.cend(); ++it)
        log(QStringLiteral("The entry of ") + it.key() + QStringLiteral(" could not be saved (") + m_saveFailure
            + QStringLiteral(") and is lost: activity ") + QString::number(it->activityId) + QStringLiteral(", duration ")
            + (it->hours ? QString::number(*it->hours) : QStringLiteral("as stored")) + QStringLiteral(", text \"") + it->text + QLatin1Char('"'));
}

bool ksBrowser::mayLoseUnsaved(bool askUser, bool quitting)
{
    if (m_unsaved.isEmpty())
        return true;
    if (askUser) {
        platform::MessageDialogSpec spec;
        spec.icon = platform::MessageDialogSpec::Icon::Caution;
        spec.cancelVisible = false;
        spec.alternateVisible = true;
        spec.message = unsavedMomentsText() + QStringLiteral(" could not be saved: ") + m_saveFailure + QLatin1Char('.');
        if (quitting) {
            spec.explanation = QStringLiteral("If you exit now, what you typed is lost. Free the disk or end the program "
                                              "that holds the time database, then exit again to save it.");
            spec.actionCaption = QStringLiteral("Don't Exit");
            spec.alternateCaption = QStringLiteral("Exit Anyway");
        } else {
            spec.explanation = QStringLiteral("If you close the window now, what you typed is lost. Free the disk or end "
                                              "the program that holds the time database, then close it again to save it.");
            spec.actionCaption = QStringLiteral("Don't Close");
            spec.alternateCaption = QStringLiteral("Close Anyway");
        }
        stopPlay();
        if (platform::prompter().MessageDialog(spec) != platform::DialogButton::Alternate)
            return false;
    }
    logLostEntries();
    m_unsaved.clear();
    // Given up: nothing saves the fields' typing again (the quit's own save
    // would only log the loss twice).
    m_txtEntry->setModified(false);
    m_txtDuration->setModified(false);
    return true;
}

bool ksBrowser::SaveBeforeQuit(bool askUser)
{
    if (entryChanged())
        DoSaveEntry();
    else if (!m_savingEntry)
        writeUnsaved(QString(), true);
    return mayLoseUnsaved(askUser, true);
}

bool ksBrowser::entryChanged() const
{
    return m_txtEntry->isModified() || m_txtDuration->isModified()
        || (m_entryKey.isValid() && m_unsaved.contains(ksBrowserModel::SqlDateTime(m_entryKey)));
}

void ksBrowser::saveChangedEntry()
{
    if (entryChanged()) {
        DoSaveEntry();
    } else if (!m_unsaved.isEmpty() && !m_savingEntry) {
        // Entries of other moments that are still unsaved: every save tries again.
        m_savingEntry = true;
        AtExit done{[this] { m_savingEntry = false; }};
        writeUnsaved(QString(), false);
    }
}

std::optional<double> ksBrowser::storedDuration(const QDateTime& moment)
{
    Engine* e = engine();
    if (!e || !e->TimeDB)
        return 0.0;
    auto ps = e->TimeDB->Prepare(QStringLiteral("SELECT duration FROM entries WHERE dateTime = ? "));
    ps->Bind(0, ksBrowserModel::SqlDateTime(moment), platform::db::SQLITE_TEXT_TYPE);
    platform::db::RecordSetPtr rs = ps->SQLSelect();
    if (!rs)
        return std::nullopt;
    if (rs->EOF_())
        return 0.0;
    return rs->Field(QStringLiteral("duration")).toDouble();
}
