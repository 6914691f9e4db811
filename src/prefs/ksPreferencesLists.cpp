// The activities and publish destinations of the preferences window: their
// rows, stored texts, detail panes, adding and removing.
#include "prefs/ksPreferences.h"

#include "app/Engine.h"
#include "app/Kestrome.h"
#include "platform/Prompter.h"
#include "prefs/ActivityRows.h"
#include "prefs/PrefsBundles.h"
#include "prefs/ksPublishTranslation.h"
#include "ui/InputBox.h"
#include "ui/VIRarivaHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>
#include <algorithm>

namespace {

const QString kApp = QStringLiteral("APP");

Engine* engine()
{
    Kestrome* app = App();
    return app ? app->Engine.get() : nullptr;
}

// A list row that carries its record.
template <typename Record>
class RecordItem : public QTreeWidgetItem {
public:
    RecordItem(const QString& text, std::shared_ptr<Record> r)
        : QTreeWidgetItem(QStringList{text})
        , record(std::move(r))
    {
    }
    std::shared_ptr<Record> record;
};
using ActivityItem = RecordItem<prefs::Activity>;
using TargetItem = RecordItem<prefs::PublishTarget>;

template <typename Record>
std::shared_ptr<Record> recordOf(const QTreeWidgetItem* item)
{
    if (const auto* r = dynamic_cast<const RecordItem<Record>*>(item))
        return r->record;
    return nullptr;
}

QTreeWidgetItem* selectedItem(const QTreeWidget* list)
{
    const QList<QTreeWidgetItem*> items = list->selectedItems();
    return items.isEmpty() ? nullptr : items.first();
}

bool nameListed(const QTreeWidget* list, const QString& name)
{
    bool found = false;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (list->topLevelItem(i)->text(0).compare(name, Qt::CaseInsensitive) == 0)
            found = true;
    }
    return found;
}

// The name-used box; true when the user asks to enter another name.
bool askForAnotherName()
{
    platform::MessageDialogSpec spec;
    spec.icon = platform::MessageDialogSpec::Icon::Caution;
    spec.message = QStringLiteral("That name has already been used, please enter a unique name.");
    spec.actionCaption = QStringLiteral("Enter New Name");
    spec.cancelVisible = true;
    return platform::prompter().MessageDialog(spec) == platform::DialogButton::Action;
}

QString settingLabel(const QString& key)
{
    QString label = VIRariva::AddSpaces(key);
    if (!label.isEmpty())
        label[0] = label[0].toUpper();
    return label;
}

void logSkipped(const QString& message)
{
    if (Engine* e = engine())
        e->Log(kApp, message, false);
}

// Clears the flag when the scope ends, also when a step throws.
struct FlagScope {
    explicit FlagScope(bool& f) : flag(f) { flag = true; }
    ~FlagScope() { flag = false; }
    bool& flag;
};

} // namespace

QList<prefs::ActivityPtr> ksPreferences::activities() const
{
    QList<prefs::ActivityPtr> out;
    for (int i = 0; i < m_lstActivities->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_lstActivities->topLevelItem(i);
        if (auto a = recordOf<prefs::Activity>(item))
            out << a;
    }
    return out;
}

QList<prefs::PublishTargetPtr> ksPreferences::publishTargets() const
{
    QList<prefs::PublishTargetPtr> out;
    for (int i = 0; i < m_lstPublishTargets->topLevelItemCount(); ++i) {
        if (auto t = recordOf<prefs::PublishTarget>(m_lstPublishTargets->topLevelItem(i)))
            out << t;
    }
    return out;
}

prefs::ActivityPtr ksPreferences::selectedActivity() const
{
    return recordOf<prefs::Activity>(selectedItem(m_lstActivities));
}

prefs::PublishTargetPtr ksPreferences::selectedPublishTarget() const
{
    return recordOf<prefs::PublishTarget>(selectedItem(m_lstPublishTargets));
}

void ksPreferences::selectRow(QTreeWidget* list, int row)
{
    if (row < 0 || row >= list->topLevelItemCount()) {
        list->clearSelection();
        return;
    }
    QTreeWidgetItem* item = list->topLevelItem(row);
    list->setCurrentItem(item);
    item->setSelected(true);
}

// ---- stored texts

void ksPreferences::ActivitiesFromJson(const QString& json)
{
    const auto parsed = prefs::ParseActivities(json, logSkipped);
    if (!parsed)
        return;
    FlagScope loading(Loading);
    for (const prefs::ActivityPtr& a : *parsed)
        m_lstActivities->addTopLevelItem(new ActivityItem(a->Activity, a));
    m_lstActivities->sortItems(0, Qt::AscendingOrder);
}

void ksPreferences::PublishTargetsFromJson(const QString& json)
{
    const auto parsed = prefs::ParsePublishTargets(json, logSkipped);
    if (!parsed)
        return;
    FlagScope loading(Loading);
    for (const prefs::PublishTargetPtr& t : *parsed)
        m_lstPublishTargets->addTopLevelItem(new TargetItem(t->Name, t));
    m_lstPublishTargets->sortItems(0, Qt::AscendingOrder);
}

QString ksPreferences::ActivitiesToJson()
{
    QList<prefs::ActivityPtr> rows;
    for (int i = 0; i < m_lstActivities->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_lstActivities->topLevelItem(i);
        prefs::ActivityPtr a = recordOf<prefs::Activity>(item);
        if (!a)
            continue;
        // The name written is the row's text.
        auto copy = std::make_shared<prefs::Activity>(*a);
        copy->Activity = item->text(0);
        rows << copy;
    }

    // Every listed activity's row of the time database is written again, all
    // in one transaction so that a long list does not wait for a commit per
    // activity.
    if (Engine* e = engine())
        prefs::WriteActivityRows(*e, rows);
    return prefs::ActivityJson(rows);
}

QString ksPreferences::PublishTargetsToJson()
{
    QList<prefs::PublishTargetPtr> rows;
    for (int i = 0; i < m_lstPublishTargets->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_lstPublishTargets->topLevelItem(i);
        prefs::PublishTargetPtr t = recordOf<prefs::PublishTarget>(item);
        if (!t)
            continue;
        auto copy = std::make_shared<prefs::PublishTarget>();
        copy->Name = item->text(0);
        copy->BundleName = t->BundleName;
        copy->Settings = t->Settings;
        rows << copy;
    }
    return prefs::PublishTargetJson(rows);
}

void ksPreferences::SaveActivities()
{
    const QString json = ActivitiesToJson();
    if (Engine* e = engine())
        e->SetActivities(json);
}

void ksPreferences::SavePublishTargets()
{
    const QString json = PublishTargetsToJson();
    if (Engine* e = engine())
        e->SetPublishTargets(json);
}

// ---- the activity details pane

void ksPreferences::closeTranslationRows()
{
    for (ksPublishTranslation* row : std::as_const(PublishTranslations)) {
        row->UpdatingEntry = true;
        row->tJobListTimer()->stop();
        row->hide();
        row->deleteLater();
    }
    PublishTranslations.clear();
}

void ksPreferences::DisplayActivity(const prefs::ActivityPtr& activity)
{
    if (Loading)
        return;
    FlagScope loading(Loading);
    closeTranslationRows();
    if (!activity) {
        setControlVisible(m_chkActPublish, false);
        setControlVisible(m_lblPublishTranslations, false);
        return;
    }
    m_chkActPublish->setChecked(activity->Publish);
    setControlVisible(m_chkActPublish, true);
    setControlVisible(m_lblPublishTranslations, true);

    const int left = m_lblPublishTranslations->x();
    int y = m_lblPublishTranslations->y() + m_lblPublishTranslations->height();
    for (const prefs::PublishTargetPtr& target : publishTargets()) {
        auto* row = new ksPublishTranslation(m_body);
        row->Loading = true;
        row->Activity = activity;
        row->PublishTargetName = target->Name;
        row->PublishTargetBundle = target->BundleName;
        row->lblLabel()->setText(target->Name + QLatin1Char(':'));
        row->setGeometry(left, y, m_body->width() - left - 50, 25);
        y += 30;
        const QString key = prefs::MappingKey(target->Name, target->BundleName);
        row->Value = activity->Mappings.HasKey(key) ? QVariant(prefs::ValueText(activity->Mappings.Value(key)))
                                                     : QVariant(QString());
        // A destination whose bundle is not loaded keeps a text field.
        row->showJobList(prefs::BundleHasHook(target->BundleName, QString::fromLatin1(prefs::kHookListJobs)));
        row->saveActivities = [this] { SaveActivities(); };
        row->show();
        row->raise();
        PublishTranslations << row;
        row->Load();
        row->Loading = false;
    }
}

// ---- the destination settings pane

void ksPreferences::DisplayTarget(const prefs::PublishTargetPtr& target)
{
    if (Loading)
        return;
    FlagScope loading(Loading);
    m_lstTargetSettings->clear();
    if (!target) {
        setControlVisible(m_lstTargetSettings, false);
        return;
    }
    setControlVisible(m_lstTargetSettings, true);
    const QVector<QVariant> keys = target->Settings.Keys();
    const QVector<QVariant> values = target->Settings.Values();
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QString key = prefs::ValueText(keys[i]);
        if (key.compare(QLatin1String("publishTargetName"), Qt::CaseInsensitive) == 0)
            continue;
        auto* item = new QTreeWidgetItem(QStringList{settingLabel(key)});
        item->setData(0, Qt::UserRole, key);
        item->setText(1, prefs::IsSecretSetting(key) ? MaskedValue(values[i]) : prefs::ValueText(values[i]));
        m_lstTargetSettings->addTopLevelItem(item);
    }
}

void ksPreferences::lstTargetSettings_DoubleClick()
{
    QTreeWidgetItem* row = selectedItem(m_lstTargetSettings);
    const prefs::PublishTargetPtr target = selectedPublishTarget();
    if (!row || !target)
        return;
    const QString key = row->data(0, Qt::UserRole).toString();
    const bool secret = prefs::IsSecretSetting(key);
    const QString answer = secret ? askSecret(QStringLiteral("Enter a new value:"))
                                  : InputBox::ShowDialog5(QStringLiteral("Enter a new value:"), QString(), row->text(1),
                                                          this, QStringLiteral("Change"));
    if (answer.isEmpty())
        return;
    row->setText(1, secret ? MaskedValue(answer) : answer);
    target->Settings.setValue(key, answer);
    SavePublishTargets();
}

// ---- selecting, removing, publishing

void ksPreferences::lstActivities_Change()
{
    DisplayActivity(selectedActivity());
}

void ksPreferences::lstPublishTargets_Change()
{
    DisplayTarget(selectedPublishTarget());
}

void ksPreferences::chkActPublish_Action()
{
    if (Loading)
        return;
    const prefs::ActivityPtr a = selectedActivity();
    if (!a)
        return;
    a->Publish = m_chkActPublish->isChecked();
    SaveActivities();
}

bool ksPreferences::removeSelectedRow(QTreeWidget* list, const QString& question)
{
    QTreeWidgetItem* item = selectedItem(list);
    if (!item)
        return false;
    platform::MessageDialogSpec spec;
    spec.icon = platform::MessageDialogSpec::Icon::Question;
    spec.message = question + QLatin1Char('"') + item->text(0) + QStringLiteral("\"?");
    spec.actionCaption = QStringLiteral("Yes");
    spec.cancelCaption = QStringLiteral("No");
    spec.cancelVisible = true;
    spec.parent = this;
    if (platform::prompter().MessageDialog(spec) != platform::DialogButton::Action)
        return false;

    const int index = list->indexOfTopLevelItem(item);
    {
        // Qt would move the selection on its own while the row goes; the
        // row above (or the first) is chosen below instead.
        const QSignalBlocker block(list);
        delete list->takeTopLevelItem(index);
        list->clearSelection();
        list->setCurrentItem(nullptr);
    }
    const int target = index - 1 >= 0 ? index - 1 : (list->topLevelItemCount() > 0 ? 0 : -1);
    if (target >= 0)
        selectRow(list, target);
    else if (list == m_lstActivities)
        lstActivities_Change();
    else
        lstPublishTargets_Change();
    return true;
}

void ksPreferences::btnRemoveActivity_Action()
{
    sendEvent(QStringLiteral("Remove Activity"), selectedItem(m_lstActivities) ? QStringLiteral("1") : QStringLiteral("0"),
              QStringLiteral("Preferences-Button"));
    if (!removeSelectedRow(m_lstActivities, QStringLiteral("Are you sure you want to remove the activity ")))
        return;
    const QString json = ActivitiesToJson();
    if (Engine* e = engine())
        e->SetActivities(json);
}

void ksPreferences::btnRemovePublishTarget_Action()
{
    sendEvent(QStringLiteral("Remove Publish Target"),
              selectedItem(m_lstPublishTargets) ? QStringLiteral("1") : QStringLiteral("0"),
              QStringLiteral("Preferences-Button"));
    if (!removeSelectedRow(m_lstPublishTargets,
                           QStringLiteral("Are you sure you want to remove the Publish Destination ")))
        return;
    const QString json = PublishTargetsToJson();
    if (Engine* e = engine())
        e->SetPublishTargets(json);
}

bool ksPreferences::btnActivityActions_ConstructContextualMenu(QMenu* base, int, int)
{
    if (base)
        base->addAction(QStringLiteral("Rename Activity..."));
    return false;
}

// ---- adding

void ksPreferences::btnAddActivity_Action()
{
    sendEvent(QStringLiteral("Add Activity"), QStringLiteral("1"), QStringLiteral("Preferences-Button"));
    DoAddActivity(QString());
}

void ksPreferences::btnAddPublishTarget_Action()
{
    sendEvent(QStringLiteral("Add Publish Target"), QStringLiteral("1"), QStringLiteral("Preferences-Button"));
    DoAddPublishTarget(QString());
}

void ksPreferences::cbAddTargetType_Open()
{
    for (const QString& name : prefs::BundlesForHook(QString::fromLatin1(prefs::kHookPublish)))
        m_cbAddTargetType->addItem(name);
}

void ksPreferences::DoAddActivity(const QString&)
{
    int duplicates = 0;
    bool askAgain = true;
    QString name;
    while (askAgain) {
        askAgain = false;
        if (duplicates > 0 && !askForAnotherName())
            return;
        name = InputBox::ShowDialog5(QStringLiteral("Enter a name for the new activity."), QStringLiteral("Add Activity"),
                                     QString(), this, QStringLiteral("Create"));
        if (name.isEmpty())
            return;
        if (nameListed(m_lstActivities, name)) {
            ++duplicates;
            askAgain = true;
        }
    }
    Engine* e = engine();
    if (!e)
        return;
    auto a = std::make_shared<prefs::Activity>();
    a->Activity = name;
    // Never an id that a listed activity or a booked entry already has.
    qint64 listed = 0;
    for (int i = 0; i < m_lstActivities->topLevelItemCount(); ++i)
        if (const auto listedActivity = recordOf<prefs::Activity>(m_lstActivities->topLevelItem(i)))
            listed = std::max(listed, listedActivity->ID);
    a->ID = e->TakeNewActivityId(listed);
    m_lstActivities->addTopLevelItem(new ActivityItem(name, a));
    selectRow(m_lstActivities, m_lstActivities->topLevelItemCount() - 1);
    sendEvent(QStringLiteral("Added Activity"), QStringLiteral("1"), QStringLiteral("Preferences-Set"));
    m_lstActivities->sortItems(0, Qt::AscendingOrder);
    e->SetActivities(ActivitiesToJson());
}

void ksPreferences::DoAddPublishTarget(const QString& defaultName)
{
    QVariantList types;
    for (const QString& name : prefs::BundlesForHook(QString::fromLatin1(prefs::kHookPublish)))
        types << name;

    int duplicates = 0;
    bool askAgain = true;
    QString fieldDefault = defaultName;
    QString type;
    QString name;
    while (askAgain) {
        askAgain = false;
        if (duplicates > 0 && !askForAnotherName())
            return;
        const QString answer = InputBox::ShowDialog8(
            QStringLiteral("Select the type and enter a name for the new publish destination."),
            QStringLiteral("Add Publish Destination"), fieldDefault, this, QStringLiteral("Create"), types,
            QStringLiteral("Destination Type:"), QStringLiteral("Destination Name:"));
        if (answer.isEmpty())
            return;
        const QStringList parts = answer.split(QLatin1Char('|'));
        type = parts.value(0);
        name = parts.value(1);
        if (type.isEmpty() || name.isEmpty()) {
            platform::prompter().ErrorBox(QStringLiteral("Both a Destination Type and Destination Name are required."), platform::MessageDialogSpec::Icon::Caution);
            return;
        }
        if (nameListed(m_lstPublishTargets, name)) {
            ++duplicates;
            askAgain = true;
            fieldDefault = type;
        }
    }
    const std::optional<platform::Dictionary> bundleSettings = prefs::BundleSettings(type);
    if (!bundleSettings) {
        if (Engine* e = engine())
            e->Log(kApp, QStringLiteral("Could not find the bundle named '") + type + QStringLiteral("'."), true);
        return;
    }
    auto t = std::make_shared<prefs::PublishTarget>();
    t->Name = name;
    t->BundleName = type;
    if (!bundleSettings->isNil()) {
        const QVector<QVariant> keys = bundleSettings->Keys();
        const QVector<QVariant> values = bundleSettings->Values();
        for (qsizetype i = 0; i < keys.size(); ++i)
            t->Settings.setValue(prefs::ValueText(keys[i]), values[i]);
    }
    m_lstPublishTargets->addTopLevelItem(new TargetItem(name, t));
    selectRow(m_lstPublishTargets, m_lstPublishTargets->topLevelItemCount() - 1);
    m_lstPublishTargets->sortItems(0, Qt::AscendingOrder);
    if (Engine* e = engine())
        e->SetPublishTargets(PublishTargetsToJson());
}
