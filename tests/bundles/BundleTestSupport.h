#pragma once
#include "app/AnalyticsSink.h"
#include "app/Engine.h"
#include "app/Kestrome.h"
#include "bundles/ksBundle.h"
#include "platform/System.h"
#include "../common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace bundletest {

// Writes text to file, making its folder first.
inline void writeFile(const QString& file, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// A bundle folder with its info.plist (hooks: name -> script path, settings:
// name -> default value, both in the order given) and, for each script, its
// path in the folder and its text. Returns the folder.
inline QString makeBundle(const QString& folder, const QString& name,
                          const QList<std::pair<QString, QString>>& hooks = {},
                          const QList<std::pair<QString, QString>>& scripts = {},
                          const QList<std::pair<QString, QString>>& settings = {})
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                     "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                     "<plist version=\"1.0\">\n<dict>\n";
    xml += "\t<key>name</key>\n\t<string>" + name.toUtf8() + "</string>\n";
    xml += "\t<key>uuid</key>\n\t<string>1234-" + name.toUtf8() + "</string>\n";
    xml += "\t<key>settings</key>\n\t<dict>\n";
    for (const auto& [k, v] : settings)
        xml += "\t\t<key>" + k.toUtf8() + "</key>\n\t\t<string>" + v.toUtf8() + "</string>\n";
    xml += "\t</dict>\n\t<key>hooks</key>\n\t<dict>\n";
    for (const auto& [k, v] : hooks)
        xml += "\t\t<key>" + k.toUtf8() + "</key>\n\t\t<string>" + v.toUtf8() + "</string>\n";
    xml += "\t</dict>\n</dict>\n</plist>\n";
    writeFile(QDir(folder).filePath(QStringLiteral("info.plist")), xml);
    for (const auto& [file, text] : scripts)
        writeFile(QDir(folder).filePath(file), text.toUtf8());
    return folder;
}

} // namespace bundletest

class BundleAnalytics : public AnalyticsSink {
public:
    void AddEvent(const QString&, const QString&, const QString&, const QString&) override {}
    void AddPageView(const QString& pageName) override
    {
        QMutexLocker lock(&m);
        views << pageName;
    }
    QStringList pageViews() const
    {
        QMutexLocker lock(&m);
        return views;
    }
    mutable QMutex m;
    QStringList views;
};

// Holds the hook in its input box until released; records message boxes.
class GatePrompter : public platform::Prompter {
public:
    GatePrompter() { m_previous = platform::setPrompter(this); }
    ~GatePrompter() override { platform::setPrompter(m_previous); }
    void MessageBox(const QString& text) override
    {
        QMutexLocker lock(&m);
        messages << text;
    }
    platform::DialogButton MessageDialog(const platform::MessageDialogSpec&) override { return platform::DialogButton::None; }
    QString InputBox(const platform::InputBoxRequest&) override
    {
        entered.release();
        gate.acquire();
        return QStringLiteral("typed");
    }
    QSemaphore entered, gate;
    QMutex m;
    QStringList messages;
    platform::Prompter* m_previous = nullptr;
};

// An application object with a fresh engine, a recording prompter and a
// temporary folder for bundle trees.
class BundleFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        app = std::make_unique<Kestrome>();
        app->Engine = std::make_unique<Engine>();
        analytics = std::make_shared<BundleAnalytics>();
        app->Engine->GA = analytics;
        previousControl = platform::setProcessControl({[](int) { return 0; }, [] {}});
    }
    void TearDown() override
    {
        platform::setProcessControl(previousControl);
        app.reset();
    }

    // The application log without the "[time] " prefix of each line.
    QStringList log() const
    {
        QStringList out;
        static const QRegularExpression stamp(QStringLiteral("^\\[[^\\]]*\\] "));
        for (QString line : app->Engine->AppLog.snapshot())
            out << line.remove(stamp);
        return out;
    }
    QString path(const QString& relative) const { return QDir(dir.path()).filePath(relative); }
    static QString native(const QString& p) { return QDir::toNativeSeparators(QFileInfo(p).absoluteFilePath()); }

    static void writeFile(const QString& file, const QByteArray& text) { bundletest::writeFile(file, text); }
    static QString makeBundle(const QString& folder, const QString& name,
                              const QList<std::pair<QString, QString>>& hooks = {},
                              const QList<std::pair<QString, QString>>& scripts = {},
                              const QList<std::pair<QString, QString>>& settings = {})
    {
        return bundletest::makeBundle(folder, name, hooks, scripts, settings);
    }

    // A bundle with one hook whose script is text.
    ksBundlePtr scriptBundle(const QString& name, const QString& hook, const QString& script)
    {
        const QString folder = path(name + QStringLiteral(".ksbundle"));
        makeBundle(folder, name, {{hook, QStringLiteral("scripts/hook.xs")}}, {{QStringLiteral("scripts/hook.xs"), script}});
        auto b = std::make_shared<ksBundle>(QDir(folder).filePath(QStringLiteral("info.plist")));
        EXPECT_TRUE(b->Loaded);
        return b;
    }

    QTemporaryDir dir;
    std::unique_ptr<Kestrome> app;
    std::shared_ptr<BundleAnalytics> analytics;
    testsupport::RecordingPrompter prompter;
    platform::ProcessControl previousControl;
};
