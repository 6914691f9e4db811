#include "bundles/ksBundleThread.h"

#include "platform/Exceptions.h"

ksBundleThread::ksBundleThread(ksBundlePtr bundle, const QString& hook, bool useCache, const QString& params,
                               QObject* parent)
    : QThread(parent), Bundle(std::move(bundle)), Hook(hook), UseCache(useCache), LastResult(params)
{
}

ksBundleThread::~ksBundleThread()
{
    // A hook cannot be stopped from outside; wait for it rather than destroy
    // a running thread.
    wait();
}

QString ksBundleThread::Result() const
{
    QMutexLocker lock(&m_mutex);
    return m_result;
}

void ksBundleThread::setResult(const QString& result)
{
    QMutexLocker lock(&m_mutex);
    m_result = result;
}

void ksBundleThread::run()
{
    m_complete.store(false, std::memory_order_release);
    m_failed.store(false, std::memory_order_release);
    QString result;
    bool failed = false;
    // Exceptions never leave a thread's run.
    try {
        if (Bundle)
            result = Bundle->RunHook(Hook, UseCache, LastResult);
    } catch (const platform::RuntimeException& e) {
        failed = true;
        ksBundle::LogApp(QStringLiteral("Bundle thread for hook ") + Hook + QStringLiteral(" failed: ") + e.TypeName()
                         + QStringLiteral(" ") + e.Message());
    } catch (const std::exception& e) {
        failed = true;
        ksBundle::LogApp(QStringLiteral("Bundle thread for hook ") + Hook + QStringLiteral(" failed: ")
                         + QString::fromUtf8(e.what()));
    } catch (...) {
        failed = true;
        ksBundle::LogApp(QStringLiteral("Bundle thread for hook ") + Hook + QStringLiteral(" failed"));
    }
    setResult(result);
    m_failed.store(failed, std::memory_order_release);
    m_complete.store(true, std::memory_order_release);
}
