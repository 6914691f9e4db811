#pragma once
#include <QString>

// macOS pieces that other systems do not have.
namespace Carbon {
// The macOS system version as one number; 0 everywhere else.
qint64 SystemVersionAsInt();
} // namespace Carbon

// Listens to the macOS workspace notifications. Nothing registers it on this
// system; the handler is kept for a build that has them.
class WorkspaceNotifications {
public:
    void GotNotification(const QString& name);
};
