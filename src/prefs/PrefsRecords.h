#pragma once
#include "platform/Dictionary.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

// The records of the preferences window and the JSON texts under which the
// engine keeps them ("activities" and "publishTargets").
namespace prefs {

// One activity. A new record publishes and has no mappings.
struct Activity {
    QString Activity;               // the activity's name
    qint64 ID = 0;
    platform::Dictionary Mappings;  // "<destination>:<bundle>" -> job
    bool Publish = true;
};
using ActivityPtr = std::shared_ptr<Activity>;

// One publish destination.
struct PublishTarget {
    QString Name;
    QString BundleName;             // "tag" in the stored text
    platform::Dictionary Settings;
};
using PublishTargetPtr = std::shared_ptr<PublishTarget>;

// The key of an activity's mapping for one destination.
QString MappingKey(const QString& targetName, const QString& bundleName);

// Receives one line for each stored record that cannot be read.
using SkipLog = std::function<void(const QString& message)>;

// Parse the stored texts. nullopt when the text is not JSON, or its top level
// is neither an array nor an object; an empty or blank text is an empty list.
// A record without "id" or "name" (destinations: "name" or "tag"), or one that
// is not an object, is skipped and reported through log; an activity without
// "publish" publishes.
std::optional<QList<ActivityPtr>> ParseActivities(const QString& json, const SkipLog& log);
std::optional<QList<PublishTargetPtr>> ParsePublishTargets(const QString& json, const SkipLog& log);

// The compact one-line texts; "{}" for an empty list. Mapping values are
// written with their own type; a destination setting whose text reads "true"
// or "false" in any case becomes a JSON Boolean.
QString ActivityJson(const QList<ActivityPtr>& activities);
QString PublishTargetJson(const QList<PublishTargetPtr>& targets);
// The compact JSON object of one activity's mappings.
QString MappingsJson(const platform::Dictionary& mappings);

// A stored JSON value that has no plain counterpart (an object or an array),
// kept as its compact text so that it is written back unchanged.
struct StoredJson {
    QString text;
};

// The text form of a stored value, as the settings list shows it.
QString ValueText(const QVariant& value);

// Whether a destination setting holds a secret: its name contains password,
// secret, token or key (any case). Such values are shown masked, edited with
// password echo and never logged.
bool IsSecretSetting(const QString& key);

} // namespace prefs

Q_DECLARE_METATYPE(prefs::StoredJson)
