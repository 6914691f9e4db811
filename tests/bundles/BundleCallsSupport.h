#pragma once
#include "BundleTestSupport.h"
#include "bundles/ksBundleScript.h"

#include <QCryptographicHash>

// A bundle fixture whose engine has read its settings from a private
// application-data folder, so activities can be stored.
class CallsFixture : public BundleFixture {
protected:
    void SetUp() override
    {
        BundleFixture::SetUp();
        app->Engine->InitSettings();
    }

    // A fresh bundle with one "entry:publish" hook running script.
    ksBundlePtr bundle(const QString& script = QString(), const QList<std::pair<QString, QString>>& settings = {},
                       const QString& name = QStringLiteral("Calls"))
    {
        const QString folder = path(name + QStringLiteral(".ksbundle"));
        makeBundle(folder, name, {{kHook, QStringLiteral("hook.xs")}}, {{QStringLiteral("hook.xs"), script}}, settings);
        auto b = std::make_shared<ksBundle>(QDir(folder).filePath(QStringLiteral("info.plist")));
        EXPECT_TRUE(b->Loaded);
        return b;
    }
    // Runs script in a fresh bundle and returns what it printed.
    QString run(const QString& script, bool expectError = false)
    {
        last = bundle(script);
        const QString out = last->RunHook(kHook, false, QString());
        EXPECT_EQ(last->ActiveScript->ScriptError(), expectError) << script.toStdString() << "\n"
                                                                   << log().join(QLatin1Char('\n')).toStdString();
        return out;
    }
    qsizetype logCount(const QString& line) const { return log().count(line); }

    testsupport::TempAppData appData; // made before SetUp reads the settings
    static inline const QString kHook = QStringLiteral("entry:publish");
    ksBundlePtr last;
};
