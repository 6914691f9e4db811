#include "ui/UiHooks.h"

#include "app/Engine.h"
#include "app/VIRariva.h"
#include "platform/Prompter.h"
#include "ui/InputBox.h"
#include "ui/Pixlane.h"
#include "ui/VIRarivaHelpers.h"
#include "ui/ksLog.h"
#include "ui/modVisualBasic.h"

#include <QCoreApplication>
#include <QDir>

namespace ui {

void InstallEngineHooks(Engine& engine)
{
    engine.hooks.showLogWindow = [] { ShowLogWindowScrolled(); };
    VIRariva::setShowHook([](const QString& message) {
        ShowLogWindowScrolled();
        platform::prompter().MessageBox(VIRariva::DebugLogBoxText(message));
    });
    platform::setInputBoxHandler([](const platform::InputBoxRequest& r) { return RunInputBox(r); });
    Pixlane::resourcesFolder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Resources"));
    modVisualBasic::CreateScratchPicture();
}

void ReleaseAtClose()
{
    modVisualBasic::g_TempPic.reset();
}

} // namespace ui
