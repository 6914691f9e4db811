#include "report/data/SchemaNotice.h"

#include "platform/DebugLog.h"
#include "platform/Prompter.h"

#include <QCoreApplication>
#include <QThread>

namespace OXB_DatabaseKit {

bool OnMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void SchemaNotice(const QString& message, const QString& explanation, const QString& logLine)
{
    if (!OnMainThread()) {
        platform::DebugLog(logLine);
        return;
    }
    platform::MessageDialogSpec spec;
    spec.icon = platform::MessageDialogSpec::Icon::Caution;
    spec.message = message;
    spec.explanation = explanation;
    platform::prompter().MessageDialog(spec);
}

void SchemaNotice(const QString& text)
{
    if (!OnMainThread()) {
        platform::DebugLog(text);
        return;
    }
    platform::prompter().ErrorBox(text, platform::MessageDialogSpec::Icon::Caution);
}

} // namespace OXB_DatabaseKit
