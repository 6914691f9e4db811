#include "prefs/LoginItems.h"

#include "platform/AtomicFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

// Undoes the string escapes of a desktop entry value (\s \n \t \r \\).
QString unescapeValue(const QString& v)
{
    QString out;
    out.reserve(v.size());
    for (qsizetype i = 0; i < v.size(); ++i) {
        const QChar c = v[i];
        if (c == QLatin1Char('\\') && i + 1 < v.size()) {
            const QChar n = v[++i];
            if (n == QLatin1Char('s'))
                out += QLatin1Char(' ');
            else if (n == QLatin1Char('n'))
                out += QLatin1Char('\n');
            else if (n == QLatin1Char('t'))
                out += QLatin1Char('\t');
            else if (n == QLatin1Char('r'))
                out += QLatin1Char('\r');
            else
                out += n;
        } else {
            out += c;
        }
    }
    return out;
}

// The first argument of an Exec command line (the desktop-entry quoting rules).
QString firstArgument(const QString& exec)
{
    qsizetype i = 0;
    while (i < exec.size() && exec[i].isSpace())
        ++i;
    QString arg;
    if (i < exec.size() && exec[i] == QLatin1Char('"')) {
        for (++i; i < exec.size(); ++i) {
            const QChar c = exec[i];
            if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                arg += exec[++i];
            } else if (c == QLatin1Char('"')) {
                break;
            } else {
                arg += c;
            }
        }
        return arg;
    }
    while (i < exec.size() && !exec[i].isSpace())
        arg += exec[i++];
    return arg;
}

} // namespace

QString LoginItems::AutostartFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) + QStringLiteral("/autostart");
}

QString LoginItems::OwnEntryFile()
{
    return QDir(AutostartFolder()).filePath(QStringLiteral("Kestrome.desktop"));
}

bool LoginItems::IsOwnProgramName(const QString& fileName)
{
    static const char* const kNames[] = {"Wexmoor Zoruvudiror.app", "Kestrome.app", "Kestrome.debug.app",
                                         "Wexmoor Zoruvudiror",     "Kestrome",     "Kestrome.debug"};
    for (const char* n : kNames) {
        if (fileName.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    }
    const QString own = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return !own.isEmpty() && fileName.compare(own, Qt::CaseInsensitive) == 0;
}

QString LoginItems::ExecValue(const QString& programFile)
{
    if (programFile.contains(QLatin1Char('\n')) || programFile.contains(QLatin1Char('\r')))
        return QString();
    // Inside the quotes: backslash, quote, backtick and dollar are escaped with
    // a backslash, and "%" is doubled so it is no field code.
    QString quoted;
    for (const QChar c : programFile) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    // The value itself is a desktop entry string: its backslashes are doubled.
    quoted.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    return quoted;
}

QList<LoginItems::Item> LoginItems::Snapshot()
{
    QList<Item> items;
    const QDir dir(AutostartFolder());
    if (!dir.exists()) {
        m_lastError = 0;
        return items;
    }
    const QStringList files = dir.entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
    for (const QString& f : files)
        items << Item{dir.filePath(f)};
    m_lastError = 0;
    return items;
}

QString LoginItems::Resolve(const Item& item)
{
    QFile f(item.entryFile);
    if (!f.open(QIODevice::ReadOnly)) {
        m_lastError = -1;
        return QString();
    }
    const QString text = QString::fromUtf8(f.readAll());
    m_lastError = 0;
    bool inEntry = false;
    for (QString line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry || !line.startsWith(QLatin1String("Exec")))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0 || line.left(eq).trimmed() != QLatin1String("Exec"))
            continue;
        QString program = firstArgument(unescapeValue(line.mid(eq + 1)));
        program.replace(QLatin1String("%%"), QLatin1String("%"));
        return program;
    }
    return QString();
}

void LoginItems::InsertFile(const QString& displayName, const QString& programFile)
{
    const QString exec = ExecValue(programFile);
    if (exec.isEmpty() || !QDir().mkpath(AutostartFolder())) {
        m_lastError = -1;
        return;
    }
    QString name = displayName;
    name.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=%1\n"
                                         "Exec=%2\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(name, exec);
    m_lastError = platform::writeFileAtomically(OwnEntryFile(), entry.toUtf8(), nullptr,
                                                QFileDevice::ReadOwner | QFileDevice::WriteOwner)
                      ? 0
                      : -1;
}

void LoginItems::Remove(const Item& item)
{
    m_lastError = QFile::remove(item.entryFile) ? 0 : -1;
}
