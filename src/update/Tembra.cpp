#include "update/Tembra.h"
#include "update/TembraException.h"
#include "update/UpdateInitiater.h"

#include "app/AppInfo.h"
#include "platform/AppLog.h"
#include "app/Kestrome.h"
#include "app/MenuBars.h"
#include "platform/DebugLog.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdlib>
#include <cstring>

namespace Tembra {

namespace {
QString g_executableOverride;
std::shared_ptr<UpdateInitiater> g_pendingWithoutApp;

std::shared_ptr<UpdateInitiater>& pendingSlot()
{
    if (Kestrome* app = App())
        return app->UpdateInitiater;
    return g_pendingWithoutApp;
}

QString hashOf(const QString& path, QCryptographicHash::Algorithm algorithm, const std::atomic<bool>* stop = nullptr)
{
    if (path.isEmpty())
        return QString();
    QFileInfo info(path);
    if (!info.exists() || !info.isFile() || !info.isReadable())
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(algorithm);
    while (!file.atEnd()) {
        if (stop && stop->load())
            return QString();
        const QByteArray chunk = file.read(1000000);
        if (chunk.isEmpty() && file.error() != QFileDevice::NoError)
            return QString();
        hash.addData(chunk);
    }
    if (file.error() != QFileDevice::NoError)
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

bool isWritable(const QFileInfo& info)
{
    return info.isWritable();
}
} // namespace

QString VersionStringFor(qint64 major, qint64 minor, qint64 bug, qint64 stage, qint64 nonRelease)
{
    QStringList parts{QString::number(major), QString::number(minor)};
    if (bug > 0)
        parts << QString::number(bug);
    QString text = parts.join(QLatin1Char('.'));
    if (stage == 3) {
        if (nonRelease > 0)
            text += QStringLiteral(" (") + QString::number(nonRelease) + QLatin1Char(')');
        return text;
    }
    if (stage == 0)
        text += QLatin1Char('d');
    else if (stage == 1)
        text += QLatin1Char('a');
    else if (stage == 2)
        text += QLatin1Char('b');
    return text + QString::number(nonRelease);
}

QString AppVersionString()
{
    return VersionStringFor(AppInfo::kMajorVersion, AppInfo::kMinorVersion, AppInfo::kBugVersion, AppInfo::kStageCode,
                            AppInfo::kNonReleaseVersion);
}

double VersionToDouble(const QString& version)
{
    if (version.isEmpty())
        return 0;
    // One line of the text in version form decides: the dotted part, then a
    // stage letter with its number or a blank and a number in parentheses.
    static const QRegularExpression pattern(QStringLiteral("^([\\d.]+)(?:([dab])(\\d+)|( )\\((\\d+)\\))?$"),
                                            QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(version);
    if (!m.hasMatch())
        throw TembraException(QStringLiteral("Version is not properly formatted: ") + version, QStringLiteral("Tembra.VersionToDouble"));
    QStringList dotted = m.captured(1).split(QLatin1Char('.'));
    while (dotted.size() < 3)
        dotted << QString();
    double value = 0;
    for (int i = 0; i < 3; ++i)
        value = value * 1000 + dotted[i].toDouble();
    QString stage;
    QString number;
    if (m.capturedStart(2) >= 0) {
        stage = m.captured(2).toLower();
        number = m.captured(3);
    } else if (m.capturedStart(4) >= 0) {
        stage = m.captured(4);
        number = m.captured(5);
    }
    if (stage == QLatin1String("d"))
        value += 0;
    else if (stage == QLatin1String("a"))
        value += 0.1;
    else if (stage == QLatin1String("b"))
        value += 0.2;
    else
        value += 0.4;
    return value + number.toDouble() / 10000.0;
}

QString HashOfFile(const QString& path)
{
    return hashOf(path, QCryptographicHash::Md5);
}

QString SHA256OfFile(const QString& path)
{
    return hashOf(path, QCryptographicHash::Sha256);
}

bool HashMatches(const QString& path, const QString& expected, const std::atomic<bool>* stop)
{
    const QString want = expected.trimmed();
    static const QRegularExpression hex(QStringLiteral("\\A[0-9A-Fa-f]+\\z"));
    if (!hex.match(want).hasMatch())
        return false;
    QString have;
    if (want.size() == 64)
        have = hashOf(path, QCryptographicHash::Sha256, stop);
    else if (want.size() == 32)
        have = hashOf(path, QCryptographicHash::Md5, stop);
    else
        return false;
    return !have.isEmpty() && have.compare(want, Qt::CaseInsensitive) == 0;
}

void DeleteRecursive(const QString& path)
{
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return;
    if (info.isSymLink()) {
        QFile::remove(path);
        return;
    }
    if (!isWritable(info))
        return;
    if (!info.isDir()) {
        QFile::remove(path);
        return;
    }
    QDir dir(path);
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    QStringList folders;
    QStringList others;
    for (const QFileInfo& e : entries) {
        if (e.isDir() && !e.isSymLink())
            folders << e.absoluteFilePath();
        else
            others << e.absoluteFilePath();
    }
    for (const QString& f : folders)
        DeleteRecursive(f);
    for (const QString& f : others)
        QFile::remove(f);
    dir.rmdir(path);
}

void DeleteDSStoreRecursive(const QString& folder)
{
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir() || info.isSymLink())
        return;
    QStringList found;
    QStringList queue{folder};
    for (int i = 0; i < queue.size(); ++i) {
        const QFileInfoList entries = QDir(queue[i]).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& e : entries) {
            if (e.isDir() && !e.isSymLink())
                queue << e.absoluteFilePath();
            else if (e.fileName().compare(QLatin1String(".DS_Store"), Qt::CaseInsensitive) == 0 && !e.isSymLink())
                found << e.absoluteFilePath();
        }
    }
    for (const QString& f : found)
        QFile::remove(f);
}

QString GetTemporaryFolder()
{
    QByteArray templ = QFile::encodeName(QDir::tempPath() + QStringLiteral("/tembra-XXXXXX"));
    if (!::mkdtemp(templ.data()))
        return QString();
    return QFile::decodeName(templ);
}

bool IsPlainFileName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

void StartUpdate(const std::shared_ptr<UpdateInitiater>& initiater)
{
    std::shared_ptr<UpdateInitiater> old = std::exchange(pendingSlot(), initiater);
    // The one replaced is released here; when it is another armed initiator its
    // destructor installs, as a release always does.
    old.reset();
}

void CancelUpdate()
{
    std::shared_ptr<UpdateInitiater>& slot = pendingSlot();
    if (!slot)
        return;
    slot->Cancel();
    slot.reset();
}

std::shared_ptr<UpdateInitiater> PendingUpdate()
{
    return pendingSlot();
}

QString TrueExecutableFile()
{
    if (!g_executableOverride.isEmpty())
        return g_executableOverride;
    return QCoreApplication::applicationFilePath();
}

void SetExecutableFileForTesting(const QString& path)
{
    g_executableOverride = path;
}

void Log(const QString& text)
{
    platform::AppLog(text);
}

std::function<void()>& QuitApplicationHook()
{
    static std::function<void()> hook;
    return hook;
}

void QuitApplication()
{
    if (QuitApplicationHook()) {
        QuitApplicationHook()();
        return;
    }
    // The program's quit goes through its quit confirmation.
    if (g_quitHandler) {
        g_quitHandler();
        return;
    }
    QCoreApplication::quit();
}

} // namespace Tembra
