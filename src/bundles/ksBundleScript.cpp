#include "bundles/ksBundleScript.h"

#include "bundles/XojoScriptMessages.h"
#include "bundles/ksBundle.h"
#include "ui/InputBox.h"

QString ksBundleScript::BundleName() const
{
    QMutexLocker lock(&m_mutex);
    return m_bundleName;
}

void ksBundleScript::setBundleName(const QString& name)
{
    QMutexLocker lock(&m_mutex);
    m_bundleName = name;
}

QString ksBundleScript::Result() const
{
    QMutexLocker lock(&m_mutex);
    return m_result;
}

void ksBundleScript::setResult(const QString& result)
{
    QMutexLocker lock(&m_mutex);
    m_result = result;
}

void ksBundleScript::appendResult(const QString& text)
{
    QMutexLocker lock(&m_mutex);
    m_result += text;
    m_result += QLatin1Char('\n');
}

bool ksBundleScript::ScriptError() const
{
    QMutexLocker lock(&m_mutex);
    return m_scriptError;
}

void ksBundleScript::setScriptError(bool on)
{
    QMutexLocker lock(&m_mutex);
    m_scriptError = on;
}

QString ksBundleScript::CompilerErrorLine(const platform::XojoScriptLocation& location, qint64 errorNumber,
                                          const platform::Dictionary& errorInfo)
{
    return QStringLiteral("Script compiler error ") + QString::number(errorNumber) + QStringLiteral(" at line ")
           + QString::number(location.Line) + QStringLiteral(" column ") + QString::number(location.Column)
           + QStringLiteral(": ") + XojoScriptMessages::ErrorCodeToString(errorNumber, errorInfo);
}

QString ksBundleScript::RuntimeErrorText(const QString& message, const QStringList& stack)
{
    QString text = QStringLiteral("Script runtime error ") + message + QStringLiteral(" at ");
    const qsizetype n = stack.size();
    const qsizetype leftOut = n > 2 * kStackFramesKept ? n - 2 * kStackFramesKept : 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (leftOut > 0 && i == kStackFramesKept) {
            text += QStringLiteral("    ... ") + QString::number(leftOut)
                    + (leftOut == 1 ? QStringLiteral(" frame") : QStringLiteral(" frames"))
                    + QStringLiteral(" left out ...\n");
            i += leftOut - 1;
            continue;
        }
        text += QStringLiteral("    ");
        text += stack.at(i);
        text += QLatin1Char('\n');
    }
    return text;
}

QString ksBundleScript::StoppedText(const QString& hook, qint64 steps, bool onMainThread)
{
    if (steps > 0)
        return QStringLiteral("Script runtime error The script of hook ") + hook
               + QStringLiteral(" was stopped: it ran longer than its limit of ") + QString::number(steps)
               + (onMainThread ? QStringLiteral(" steps on the main thread.") : QStringLiteral(" steps."));
    return QStringLiteral("Script runtime error The script of hook ") + hook
           + QStringLiteral(" was stopped because the program is quitting.");
}

QString ksBundleScript::StoppedAfterTimeText(const QString& hook, qint64 milliseconds, bool onMainThread)
{
    return QStringLiteral("Script runtime error The script of hook ") + hook
           + QStringLiteral(" was stopped: it ran longer than its limit of ") + QString::number(milliseconds / 1000.0)
           + (onMainThread ? QStringLiteral(" seconds on the main thread.") : QStringLiteral(" seconds."));
}

bool ksBundleScript::CompilerError(const platform::XojoScriptLocation& location, qint64 errorNumber,
                                   const platform::Dictionary& errorInfo)
{
    setScriptError(true);
    ksBundle::LogApp(CompilerErrorLine(location, errorNumber, errorInfo));
    return false;
}

QString ksBundleScript::Input(const QString& prompt)
{
    // The input box goes through the Prompter seam, which shows it on the main
    // thread and waits there when the hook runs on a worker thread.
    return InputBox::ShowDialog5(prompt, QStringLiteral("Bundle named '") + BundleName() + QLatin1Char('\''),
                                 QString(), nullptr, QStringLiteral("OK"));
}

void ksBundleScript::Print(const QString& message)
{
    appendResult(message);
}

void ksBundleScript::RuntimeError(const platform::ScriptException& error)
{
    setScriptError(true);
    ksBundle::LogApp(RuntimeErrorText(error.Message(), error.Stack()));
}
