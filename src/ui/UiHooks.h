#pragma once

class Engine;

namespace ui {

// Wires the windows and modules of this library into the engine. The
// application calls it once at start, before Engine::Init:
// - Engine::Log with its show flag set brings up the log window scrolled to
//   its end (hooks.showLogWindow);
// - VIRariva::DebugLog with its show flag set shows the log window and then
//   the message box "DebugLog message:", two line ends and the message;
// - the Prompter seam's input boxes show the InputBox dialog;
// - Pixlane::resourcesFolder becomes "Resources" beside the program file;
// - the scratch picture for text measuring (modVisualBasic::g_TempPic) is made.
void InstallEngineHooks(Engine& engine);

// The application's close: releases the scratch picture. Call it first thing
// when the application closes.
void ReleaseAtClose();

} // namespace ui
