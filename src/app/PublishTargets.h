#pragma once
#include "platform/Dictionary.h"

#include <QString>
#include <exception>
#include <functional>
#include <optional>

namespace PublishTargets {

// What may be logged of an error met while reading the publish-targets JSON:
// the parser's error number and, for a syntax error, the byte where it was
// found. Never the parser's message, which may quote the text and with it a
// credential.
QString JsonErrorForLog(const std::exception& e);

// A bundle setting name as publish targets store it: blanks removed and the
// first character lower-cased, unless the name itself begins with a blank.
QString ConvertSettingName(const QString& name);

// The settings a hook of the bundle serving a publish target reads.
struct LaidOverSettings {
    QString bundleName;            // the target's "tag"
    platform::Dictionary settings; // a new table
};

// Finds the publish target called name (ignoring case) in the publish-targets
// JSON and asks findDeclaredSettings for the settings the bundle that serves
// it declares (by the target's "tag"; nullopt when no such bundle is loaded).
// The result holds every declared setting under the name the bundle gives
// it, with the value the target stores for it (under that name, as the
// preferences window writes it, or under its converted name, as older
// settings files may hold it) or else the bundle's own default; a stored
// value also under the converted name, where that is not a name the bundle
// declares; and "publishTargetName". The declared settings are never changed, so one
// target's values never reach another's run. Every problem is reported to
// the user and gives nullopt. Setting values are never logged.
std::optional<LaidOverSettings> LayOverBundle(
    const QString& targetsJson, const QString& name,
    const std::function<std::optional<platform::Dictionary>(const QString& tag)>& findDeclaredSettings);

} // namespace PublishTargets
