#pragma once
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

// Runs an outside tool (poppler, zbar) for a test. Tests skip when the tool is
// not installed.
namespace testtools {

inline bool has(const QString& tool)
{
    return !QStandardPaths::findExecutable(tool).isEmpty();
}

struct Result {
    int exitCode = -1;
    QString out;
};

inline Result run(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable(tool), args);
    Result r;
    if (!p.waitForFinished(60000))
        return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    return r;
}

} // namespace testtools

#define REQUIRE_TOOL(tool)                                                   \
    do {                                                                     \
        if (!testtools::has(QStringLiteral(tool)))                          \
            GTEST_SKIP() << tool " is not installed";                        \
    } while (0)
