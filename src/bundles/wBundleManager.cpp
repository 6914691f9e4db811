#include "bundles/wBundleManager.h"

#include "app/Engine.h"
#include "app/Kestrome.h"
#include "bundles/ksBundleManager.h"
#include "platform/Variant.h"
#include "ui/Anchors.h"
#include "ui/FolderItemHelpers.h"
#include "ui/SpellChecker.h"
#include "ui/WindowFit.h"
#include "ui/WindowSupport.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QVBoxLayout>
#include <QTextEdit>
#include <QTreeWidget>

QPointer<wBundleManager> wBundleManager::s_instance;
std::function<ksBundleManager*()> wBundleManager::ManagerSource;

wBundleManager* wBundleManager::Instance()
{
    if (!s_instance) {
        s_instance = new wBundleManager();
        s_instance->show();
    }
    return s_instance;
}

wBundleManager* wBundleManager::Existing()
{
    return s_instance;
}

ksBundleManager* wBundleManager::manager()
{
    return ManagerSource ? ManagerSource() : nullptr;
}

wBundleManager::wBundleManager()
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("wBundleManager"));
    setWindowTitle(QStringLiteral("Bundle Manager"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint | Qt::CustomizeWindowHint);
    setMinimumSize(500, 280);
    setMaximumSize(32000, 32000);
    HandlerDirty = false;
    Loading = true;
    CreateControls();
    LoadBundlesList();
    Event_Open();
}

void wBundleManager::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (!m_placed) {
        m_placed = true;
        ui::FitToScreen(this);
    }
}

void wBundleManager::CreateControls()
{
    // The menu bar above, the controls on a body below it that keeps the
    // designed size and lays them out by their anchors.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_menuHandlers.Add(QStringLiteral("CloseWindow"), [this] { return ui::SharedCloseWindowAction(this); });
    QMenuBar* bar = BuildMenuBar(ToolWindowMenu(), this, &m_menuHandlers);
    layout->setMenuBar(bar);
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("body"));
    layout->addWidget(body);
    resize(610, 434 + bar->sizeHint().height());

    m_anchors = new ui::Anchors(body);
    m_anchors->resizeContainer(QSize(610, 434));

    m_label1 = new QLabel(QStringLiteral("Bundles"), body);
    m_lstBundles = new QTreeWidget(body);
    m_lstBundles->setColumnCount(1);
    m_lstBundles->setHeaderHidden(true);
    m_lstBundles->setRootIsDecorated(false);
    m_lstBundles->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lstBundles->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_lstBundles->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_label2 = new QLabel(QStringLiteral("Hooks"), body);
    m_cboHooks = new QComboBox(body);
    m_cboHooks->setEditable(true);
    m_cboHooks->setInsertPolicy(QComboBox::NoInsert);
    if (QCompleter* c = m_cboHooks->completer())
        c->setCompletionMode(QCompleter::InlineCompletion);
    m_label3 = new QLabel(QStringLiteral("Handler"), body);
    m_txtHandler = new QTextEdit(body);
    m_txtHandler->setAcceptRichText(true);
    m_txtHandler->setTabChangesFocus(true);
    m_txtHandler->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_txtHandler->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_txtHandler->setStyleSheet(QStringLiteral("QTextEdit { background: white; }"));
    m_txtHandler->installEventFilter(this);
    new ui::SpellChecker(m_txtHandler);

    m_anchors->place(m_label1, QRect(7, 8, 100, 20), ui::LockTop | ui::LockLeft);
    m_anchors->place(m_lstBundles, QRect(7, 32, 148, 396), ui::LockTop | ui::LockLeft | ui::LockBottom);
    m_anchors->place(m_label2, QRect(167, 7, 230, 20), ui::LockTop | ui::LockLeft);
    m_anchors->place(m_cboHooks, QRect(167, 31, 434, 20), ui::LockTop | ui::LockLeft | ui::LockRight);
    m_anchors->place(m_label3, QRect(167, 63, 230, 20), ui::LockTop | ui::LockLeft);
    m_anchors->place(m_txtHandler, QRect(167, 95, 434, 332), ui::LockAll);

    setTabOrder(m_lstBundles, m_cboHooks);
    setTabOrder(m_cboHooks, m_txtHandler);

    connect(m_lstBundles, &QTreeWidget::itemSelectionChanged, this, [this] { lstBundles_Change(); });
    connect(m_cboHooks, qOverload<int>(&QComboBox::activated), this, [this] { cboHooks_Change(); });
    connect(m_cboHooks, &QComboBox::editTextChanged, this, [this] { cboHooks_TextChanged(); });
    connect(m_txtHandler, &QTextEdit::textChanged, this, [this] { txtHandler_TextChange(); });
    ui::AddCloseKeys(this);
}

void wBundleManager::Event_Open()
{
    Loading = true;
    if (Kestrome* app = App(); app && app->Engine) {
        if (app->Engine->GA)
            app->Engine->GA->AddPageView(QStringLiteral("Bundle Manager"));
        app->Engine->MakeForeground(true, QStringLiteral("wBundleManager"));
    }
    Loading = false;
}

void wBundleManager::closeEvent(QCloseEvent* e)
{
    if (Kestrome* app = App(); app && app->Engine)
        app->Engine->MakeForeground(false, QStringLiteral("wBundleManager"));
    QWidget::closeEvent(e);
}

void wBundleManager::LoadBundlesList()
{
    Loading = true;
    if (ksBundleManager* m = manager()) {
        for (const ksBundlePtr& b : m->Bundles)
            m_lstBundles->addTopLevelItem(new QTreeWidgetItem(QStringList{b->Name}));
    }
    Loading = false;
}

void wBundleManager::lstBundles_Change()
{
    if (Loading)
        return;
    const QList<QTreeWidgetItem*> selected = m_lstBundles->selectedItems();
    LoadBundle(selected.isEmpty() ? QString() : selected.first()->text(0));
}

void wBundleManager::LoadBundle(const QString& name)
{
    Loading = true;
    SelectedBundle.reset();
    m_txtHandler->clear();
    m_cboHooks->clear();
    m_cboHooks->setEditText(QString());
    if (ksBundleManager* m = manager()) {
        for (const ksBundlePtr& b : m->Bundles) {
            if (b->Name.compare(name, Qt::CaseInsensitive) == 0) {
                SelectedBundle = b;
                break;
            }
        }
    }
    if (SelectedBundle) {
        const platform::Dictionary& hooks = SelectedBundle->Hooks;
        for (qint64 i = 0; i < hooks.Count(); ++i)
            m_cboHooks->addItem(platform::variantToText(hooks.Key(i)), hooks.ValueAt(i));
        // No hook is chosen until the user chooses one.
        m_cboHooks->setCurrentIndex(-1);
        m_cboHooks->setEditText(QString());
    }
    Loading = false;
}

void wBundleManager::cboHooks_Change()
{
    if (Loading || m_cboHooks->currentIndex() < 0)
        return;
    LoadHook(platform::variantToText(m_cboHooks->itemData(m_cboHooks->currentIndex())));
}

void wBundleManager::cboHooks_TextChanged()
{
    if (Loading || !SelectedBundle)
        return;
    const QString text = m_cboHooks->currentText();
    const platform::Dictionary& hooks = SelectedBundle->Hooks;
    for (qint64 i = 0; i < hooks.Count(); ++i) {
        if (platform::variantToText(hooks.Key(i)).compare(text, Qt::CaseInsensitive) == 0) {
            LoadHook(platform::variantToText(hooks.ValueAt(i)));
            return;
        }
    }
}

void wBundleManager::LoadHook(const QString& path)
{
    if (!SelectedBundle)
        return;
    // The path is taken inside the bundle folder only; one that leads out of
    // it or through a missing folder shows as an empty script.
    const QString file = ksBundle::FileInside(SelectedBundle->BundleItem, path);
    const QString text = file.isEmpty() ? QString() : FolderItemHelpers::Text(file);
    Loading = true;
    m_txtHandler->setPlainText(text);
    HandlerDirty = false;
    Loading = false;
}

void wBundleManager::txtHandler_TextChange()
{
    if (!Loading)
        HandlerDirty = true;
}

bool wBundleManager::txtHandler_KeyDown()
{
    if (!Loading)
        HandlerDirty = true;
    return false;
}

bool wBundleManager::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_txtHandler && event->type() == QEvent::KeyPress)
        return txtHandler_KeyDown();
    return QWidget::eventFilter(watched, event);
}
