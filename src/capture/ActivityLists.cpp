#include "capture/ActivityLists.h"
#include "app/Engine.h"
#include "app/Kestrome.h"
#include "platform/Exceptions.h"

#include <QComboBox>
#include <nlohmann/json.hpp>

namespace modScreenshots {

bool RefreshingJobs = false;

namespace {

const QString kManageActivities = QStringLiteral("Manage Activities...");

QList<QPointer<QComboBox>>& registry()
{
    static QList<QPointer<QComboBox>> lists;
    return lists;
}

struct Watcher {
    QPointer<QObject> context;
    std::function<void()> changed;
};
QList<Watcher>& watchers()
{
    static QList<Watcher> list;
    return list;
}

struct Row {
    QString name;
    QVariant id;
};

QString jsonToText(const nlohmann::ordered_json& v)
{
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>());
    if (v.is_null())
        return QString();
    if (v.is_number_integer())
        return QString::number(v.get<qint64>());
    return QString::fromStdString(v.dump());
}

QVariant jsonToId(const nlohmann::ordered_json& v)
{
    if (v.is_number_integer())
        return QVariant(v.get<qint64>());
    if (v.is_number())
        return QVariant(v.get<double>());
    if (v.is_string())
        return QVariant(QString::fromStdString(v.get<std::string>()));
    if (v.is_boolean())
        return QVariant(qint64(v.get<bool>() ? 1 : 0));
    return QVariant();
}

// The rows of the activities setting; throws before anything is changed.
QList<Row> activityRows()
{
    Kestrome* app = App();
    if (!app || !app->Engine)
        throw platform::NilObjectException(QStringLiteral("The application engine does not exist."));
    const QString text = app->Engine->GetActivities();
    // No activities stored yet (a fresh install, or a settings file that was
    // lost): no activities, not a damaged list.
    if (text.trimmed().isEmpty())
        return {};
    nlohmann::ordered_json json;
    try {
        json = nlohmann::ordered_json::parse(text.toStdString());
    } catch (const nlohmann::json::exception& e) {
        throw platform::UnsupportedFormatException(QStringLiteral("The activities are not valid JSON: ") + QString::fromUtf8(e.what()));
    }
    if (!json.is_array())
        throw platform::UnsupportedFormatException(QStringLiteral("The activities are not a JSON array."));
    QList<Row> rows;
    for (const auto& element : json) {
        if (!element.is_object() || !element.contains("name") || !element.contains("id"))
            throw platform::UnsupportedFormatException(QStringLiteral("An activity has no name or no id."));
        rows << Row{jsonToText(element.at("name")), jsonToId(element.at("id"))};
    }
    return rows;
}

} // namespace

void ListJobs(QComboBox* menu)
{
    if (!menu)
        throw platform::NilObjectException(QStringLiteral("No pop-up menu given."));
    struct Flag {
        Flag() { RefreshingJobs = true; }
        ~Flag() { RefreshingJobs = false; }
    } flag;

    const QList<Row> rows = activityRows();

    auto& lists = registry();
    lists.removeIf([](const QPointer<QComboBox>& p) { return p.isNull(); });
    bool known = false;
    for (const auto& p : lists)
        if (p.data() == menu)
            known = true;
    if (!known)
        lists.append(menu);

    // What is selected now, so the same activity can be selected again.
    const int oldIndex = menu->currentIndex();
    const QVariant oldId = oldIndex >= 0 ? menu->itemData(oldIndex) : QVariant();
    const bool manageSelected = oldIndex >= 0 && !oldId.isValid();

    menu->clear();
    for (const Row& r : rows)
        menu->addItem(r.name, r.id);
    menu->addItem(kManageActivities);

    int select = -1;
    if (manageSelected) {
        select = menu->count() - 1;
    } else if (oldId.isValid()) {
        bool ok = false;
        const qint64 id = oldId.toLongLong(&ok);
        for (int i = 0; ok && i < menu->count() - 1; ++i) {
            const QVariant rowId = menu->itemData(i);
            if (rowId.isValid() && rowId.toLongLong() == id) {
                select = i;
                break;
            }
        }
    }
    menu->setCurrentIndex(select);
}

void JobListClosed(QComboBox* menu)
{
    auto& lists = registry();
    for (qsizetype i = 0; i < lists.size(); ++i) {
        if (lists[i].data() == menu) {
            lists.removeAt(i);
            return;
        }
    }
}

void WatchActivities(QObject* context, std::function<void()> changed)
{
    if (context && changed)
        watchers().append(Watcher{context, std::move(changed)});
}

void RefreshAllJobLists()
{
    // Copies: a watcher or pop-up that goes away meanwhile is skipped.
    watchers().removeIf([](const Watcher& w) { return !w.context; });
    const QList<Watcher> toTell = watchers();
    for (const Watcher& w : toTell)
        if (w.context)
            w.changed();
    // A pop-up whose window went away without closing is skipped.
    const QList<QPointer<QComboBox>> lists = registry();
    for (const auto& p : lists)
        if (p)
            ListJobs(p.data());
}

QList<QComboBox*> JobLists()
{
    QList<QComboBox*> out;
    for (const auto& p : registry())
        if (p)
            out << p.data();
    return out;
}

} // namespace modScreenshots
