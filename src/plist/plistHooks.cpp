#include "plist/plistHooks.h"
#include "platform/DebugLog.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex& hookMutex()
{
    static QMutex m;
    return m;
}

plistLogHook& logHook()
{
    static plistLogHook h;
    return h;
}

plistClipboard& clipboard()
{
    static plistClipboard c;
    return c;
}

QString& localClipboardText()
{
    static QString t;
    return t;
}

} // namespace

void plistLog(const QString& line)
{
    plistLogHook hook;
    {
        QMutexLocker lock(&hookMutex());
        hook = logHook();
    }
    if (hook)
        hook(line);
    else
        platform::DebugLog(line);
}

plistLogHook setPlistLogHook(plistLogHook hook)
{
    QMutexLocker lock(&hookMutex());
    plistLogHook previous = std::move(logHook());
    logHook() = std::move(hook);
    return previous;
}

QString plistClipboardText()
{
    std::function<QString()> get;
    {
        QMutexLocker lock(&hookMutex());
        get = clipboard().text;
        if (!get)
            return localClipboardText();
    }
    return get();
}

void setPlistClipboardText(const QString& text)
{
    std::function<void(const QString&)> set;
    {
        QMutexLocker lock(&hookMutex());
        set = clipboard().setText;
        if (!set) {
            localClipboardText() = text;
            return;
        }
    }
    set(text);
}

plistClipboard setPlistClipboard(plistClipboard c)
{
    QMutexLocker lock(&hookMutex());
    plistClipboard previous = std::move(clipboard());
    if (c.text && c.setText)
        clipboard() = std::move(c);
    else
        clipboard() = plistClipboard();
    return previous;
}
