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

// Finds the publish target called name (ignoring case) in the publish-targets
// JSON, asks findBundleSettings for the settings of the bundle that serves it
// (by the target's "tag"; nullopt when no such bundle is loaded) and lays the
// target's values over those settings, which are changed in place; adds
// "publishTargetName". Returns the bundle's name on success. Every problem is
// reported to the user and gives nullopt. Setting values are never logged.
std::optional<QString> LayOverBundle(const QString& targetsJson, const QString& name,
                                     const std::function<std::optional<platform::Dictionary>(const QString& tag)>& findBundleSettings);

} // namespace PublishTargets
