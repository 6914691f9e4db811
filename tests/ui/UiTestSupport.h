#pragma once
#include "app/AnalyticsSink.h"
#include "app/Engine.h"
#include "app/Kestrome.h"
#include "platform/System.h"
#include "ui/ksAbout.h"
#include "ui/ksLog.h"
#include "ui/WindowFit.h"
#include "LayoutChecks.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMutex>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

// Records the page views and events that windows send.
class RecordingAnalytics : public AnalyticsSink {
public:
    void AddEvent(const QString& action, const QString&, const QString&, const QString&) override
    {
        QMutexLocker lock(&m);
        events << action;
    }
    void AddPageView(const QString& pageName) override
    {
        QMutexLocker lock(&m);
        pageViews << pageName;
    }
    QStringList views() const
    {
        QMutexLocker lock(&m);
        return pageViews;
    }
    mutable QMutex m;
    QStringList events;
    QStringList pageViews;
};

using layoutcheck::FakeArea;

// An application object with a fresh engine; closes the windows of this
// library when the test ends and records the process type switches.
class UiFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = std::make_unique<Kestrome>();
        app->Engine = std::make_unique<Engine>();
        analytics = std::make_shared<RecordingAnalytics>();
        app->Engine->GA = analytics;
        previousControl = platform::setProcessControl({[this](int mode) {
                                                            transforms.push_back(mode);
                                                            return 0;
                                                        },
                                                        [] {}});
        ksLog::ResetBannerForTesting();
    }
    void TearDown() override
    {
        closeWindows();
        platform::setProcessControl(previousControl);
        app.reset();
    }
    static void closeWindows()
    {
        if (ksLog* w = ksLog::Existing())
            w->close();
        if (ksAbout* w = ksAbout::Existing())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    Engine& engine() { return *app->Engine; }

    std::unique_ptr<Kestrome> app;
    std::shared_ptr<RecordingAnalytics> analytics;
    std::vector<int> transforms;
    platform::ProcessControl previousControl;
};
