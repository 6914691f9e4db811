#include "prefs/ksPreferences.h"

#include "app/Engine.h"
#include "app/NamedStrings.h"
#include "app/Kestrome.h"
#include "platform/Prompter.h"
#include "platform/Variant.h"
#include "prefs/LoginItems.h"
#include "prefs/ksPublishTranslation.h"
#include "propgrid/MarloxPropertyList.h"
#include "ui/Anchors.h"
#include "ui/WindowFit.h"
#include "ui/ControlHelpers.h"
#include "ui/ProjectPictures.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <optional>

QPointer<ksPreferences> ksPreferences::s_instance;

namespace {

const QString kApp = QStringLiteral("APP");
const QString kPrefsSet = QStringLiteral("Preferences-Set");
const QString kPrefsButton = QStringLiteral("Preferences-Button");

Engine* engine()
{
    Kestrome* app = App();
    return app ? app->Engine.get() : nullptr;
}

ksPreferences::SecretPrompt& secretPromptSlot()
{
    static ksPreferences::SecretPrompt prompt = [](const QString& text, QWidget* parent) {
        bool ok = false;
        const QString answer = QInputDialog::getText(parent, QString(), text, QLineEdit::Password, QString(), &ok);
        return ok ? answer : QString();
    };
    return prompt;
}

QString joinLines(const QStringList& lines)
{
    return lines.join(QLatin1Char('\n'));
}

QString registrationMessage()
{
    return joinLines({QStringLiteral("We could not automatically register the app to start on login."), QString(),
                      QStringLiteral("To do this manually:"), QStringLiteral("  1. Open System Preferences"),
                      QStringLiteral("  2. Go to Users & Groups "), QStringLiteral("  3. Click Login Items tab"),
                      QStringLiteral("  4. Click plus icon"),
                      QStringLiteral("  5. Find Kestrome in your Applications folder"), QStringLiteral("  6. Click Add")});
}

QString removalMessage()
{
    return joinLines({QStringLiteral("We could not automatically remove the app from the login items list."), QString(),
                      QStringLiteral("To do this manually:"), QStringLiteral("  1. Open System Preferences"),
                      QStringLiteral("  2. Go to Users & Groups "), QStringLiteral("  3. Click Login Items tab"),
                      QStringLiteral("  4. Find 'Kestrome' or 'Wexmoor Zoruvudiror' in the list and select it"),
                      QStringLiteral("  5. Click the minus icon")});
}

QLineEdit* makeNumberField(QWidget* parent, const QString& name)
{
    auto* f = new QLineEdit(parent);
    f->setObjectName(name);
    f->setPlaceholderText(QStringLiteral("##"));
    // No mask: a mask would drop what it does not take ("1e9" would become
    // "19"). What the user typed stays as typed and is judged when the field
    // is left.
    return f;
}

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, bool centred = false)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setAlignment((centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    return l;
}

QToolButton* makeBevel(QWidget* parent, const QString& name, const QString& caption)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

QToolButton* makeGear(QWidget* parent, const QString& name)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    if (const PicturePtr pic = gear_16())
        b->setIcon(pic->icon());
    b->setPopupMode(QToolButton::MenuButtonPopup);
    b->setContextMenuPolicy(Qt::CustomContextMenu);
    return b;
}

QTreeWidget* makeList(QWidget* parent, const QString& name, int columns)
{
    auto* l = new QTreeWidget(parent);
    l->setObjectName(name);
    l->setColumnCount(columns);
    l->setRootIsDecorated(false);
    l->setItemsExpandable(false);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    l->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    l->setDragEnabled(false);
    l->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (columns == 1)
        l->setHeaderHidden(true);
    return l;
}

QFrame* makeRectangle(QWidget* parent, const QString& name)
{
    auto* r = new QFrame(parent);
    r->setObjectName(name);
    r->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid #C0C0C0; background: white; }").arg(name));
    return r;
}


// How the text of a number field reads.
struct FieldReading {
    enum Kind { Empty, NotWholeNumber, Number } kind = Empty;
    qint64 value = 0;    // for Number; saturated for runs of digits too long for the type
};

// A whole number in decimal, blanks around it allowed, with an optional sign.
// Anything else ("1e9", "12a", "1.5", "0x10") is no number: it is never read
// as the digits it happens to begin with.
FieldReading readField(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    qsizetype i = 0;
    const bool negative = t[0] == QLatin1Char('-');
    if (negative || t[0] == QLatin1Char('+'))
        ++i;
    if (i >= t.size())
        return {FieldReading::NotWholeNumber};
    qint64 value = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < QLatin1Char('0') || t[i] > QLatin1Char('9'))
            return {FieldReading::NotWholeNumber};
        if (value < 1000000000000LL) // far beyond every limit: the rest only makes it larger
            value = value * 10 + t[i].digitValue();
    }
    return {FieldReading::Number, negative ? -value : value};
}

} // namespace

ksPreferences* ksPreferences::Instance()
{
    if (!s_instance) {
        s_instance = new ksPreferences();
        s_instance->show();
    }
    return s_instance;
}

ksPreferences* ksPreferences::Existing()
{
    return s_instance;
}

ksPreferences::SecretPrompt ksPreferences::setSecretPrompt(SecretPrompt prompt)
{
    SecretPrompt old = std::move(secretPromptSlot());
    secretPromptSlot() = std::move(prompt);
    return old;
}

QString ksPreferences::askSecret(const QString& prompt)
{
    const SecretPrompt& ask = secretPromptSlot();
    return ask ? ask(prompt, this) : QString();
}

ksPreferences::ksPreferences()
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("ksPreferences"));
    Layout();
    CreateControls();
    AddMenuHandlers();
    ui::AddCloseKeys(this);
    chkLaunchAtLogin_Open();
    cbAddTargetType_Open();
    Event_Open();
}

void ksPreferences::Layout()
{
    setWindowTitle(QStringLiteral("Wexmoor Zoruvudiror - Preferences"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMinimizeButtonHint);
    // Resizable, so that the window fits small screens and large scale
    // factors: the lists and the tab panel follow the window's size. The
    // controls lie on a body that never gets smaller than every page needs;
    // in a window smaller still, the body scrolls.
    setMinimumSize(200, 150);
    resize(kDesignWidth, kDesignHeight);
    m_body = ui::ScrollingBody(this, QSize(kDesignWidth, kMinimumHeight));
}

void ksPreferences::placeOnPage(QWidget* control, int page, const QRect& designRect)
{
    control->setGeometry(designRect);
    if (page >= 0) {
        m_pageControls.insert(control, PageControl{page, true});
        control->raise();
    }
}

bool ksPreferences::controlVisible(const QWidget* control) const
{
    const auto it = m_pageControls.constFind(control);
    if (it != m_pageControls.constEnd())
        return it->visible;
    return control && !control->isHidden();
}

void ksPreferences::setControlVisible(QWidget* control, bool visible)
{
    auto it = m_pageControls.find(control);
    if (it == m_pageControls.end()) {
        control->setVisible(visible);
        return;
    }
    it->visible = visible;
    control->setVisible(visible && it->page == m_TabPanel1->currentIndex());
}

void ksPreferences::applyPageVisibility()
{
    const int page = m_TabPanel1->currentIndex();
    for (auto it = m_pageControls.cbegin(); it != m_pageControls.cend(); ++it)
        const_cast<QWidget*>(it.key())->setVisible(it->visible && it->page == page);
}

void ksPreferences::CreateControls()
{
    _CreateControls0();
    _CreateControls1();
    applyPageVisibility();

    // Keyboard order within each page.
    const QList<QList<QWidget*>> chains = {
        {m_txtInterval, m_txtQuality, m_txtCleanupDays, m_chkLaunchAtLogin, m_chkCheckForUpdates, m_btnCheckNow,
         m_chkAppAnalyticsEnabled},
        {m_popWeekStart, m_popRoundTo, m_lstPublishTargets, m_btnRemovePublishTarget, m_lstTargetSettings,
         m_btnAddPublishTarget},
        {m_lstActivities, m_chkActPublish, m_btnAddActivity, m_btnRemoveActivity},
    };
    for (const QList<QWidget*>& chain : chains) {
        for (qsizetype i = 1; i < chain.size(); ++i)
            setTabOrder(chain[i - 1], chain[i]);
    }

    // The page keys of every tab panel. The controls lie on the window, not
    // on the panel's pages, so the panel never sees these keys itself.
    const struct {
        QKeySequence key;
        int step;
    } pageKeys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1}, // what a keyboard sends for Ctrl+Shift+Tab
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1},
    };
    for (const auto& k : pageKeys) {
        auto* shortcut = new QShortcut(k.key, this);
        shortcut->setContext(Qt::WindowShortcut);
        const int step = k.step;
        connect(shortcut, &QShortcut::activated, this, [this, step] { stepPage(step); });
    }
}

void ksPreferences::stepPage(int step)
{
    const int pages = m_TabPanel1->count();
    if (pages <= 0)
        return;
    const int current = std::max(0, m_TabPanel1->currentIndex());
    m_TabPanel1->setCurrentIndex(((current + step) % pages + pages) % pages);
}

void ksPreferences::_CreateControls0()
{
    m_TabPanel1 = new QTabWidget(m_body);
    m_TabPanel1->setObjectName(QStringLiteral("TabPanel1"));
    for (const char* caption : {"Application Settings", "Entry Publishing", "Activities"})
        m_TabPanel1->addTab(new QWidget(), QString::fromLatin1(caption));
    m_TabPanel1->setCurrentIndex(0);
    placeOnPage(m_TabPanel1, -1, QRect(20, 0, 518, 495));
    connect(m_TabPanel1, &QTabWidget::currentChanged, this, [this](int) {
        applyPageVisibility();
        TabPanel1_Change();
    });

    m_chkLaunchAtLogin = new QCheckBox(QStringLiteral("Launch at login"), m_body);
    m_chkLaunchAtLogin->setObjectName(QStringLiteral("chkLaunchAtLogin"));
    placeOnPage(m_chkLaunchAtLogin, 0, QRect(226, 231, 244, 20));
    connect(m_chkLaunchAtLogin, &QCheckBox::toggled, this, [this](bool) { chkLaunchAtLogin_Action(); });

    m_Label11 = makeLabel(m_body, QStringLiteral("Label11"), QStringLiteral("%.    Available range: 25-100%"));
    placeOnPage(m_Label11, 0, QRect(267, 72, 203, 20));

    m_txtQuality = makeNumberField(m_body, QStringLiteral("txtQuality"));
    placeOnPage(m_txtQuality, 0, QRect(226, 71, 36, 22));

    m_lblSpaceNeeded = makeLabel(m_body, QStringLiteral("lblSpaceNeeded"),
                                 QStringLiteral("Note: ## days of screenshots will take approximately ## GB of storage "
                                                "space on your hard drive."));
    m_lblSpaceNeeded->setWordWrap(true);
    m_lblSpaceNeeded->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    placeOnPage(m_lblSpaceNeeded, 0, QRect(226, 140, 257, 91));

    m_txtCleanupDays = makeNumberField(m_body, QStringLiteral("txtCleanupDays"));
    placeOnPage(m_txtCleanupDays, 0, QRect(271, 107, 36, 22));

    m_Label9 = makeLabel(m_body, QStringLiteral("Label9"), QStringLiteral("After"));
    placeOnPage(m_Label9, 0, QRect(226, 108, 45, 20));
    m_Label8 = makeLabel(m_body, QStringLiteral("Label8"), QStringLiteral("days"));
    placeOnPage(m_Label8, 0, QRect(313, 108, 100, 20));
    m_Label3 = makeLabel(m_body, QStringLiteral("Label3"), QStringLiteral("Every"));
    placeOnPage(m_Label3, 0, QRect(226, 39, 40, 20));
    m_Label2 = makeLabel(m_body, QStringLiteral("Label2"), QStringLiteral("seconds."));
    placeOnPage(m_Label2, 0, QRect(310, 39, 100, 20));

    m_txtInterval = makeNumberField(m_body, QStringLiteral("txtInterval"));
    placeOnPage(m_txtInterval, 0, QRect(267, 38, 36, 22));

    m_Label1 = makeLabel(m_body, QStringLiteral("Label1"), QStringLiteral("Screenshot interval:"), true);
    placeOnPage(m_Label1, 0, QRect(76, 39, 138, 20));
    m_Label7 = makeLabel(m_body, QStringLiteral("Label7"), QStringLiteral("Cleanup screenshots:"), true);
    placeOnPage(m_Label7, 0, QRect(76, 108, 138, 20));
    m_Label10 = makeLabel(m_body, QStringLiteral("Label10"), QStringLiteral("Screenshot quality:"), true);
    placeOnPage(m_Label10, 0, QRect(76, 72, 138, 20));
    m_Label12 = makeLabel(m_body, QStringLiteral("Label12"), QStringLiteral("Publish Destinations"));
    placeOnPage(m_Label12, 1, QRect(40, 105, 394, 20));
    m_Label14 = makeLabel(m_body, QStringLiteral("Label14"), QStringLiteral("Weeks start on:"), true);
    placeOnPage(m_Label14, 1, QRect(97, 39, 138, 20));

    m_popWeekStart = new QComboBox(m_body);
    m_popWeekStart->setObjectName(QStringLiteral("popWeekStart"));
    m_popWeekStart->addItems({QStringLiteral("Sunday"), QStringLiteral("Monday")});
    m_popWeekStart->setCurrentIndex(0);
    placeOnPage(m_popWeekStart, 1, QRect(247, 38, 112, 20));
    connect(m_popWeekStart, &QComboBox::currentIndexChanged, this, [this](int) { popWeekStart_Change(); });

    m_Label15 = makeLabel(m_body, QStringLiteral("Label15"),
                          QStringLiteral("Set your custom activities and publishing translations"));
    placeOnPage(m_Label15, 2, QRect(40, 38, 394, 20));

    m_Rectangle1 = makeRectangle(m_body, QStringLiteral("Rectangle1"));
    placeOnPage(m_Rectangle1, 2, QRect(40, 435, 160, 22));
    m_btnAddActivity = makeBevel(m_Rectangle1, QStringLiteral("btnAddActivity"), QStringLiteral("+"));
    m_btnAddActivity->setGeometry(0, 0, 26, 22);
    connect(m_btnAddActivity, &QToolButton::clicked, this, [this] { btnAddActivity_Action(); });
    m_btnRemoveActivity = makeBevel(m_Rectangle1, QStringLiteral("btnRemoveActivity"), QStringLiteral("-"));
    m_btnRemoveActivity->setGeometry(26, 0, 26, 22);
    connect(m_btnRemoveActivity, &QToolButton::clicked, this, [this] { btnRemoveActivity_Action(); });
    m_btnActivityActions = makeGear(m_Rectangle1, QStringLiteral("btnActivityActions"));
    m_btnActivityActions->setGeometry(52, 0, 30, 22);
    m_btnActivityActions->hide();
    connect(m_btnActivityActions, &QToolButton::customContextMenuRequested, this, [this](const QPoint& p) {
        QMenu menu;
        btnActivityActions_ConstructContextualMenu(&menu, p.x(), p.y());
    });

    m_lstActivities = makeList(m_body, QStringLiteral("lstActivities"), 1);
    placeOnPage(m_lstActivities, 2, QRect(40, 70, 160, 365));
    connect(m_lstActivities, &QTreeWidget::itemSelectionChanged, this, [this] { lstActivities_Change(); });

    m_chkActPublish = new QCheckBox(QStringLiteral("Publish this activity"), m_body);
    m_chkActPublish->setObjectName(QStringLiteral("chkActPublish"));
    placeOnPage(m_chkActPublish, 2, QRect(212, 70, 271, 20));
    connect(m_chkActPublish, &QCheckBox::toggled, this, [this](bool) { chkActPublish_Action(); });

    m_lblPublishTranslations = makeLabel(m_body, QStringLiteral("lblPublishTranslations"),
                                         QStringLiteral("Publish Translations:"));
    placeOnPage(m_lblPublishTranslations, 2, QRect(212, 102, 270, 20));
}

void ksPreferences::_CreateControls1()
{
    m_Label16 = makeLabel(m_body, QStringLiteral("Label16"), QStringLiteral("Round entries to:"), true);
    placeOnPage(m_Label16, 1, QRect(77, 70, 158, 20));

    m_popRoundTo = new QComboBox(m_body);
    m_popRoundTo->setObjectName(QStringLiteral("popRoundTo"));
    m_popRoundTo->addItems({QStringLiteral("10"), QStringLiteral("15"), QStringLiteral("30"), QStringLiteral("60"),
                            QStringLiteral("120")});
    m_popRoundTo->setCurrentIndex(0);
    placeOnPage(m_popRoundTo, 1, QRect(247, 69, 65, 20));
    connect(m_popRoundTo, &QComboBox::currentIndexChanged, this, [this](int) { popRoundTo_Change(); });

    m_Label17 = makeLabel(m_body, QStringLiteral("Label17"), QStringLiteral("minute increments"));
    placeOnPage(m_Label17, 1, QRect(324, 70, 158, 20));

    m_lstPublishTargets = makeList(m_body, QStringLiteral("lstPublishTargets"), 1);
    placeOnPage(m_lstPublishTargets, 1, QRect(40, 137, 160, 298));
    connect(m_lstPublishTargets, &QTreeWidget::itemSelectionChanged, this, [this] { lstPublishTargets_Change(); });

    m_Rectangle2 = makeRectangle(m_body, QStringLiteral("Rectangle2"));
    placeOnPage(m_Rectangle2, 1, QRect(40, 435, 160, 22));
    m_btnRemovePublishTarget = makeBevel(m_Rectangle2, QStringLiteral("btnRemovePublishTarget"), QStringLiteral("-"));
    m_btnRemovePublishTarget->setGeometry(26, 0, 26, 22);
    connect(m_btnRemovePublishTarget, &QToolButton::clicked, this, [this] { btnRemovePublishTarget_Action(); });
    m_btnPublishTargetActions = makeGear(m_Rectangle2, QStringLiteral("btnPublishTargetActions"));
    m_btnPublishTargetActions->setGeometry(52, 0, 30, 22);
    m_btnPublishTargetActions->hide();
    connect(m_btnPublishTargetActions, &QToolButton::customContextMenuRequested, this, [this](const QPoint& p) {
        QMenu menu;
        btnActivityActions_ConstructContextualMenu(&menu, p.x(), p.y());
    });

    m_lstTargetSettings = makeList(m_body, QStringLiteral("lstTargetSettings"), 2);
    m_lstTargetSettings->setHeaderLabels({QStringLiteral("Setting"), QStringLiteral("Value")});
    placeOnPage(m_lstTargetSettings, 1, QRect(212, 137, 306, 304));
    connect(m_lstTargetSettings, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem*, int) { lstTargetSettings_DoubleClick(); });

    m_chkCheckForUpdates = new QCheckBox(QStringLiteral("Check for updates at startup"), m_body);
    m_chkCheckForUpdates->setObjectName(QStringLiteral("chkCheckForUpdates"));
    placeOnPage(m_chkCheckForUpdates, 0, QRect(226, 295, 244, 20));
    connect(m_chkCheckForUpdates, &QCheckBox::toggled, this, [this](bool) { chkCheckForUpdates_Action(); });

    m_btnCheckNow = new QPushButton(QStringLiteral("Check Now"), m_body);
    m_btnCheckNow->setObjectName(QStringLiteral("btnCheckNow"));
    m_btnCheckNow->setAutoDefault(false);
    placeOnPage(m_btnCheckNow, 0, QRect(226, 321, 100, 20));
    connect(m_btnCheckNow, &QPushButton::clicked, this, [this] { btnCheckNow_Action(); });

    m_btnAddPublishTarget = makeBevel(m_body, QStringLiteral("btnAddPublishTarget"), QStringLiteral("+"));
    placeOnPage(m_btnAddPublishTarget, 1, QRect(40, 435, 26, 22));
    connect(m_btnAddPublishTarget, &QToolButton::clicked, this, [this] { btnAddPublishTarget_Action(); });

    m_chkAppAnalyticsEnabled = new QCheckBox(QStringLiteral("Allow collection of anonymous usage statistics"), m_body);
    m_chkAppAnalyticsEnabled->setObjectName(QStringLiteral("chkAppAnalyticsEnabled"));
    placeOnPage(m_chkAppAnalyticsEnabled, 0, QRect(226, 263, 312, 20));
    connect(m_chkAppAnalyticsEnabled, &QCheckBox::toggled, this, [this](bool) { chkAppAnalyticsEnabled_Action(); });

    // Out of sight: the focus sink above the content area, and the parked
    // controls of an earlier design.
    // None of them takes the focus from the keyboard: tabbing past the last
    // control goes round to the first, never onto a control out of sight.
    // (The focus sink still takes the focus when the window gives it.)
    m_txtFocus = new QLineEdit(m_body);
    m_txtFocus->setObjectName(QStringLiteral("txtFocus"));
    m_txtFocus->setFocusPolicy(Qt::NoFocus);
    placeOnPage(m_txtFocus, -1, QRect(44, -101, 80, 22));

    m_cbAddTargetType = new QComboBox(m_body);
    m_cbAddTargetType->setObjectName(QStringLiteral("cbAddTargetType"));
    m_cbAddTargetType->setEditable(true);
    m_cbAddTargetType->setCompleter(nullptr);
    m_cbAddTargetType->setFocusPolicy(Qt::NoFocus);
    if (QLineEdit* edit = m_cbAddTargetType->lineEdit())
        edit->setFocusPolicy(Qt::NoFocus);
    placeOnPage(m_cbAddTargetType, -1, QRect(89, 585, 248, 20));

    m_btnAddPublishTarget2 = new QPushButton(QStringLiteral("Add Publish Destination"), m_body);
    m_btnAddPublishTarget2->setObjectName(QStringLiteral("btnAddPublishTarget2"));
    m_btnAddPublishTarget2->setAutoDefault(false);
    m_btnAddPublishTarget2->setFocusPolicy(Qt::NoFocus);
    placeOnPage(m_btnAddPublishTarget2, -1, QRect(356, 586, 170, 20));
    connect(m_btnAddPublishTarget2, &QPushButton::clicked, this, [this] { btnAddPublishTarget_Action(); });

    m_Label13 = makeLabel(m_body, QStringLiteral("Label13"), QStringLiteral("Add"));
    placeOnPage(m_Label13, -1, QRect(44, 593, 43, 20));

    m_lstPublishTargets_old = new MarloxPropertyList(m_body);
    m_lstPublishTargets_old->setObjectName(QStringLiteral("lstPublishTargets_old"));
    placeOnPage(m_lstPublishTargets_old, -1, QRect(336, -304, 278, 267));
    {
        MarloxPropertyList* grid = m_lstPublishTargets_old;
        grid->LockUpdate();
        grid->setAutoEdit(true);
        grid->setCustomStyle(true);
        grid->setResizeColumns(true);
        grid->setRowHeight(22);
        grid->setHeaderBold(true);
        grid->setNameBold(true);
        for (auto setFont : {&MarloxPropertyList::setHeaderTextFont, &MarloxPropertyList::setNameTextFont,
                             &MarloxPropertyList::setValueTextFont})
            (grid->*setFont)(QStringLiteral("System"));
        grid->setHeaderBGColor(QColor(0x00, 0x00, 0xFF));
        grid->setValueBGHighlight(QColor(0x00, 0x00, 0xFF));
        grid->setNameBGColor(QColor(0xC0, 0xC0, 0xC0));
        for (auto setColour : {&MarloxPropertyList::setNameTextColor, &MarloxPropertyList::setNameBGHighlight,
                               &MarloxPropertyList::setValueBGColor, &MarloxPropertyList::setUnusedBGColor})
            (grid->*setColour)(QColor(0xFF, 0xFF, 0xFF));
        for (auto setColour : {&MarloxPropertyList::setHeaderTextColor, &MarloxPropertyList::setValueTextColor,
                               &MarloxPropertyList::setExpanderColor, &MarloxPropertyList::setIconColor})
            (grid->*setColour)(QColor(0x00, 0x00, 0x00));
        grid->UnlockUpdate();
        // The list's own design settings: no heading row, no scroll bars,
        // and out of the keyboard order.
        grid->setHeaderHidden(true);
        grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid->setFocusPolicy(Qt::NoFocus);
        connect(grid, &MarloxPropertyList::ValueChange, this,
                [this, grid](PropertyListChild* row, const QString& value) {
                    lstPublishTargets_old_ValueChange(grid, row, value);
                });
    }
    m_lstPublishTargets_old->hide();

    for (QLineEdit* field : {m_txtInterval, m_txtQuality, m_txtCleanupDays})
        field->installEventFilter(this);
}

void ksPreferences::AddMenuHandlers()
{
    m_menuHandlers.Add(QStringLiteral("CloseWindow"), [this] { return ui::SharedCloseWindowAction(this); });
    m_menuHandlers.Add(QStringLiteral("FileClose"), [this] { return ui::SharedCloseWindowAction(this); });
}

void ksPreferences::Event_Open()
{
    Loading = true;
    Engine* e = engine();
    if (e && e->GA)
        e->GA->AddPageView(QStringLiteral("Preferences"));
    ui::MarkWindowOpen(this);

    const QList<QScreen*> screens = QGuiApplication::screens();
    if (QScreen* screen = screens.isEmpty() ? nullptr : screens.first()) {
        const QRect s = screen->geometry();
        move(ui::CenteredEdge(s.width(), width()), static_cast<int>(std::trunc(s.height() * 0.1)));
    }

    if (e) {
        m_txtInterval->setText(QString::number(e->GetInterval()));
        m_txtCleanupDays->setText(QString::number(e->GetCleanupDays()));
        m_txtQuality->setText(QString::number(e->GetQuality()));
        m_popWeekStart->setCurrentIndex(e->WeekStart >= 1 && e->WeekStart <= 2 ? static_cast<int>(e->WeekStart - 1) : -1);
        m_popRoundTo->setCurrentIndex(static_cast<int>(
            ControlHelpers::ListFind(m_popRoundTo, QString::number(e->GetEntryRoundTo()), true)));
        m_chkCheckForUpdates->setChecked(e->GetCheckForUpdates());
        m_chkAppAnalyticsEnabled->setChecked(e->GetAppAnalyticsEnabled());
        PublishTargetsFromJson(e->GetPublishTargets());
        ActivitiesFromJson(e->GetActivities());
    }
    CalculateStorageRequirements();
    update();
    DisplayTarget(nullptr);
    DisplayActivity(nullptr);
    Loading = false;

    // The tab panel moves down by its left inset, with the controls on it; the
    // window grows by as much.
    const int inset = m_TabPanel1->x();
    m_TabPanel1->setGeometry(m_TabPanel1->x(), m_TabPanel1->y() + inset, m_TabPanel1->width(),
                             m_TabPanel1->height() - inset);
    for (auto it = m_pageControls.cbegin(); it != m_pageControls.cend(); ++it) {
        auto* control = const_cast<QWidget*>(it.key());
        control->move(control->x(), control->y() + inset);
    }
    resize(width(), height() + inset);
    m_body->resize(size());
    anchorControls();
    ui::FitToScreen(this);
}

void ksPreferences::anchorControls()
{
    // The lists grow with the window, the button bars below them keep to the
    // bottom edge; the rest keeps its place at the top left.
    m_anchors = new ui::Anchors(m_body);
    m_anchors->place(m_TabPanel1, m_TabPanel1->geometry(), ui::LockAll);
    const QHash<QWidget*, int> locks = {
        {m_lstPublishTargets, ui::LockLeft | ui::LockTop | ui::LockBottom},
        {m_lstActivities, ui::LockLeft | ui::LockTop | ui::LockBottom},
        {m_lstTargetSettings, ui::LockAll},
        {m_Rectangle1, ui::LockLeft | ui::LockBottom},
        {m_Rectangle2, ui::LockLeft | ui::LockBottom},
        {m_btnAddPublishTarget, ui::LockLeft | ui::LockBottom},
    };
    for (auto it = m_pageControls.cbegin(); it != m_pageControls.cend(); ++it) {
        auto* control = const_cast<QWidget*>(it.key());
        m_anchors->place(control, control->geometry(), locks.value(control, ui::LockLeft | ui::LockTop));
    }
}

bool ksPreferences::Event_CancelClose()
{
    // Moving the focus away makes the field being edited store its value.
    QWidget* editing = focusWidget();
    const int seen = m_focusOutsSeen;
    m_txtFocus->setFocus(Qt::OtherFocusReason);
    if (m_focusOutsSeen == seen && editing) {
        // The window was not active, so no focus event was delivered.
        if (editing == m_txtInterval)
            txtInterval_LostFocus();
        else if (editing == m_txtQuality)
            txtQuality_LostFocus();
        else if (editing == m_txtCleanupDays)
            txtCleanupDays_LostFocus();
        else
            for (ksPublishTranslation* row : std::as_const(PublishTranslations)) {
                if (editing == row->txtValue())
                    row->txtValue_LostFocus();
            }
    }
    return false;
}

void ksPreferences::Event_Close()
{
    closeTranslationRows();
    // A change the settings file could not take is written now if it can be.
    if (Engine* e = engine())
        e->SaveSettingsIfBehind();
    ui::SharedWindowClose(this);
}

void ksPreferences::closeEvent(QCloseEvent* e)
{
    if (Event_CancelClose()) {
        e->ignore();
        return;
    }
    Event_Close();
    e->accept();
}

bool ksPreferences::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == m_txtInterval) {
            ++m_focusOutsSeen;
            txtInterval_LostFocus();
        } else if (watched == m_txtQuality) {
            ++m_focusOutsSeen;
            txtQuality_LostFocus();
        } else if (watched == m_txtCleanupDays) {
            ++m_focusOutsSeen;
            txtCleanupDays_LostFocus();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ksPreferences::AppearanceChanged()
{
}

void ksPreferences::sendEvent(const QString& action, const QString& value, const QString& label) const
{
    if (Engine* e = engine(); e && e->GA)
        e->GA->AddEvent(action, QStringLiteral("App"), value, label);
}

// ---- capture and general settings

void ksPreferences::numberFieldLostFocus(QLineEdit* field, qint64 low, qint64 high, const QString& action)
{
    Engine* e = engine();
    const auto storedValue = [this, e, field]() -> qint64 {
        if (!e)
            return 0;
        return field == m_txtInterval ? e->GetInterval() : field == m_txtQuality ? e->GetQuality() : e->GetCleanupDays();
    };
    const QString caption = field == m_txtInterval  ? QStringLiteral("Screenshot interval")
                            : field == m_txtQuality ? QStringLiteral("Screenshot quality")
                                                    : QStringLiteral("Cleanup screenshots");
    const QString typedText = field->text().trimmed();
    const FieldReading typed = readField(typedText);
    if (typed.kind != FieldReading::Number) {
        // An empty field or one that holds no whole number is no value:
        // clamping it to the lower limit would store it (two days of
        // screenshots kept, the rest deleted), and reading the digits it
        // begins with would store a number the user never typed.
        if (!e)
            return;
        const qint64 stored = storedValue();
        field->setText(QString::number(stored));
        const QString reason = typed.kind == FieldReading::Empty ? QStringLiteral("is empty")
                                                                 : QStringLiteral("is not a whole number");
        // The value in force. A settings file whose own value lies out of
        // range (edited by hand, say) keeps it, and is read as the value in
        // force at every start: the box names both.
        QString kept = QString::number(stored);
        if (e->Prefs) {
            const QString key = field == m_txtInterval  ? QStringLiteral("interval")
                                : field == m_txtQuality ? QStringLiteral("quality")
                                                        : QStringLiteral("cleanupDays");
            qint64 inFile = stored;
            e->Prefs->Get(key, inFile);
            if (inFile != stored)
                kept += QStringLiteral(" (the settings file holds %1, which is out of range and is read as %2)").arg(inFile).arg(stored);
        }
        sendEvent(action, QString::number(stored), kPrefsSet);
        CalculateStorageRequirements();
        platform::prompter().ErrorBox(QStringLiteral("\"%1\" %2, so it was not changed: it stays at %3.\n\n"
                                                     "Please type a whole number from %4 to %5.")
                                          .arg(caption, typed.kind == FieldReading::Empty
                                                            ? reason
                                                            : QStringLiteral("(%1) %2").arg(typedText, reason))
                                          .arg(kept)
                                          .arg(low)
                                          .arg(high));
        return;
    }
    // Out of range: the closer limit, and the user is told before it is stored.
    if (typed.value < low || typed.value > high) {
        const bool below = typed.value < low;
        const qint64 limit = below ? low : high;
        field->setText(QString::number(limit));
        platform::prompter().ErrorBox(
            QStringLiteral("\"%1\" was changed from %2 to %3, the %4 allowed.\n\nThe range is %5 to %6.")
                .arg(caption, typedText)
                .arg(limit)
                .arg(below ? QStringLiteral("lowest") : QStringLiteral("highest"))
                .arg(low)
                .arg(high));
    }
    const qint64 value = std::clamp(typed.value, low, high);
    if (!e)
        return;
    if (field == m_txtInterval)
        e->SetInterval(value);
    else if (field == m_txtQuality)
        e->SetQuality(value);
    else
        e->SetCleanupDays(value);
    sendEvent(action, QString::number(storedValue()), kPrefsSet);
    CalculateStorageRequirements();
}

void ksPreferences::txtInterval_LostFocus()
{
    numberFieldLostFocus(m_txtInterval, 2, 999, QStringLiteral("Interval"));
}

void ksPreferences::txtQuality_LostFocus()
{
    numberFieldLostFocus(m_txtQuality, 25, 100, QStringLiteral("Quality"));
}

void ksPreferences::txtCleanupDays_LostFocus()
{
    numberFieldLostFocus(m_txtCleanupDays, 2, 999, QStringLiteral("Cleanup Days"));
}

void ksPreferences::popWeekStart_Change()
{
    if (Loading)
        return;
    const int row = m_popWeekStart->currentIndex();
    if (row < 0)
        return;
    if (Engine* e = engine())
        e->SetWeekStart(row + 1);
    sendEvent(QStringLiteral("Week Start"), QString::number(row + 1), kPrefsSet);
}

void ksPreferences::popRoundTo_Change()
{
    if (Loading)
        return;
    const int row = m_popRoundTo->currentIndex();
    if (row < 0)
        return;
    const QString text = m_popRoundTo->itemText(row);
    if (Engine* e = engine())
        e->SetEntryRoundTo(static_cast<qint64>(std::trunc(platform::textToNumber(text))));
    sendEvent(QStringLiteral("Round To"), text, kPrefsSet);
}

void ksPreferences::chkCheckForUpdates_Action()
{
    if (Loading)
        return;
    const bool on = m_chkCheckForUpdates->isChecked();
    if (Engine* e = engine())
        e->SetCheckForUpdates(on);
    sendEvent(QStringLiteral("Check For Updates"), on ? QStringLiteral("1") : QStringLiteral("0"), kPrefsButton);
}

void ksPreferences::chkAppAnalyticsEnabled_Action()
{
    if (Loading)
        return;
    const bool on = m_chkAppAnalyticsEnabled->isChecked();
    // Switching off is announced while the switch is still on; switching on
    // after it is stored.
    if (!on)
        sendEvent(QStringLiteral("Allow App Analytics"), QStringLiteral("0"), kPrefsButton);
    if (Engine* e = engine())
        e->SetAppAnalyticsEnabled(on);
    if (on)
        sendEvent(QStringLiteral("Allow App Analytics"), QStringLiteral("1"), kPrefsButton);
}

void ksPreferences::btnCheckNow_Action()
{
    sendEvent(QStringLiteral("Check Now"), QStringLiteral("1"), kPrefsButton);
    if (Engine* e = engine()) {
        e->Log(kApp, QStringLiteral("Button click: ") + m_btnCheckNow->text(), false);
        e->DoMenuItem(109);
    }
}

void ksPreferences::CalculateStorageRequirements()
{
    // A field that holds no whole number, or one below 2, counts as the
    // smallest allowed one rather than dividing by zero.
    const FieldReading read = readField(m_txtInterval->text());
    qint64 interval = read.kind == FieldReading::Number ? read.value : 0;
    if (interval < 2)
        interval = 2;
    const qint64 shots = static_cast<qint64>(std::trunc(86400.0 / static_cast<double>(interval)));
    Engine* e = engine();
    const double days = e ? static_cast<double>(e->GetCleanupDays()) : 0.0;
    const double perDay = days * 0.00073 * static_cast<double>(shots);
    const qint64 low = static_cast<qint64>(std::trunc(perDay / 4.0));
    const qint64 high = static_cast<qint64>(std::trunc(perDay + 1.0));
    m_lblSpaceNeeded->setText(QStringLiteral("Note: ") + m_txtCleanupDays->text()
                              + QStringLiteral(" days of screenshots every ") + m_txtInterval->text()
                              + QStringLiteral(" seconds will take approximately ") + QString::number(low)
                              + QStringLiteral(" to ") + QString::number(high)
                              + QStringLiteral(" GB of storage space on your hard drive, depending on how much you "
                                               "use your Mac per day."));
}

// ---- tab switching and launch at login

void ksPreferences::TabPanel1_Change()
{
    const int page = m_TabPanel1->currentIndex();
    if (page != 1) {
        DisplayTarget(nullptr);
        m_lstTargetSettings->clearSelection();
    }
    if (page != 2) {
        DisplayActivity(nullptr);
        m_lstActivities->clearSelection();
    }
    if (Engine* e = engine(); e && e->GA && page >= 0)
        e->GA->AddPageView(m_TabPanel1->tabText(page));
}

void ksPreferences::chkLaunchAtLogin_Open()
{
    Loading = true;
    LoginItems list;
    for (const LoginItems::Item& item : list.Snapshot()) {
        const QString file = list.Resolve(item);
        if (!file.isEmpty() && LoginItems::IsOwnProgramName(QFileInfo(file).fileName()))
            m_chkLaunchAtLogin->setChecked(true);
    }
    Loading = false;
}

void ksPreferences::chkLaunchAtLogin_Action()
{
    if (Loading)
        return;
    Engine* e = engine();
    auto log = [e](const QString& m) {
        if (e)
            e->Log(kApp, m, false);
    };
    const QString programFile = QCoreApplication::applicationFilePath();
    LoginItems list;
    const bool on = m_chkLaunchAtLogin->isChecked();
    sendEvent(QStringLiteral("Launch At Login"), on ? QStringLiteral("1") : QStringLiteral("0"), kPrefsButton);
    if (on) {
        list.InsertFile(QStringLiteral("Wexmoor Zoruvudiror"), programFile);
        if (list.LastError() == 0) {
            log(QStringLiteral("OK"));
            return;
        }
        log(QStringLiteral("Failed: ") + QString::number(list.LastError()));
        sendEvent(QStringLiteral("Launch At Login Failed"), QStringLiteral("1"), QStringLiteral("Error"));
        platform::prompter().ErrorBox(registrationMessage());
        return;
    }
    const QList<LoginItems::Item> items = list.Snapshot();
    log(QStringLiteral("Searching existing items:"));
    for (const LoginItems::Item& item : items) {
        const QString file = list.Resolve(item);
        if (file.isEmpty()) {
            log(QStringLiteral("nil"));
            continue;
        }
        const QString name = QFileInfo(file).fileName();
        log(name);
        if (LoginItems::IsOwnProgramName(name)) {
            list.Remove(item);
            log(list.LastError() == 0 ? QStringLiteral("Removed")
                                      : QStringLiteral("Failed: ") + QString::number(list.LastError()));
            return;
        }
    }
    sendEvent(QStringLiteral("Launch At Login Failed"), QStringLiteral("2"), QStringLiteral("Error"));
    platform::prompter().ErrorBox(removalMessage());
}

void ksPreferences::lstPublishTargets_old_ValueChange(MarloxPropertyList*, PropertyListChild*, const QString&)
{
}

QString ksPreferences::MaskedValue(const QVariant& value)
{
    return prefs::ValueText(value).isEmpty() ? QString() : QStringLiteral("\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022");
}
