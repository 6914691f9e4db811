#pragma once
#include "app/MenuBars.h"

#include <QHash>
#include <QString>
#include <functional>

class QMenuBar;
class QObject;
class QWidget;

namespace ui {

// A window's type name: its own class name without namespace ("ksLog"). It is
// the key of the window's open mark in the engine.
QString WindowTypeName(const QObject* window);

// The Open-event step of a single-instance window: marks it open in the engine
// (Engine::MakeForeground with true and the window's type name).
void MarkWindowOpen(const QWidget* window);

// The shared Close handler: clears the window's open mark, and nothing else.
void SharedWindowClose(const QWidget* window);

// The shared close-menu handler: closes the window as its close box does and
// reports the command as handled.
bool SharedCloseWindowAction(QWidget* window);

// A window's menu handlers by item name are the application's MenuHandlers
// (app/MenuBars.h); tool windows build their bar with
// BuildMenuBar(ToolWindowMenu(), window, &handlers).
using MenuHandlers = ::MenuHandlers;

// Runs f on the main thread: at once when called there, otherwise queued
// (without waiting).
void postToMainThread(std::function<void()> f);

} // namespace ui
