#pragma once
#include "HttpsTestServer.h"
#include "TestSupport.h"
#include "diagnostics/BugReporter.h"
#include "diagnostics/SystemInformation.h"
#include "platform/net/HttpClient.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>

// Machine facts that stay the same on every machine.
class FakeSystemInfo : public diagnostics::SystemInfoSource {
public:
    FakeSystemInfo() { m_previous = diagnostics::SystemInformation::setSource(this); }
    ~FakeSystemInfo() override { diagnostics::SystemInformation::setSource(m_previous); }

    QString UserName() override { return userName; }
    QString ComputerName() override { return computerName; }
    QString HostName() override { return hostName; }
    QString OSName() override { return QStringLiteral("Debian GNU/Linux 12 (bookworm)"); }
    QString OSVersionString() override { return QStringLiteral("12 (linux 6.1.0)"); }
    qint64 ProcessorCount(int) override { return 8; }
    double PhysicalRAM() override { return 16.0 * 1024 * 1024 * 1024; }
    QString MachineID(int) override
    {
        ++machineIdCalls;
        return machineId;
    }
    QString MacUUID() override { return macUuid; }
    qint64 MacMajorVersion() override { return 12; }
    diagnostics::VMStatistics VMStatus() override
    {
        diagnostics::VMStatistics s;
        s.availablePageFile = 1024;
        s.availablePhysical = 3000.0 * 1024 * 1024;
        s.availableVirtual = 5000.0 * 1024 * 1024;
        s.memoryLoad = 45;
        s.totalPageFile = 2048.0 * 1024 * 1024;
        s.totalPhysical = 16384.0 * 1024 * 1024;
        s.totalVirtual = 18432.0 * 1024 * 1024;
        return s;
    }
    diagnostics::ProcessMemoryInfo ProcessMemory() override
    {
        diagnostics::ProcessMemoryInfo p;
        p.pageFaultCount = 1234;
        p.workingSetSize = workingSet;
        p.peakWorkingSetSize = workingSet;
        return p;
    }
    QStringList NetworkInterfaces() override { return interfaces; }
    QString CommandLine() override { return QStringLiteral("/usr/bin/kestrome --flag"); }
    double RuntimeMemoryUsed() override { return 2.0 * 1024 * 1024; }
    qint64 RuntimeObjectCount() override { return 77; }

    QString userName = QStringLiteral("alice");
    QString computerName = QStringLiteral("alice-pc");
    QString hostName = QStringLiteral("alice-pc.lan");
    QString machineId = QStringLiteral("0123456789abcdef");
    QString macUuid;
    double workingSet = 200.0 * 1024 * 1024;
    QStringList interfaces = {QStringLiteral("127.0.0.1/255.0.0.0, 00:00:00:00:00:00"),
                              QStringLiteral("192.168.1.20/255.255.255.0, 52:54:00:12:34:56")};
    int machineIdCalls = 0;

private:
    diagnostics::SystemInfoSource* m_previous = nullptr;
};

// Replaces the report window's seams and settings for one test and puts the
// previous ones back afterwards.
class ReporterSeams {
public:
    ReporterSeams()
        : m_settings(BugReporter::settings()), m_seams(BugReporter::seams())
    {
        BugReporter::seams().showModal = [this](BugReporter& w) {
            ++shown;
            if (onShow)
                onShow(w);
        };
        BugReporter::seams().exitProcess = [this](int code) { exitCodes << code; };
        BugReporter::seams().altKeyDown = [this] { return altDown; };
        BugReporter::seams().lookupHost = [this](const QString& site) {
            looked << site;
            return answeringSites.contains(site);
        };
        BugReporter::seams().saveFileDialog = [this](QWidget*, const QString& suggested) {
            suggestedNames << suggested;
            if (saveAnswers.empty())
                return QString();
            const QString answer = saveAnswers.front();
            saveAnswers.pop_front();
            return answer;
        };
        // A build with an address: one on loopback that refuses (the tests
        // that post start a server of their own).
        BugReporter::settings().endpointHost = QStringLiteral("127.0.0.1:9");
        BugReporter::settings().probeSites = {QStringLiteral("a.test"), QStringLiteral("b.test"), QStringLiteral("c.test"),
                                              QStringLiteral("d.test"), QStringLiteral("e.test")};
        BugReporter::settings().supportEmail = QStringLiteral("help@example.org");
    }
    ~ReporterSeams()
    {
        BugReporter::settings() = m_settings;
        BugReporter::seams() = m_seams;
    }
    void online(int sites = 5)
    {
        answeringSites = BugReporter::settings().probeSites.mid(0, sites);
    }

    std::function<void(BugReporter&)> onShow;
    int shown = 0;
    QList<int> exitCodes;
    bool altDown = false;
    QStringList answeringSites;
    QStringList looked;
    std::deque<QString> saveAnswers;
    QStringList suggestedNames;

private:
    BugReporter::Settings m_settings;
    BugReporter::Seams m_seams;
};

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// Runs the event loop until the condition holds or the time is up.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QTest::qWait(10);
    }
    return true;
}
