#pragma once
#include "bundles/ksBundle.h"
#include "ui/WindowSupport.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QTextEdit;
class QTreeWidget;
class ksBundleManager;
namespace ui { class Anchors; }

// The bundles manager window: the loaded bundles, their hooks, and each
// hook's script file. It runs nothing and writes nothing back. One instance.
class wBundleManager : public QWidget {
    Q_OBJECT
public:
    // The accessor: the open window, or a new one (built, opened, shown).
    static wBundleManager* Instance();
    static wBundleManager* Existing();
    // Where the window finds the bundle manager (the engine's); set once by
    // the program.
    static std::function<ksBundleManager*()> ManagerSource;

    bool HandlerDirty = false;
    bool Loading = true;
    ksBundlePtr SelectedBundle;

    QTreeWidget* lstBundles() const { return m_lstBundles; }
    QComboBox* cboHooks() const { return m_cboHooks; }
    QLabel* Label1() const { return m_label1; }
    QLabel* Label2() const { return m_label2; }
    QLabel* Label3() const { return m_label3; }
    QTextEdit* txtHandler() const { return m_txtHandler; }

    void LoadBundlesList();
    void LoadBundle(const QString& name);
    void LoadHook(const QString& path);
    const ui::MenuHandlers& menuHandlers() const { return m_menuHandlers; }

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* e) override;

private:
    wBundleManager();
    void CreateControls();
    void lstBundles_Change();
    void cboHooks_Change();
    void cboHooks_TextChanged();
    void txtHandler_TextChange();
    bool txtHandler_KeyDown();
    void Event_Open();
    static ksBundleManager* manager();

    QTreeWidget* m_lstBundles = nullptr;
    QComboBox* m_cboHooks = nullptr;
    QLabel* m_label1 = nullptr;
    QLabel* m_label2 = nullptr;
    QLabel* m_label3 = nullptr;
    QTextEdit* m_txtHandler = nullptr;
    ui::Anchors* m_anchors = nullptr;
    ui::MenuHandlers m_menuHandlers;
    bool m_placed = false;

    static QPointer<wBundleManager> s_instance;
};
