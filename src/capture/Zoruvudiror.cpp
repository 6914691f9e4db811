#include "capture/Zoruvudiror.h"
#include "app/Engine.h"
#include "app/Kestrome.h"
#include "capture/ScreenshotStore.h"
#include "platform/Exceptions.h"
#include "platform/Variant.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <dirent.h>
#include <vector>

namespace modScreenshots {

namespace {


struct Child {
    QString path;
    QString name;
    double number = 0;  // CreationDate and NameInt
};

} // namespace

// Text order in which runs of digits compare by value: "9-5-00" before "10-0-00".
int NaturalCompare(const QString& a, const QString& b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ie = i, je = j;
            while (ie < a.size() && a[ie].isDigit())
                ++ie;
            while (je < b.size() && b[je].isDigit())
                ++je;
            // Compare the digit runs without leading zeros, by length then text.
            qsizetype is = i, js = j;
            while (is + 1 < ie && a[is] == QLatin1Char('0'))
                ++is;
            while (js + 1 < je && b[js] == QLatin1Char('0'))
                ++js;
            if (ie - is != je - js)
                return ie - is < je - js ? -1 : 1;
            const int c = QStringView(a).mid(is, ie - is).compare(QStringView(b).mid(js, je - js));
            if (c != 0)
                return c;
            i = ie;
            j = je;
            continue;
        }
        const int c = QStringView(a).mid(i, 1).compare(QStringView(b).mid(j, 1), Qt::CaseInsensitive);
        if (c != 0)
            return c;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    return QString::compare(a, b, Qt::CaseSensitive);
}

QStringList SortChildren(const QString& folder, const QString& key, const QString& direction)
{
    Q_UNUSED(direction); // every caller sorts ascending
    enum class Key { CreationDate, Name, NameInt } k;
    if (key.compare(QLatin1String("CreationDate"), Qt::CaseInsensitive) == 0)
        k = Key::CreationDate;
    else if (key.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0)
        k = Key::Name;
    else if (key.compare(QLatin1String("NameInt"), Qt::CaseInsensitive) == 0)
        k = Key::NameInt;
    else {
        if (Kestrome* app = App(); app && app->Engine)
            app->Engine->Log(QStringLiteral("APP"), QStringLiteral("Internal error: cannot sort by ") + key, false);
        return QStringList();
    }

    const QFileInfoList infos =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    std::vector<Child> children;
    children.reserve(size_t(infos.size()));
    for (const QFileInfo& info : infos) {
        Child c;
        c.path = info.absoluteFilePath();
        c.name = info.fileName();
        if (k == Key::CreationDate) {
            const QDateTime modified = info.lastModified();
            c.number = modified.isValid() ? double(modified.toMSecsSinceEpoch()) / 1000.0 : 0.0;
        } else if (k == Key::NameInt) {
            c.number = std::trunc(platform::textToNumber(c.name));
        }
        children.push_back(std::move(c));
    }
    std::sort(children.begin(), children.end(), [k](const Child& a, const Child& b) {
        if (k == Key::Name) {
            const int c = QString::compare(a.name, b.name, Qt::CaseInsensitive);
            return c != 0 ? c < 0 : QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
        }
        if (a.number != b.number)
            return a.number < b.number;
        return NaturalCompare(a.name, b.name) < 0;
    });
    QStringList out;
    out.reserve(qsizetype(children.size()));
    for (const Child& c : children)
        out << c.path;
    return out;
}

QStringList Zoruvudiror::FolderItemsForDate(const QDate& date)
{
    if (!date.isValid())
        throw platform::NilObjectException(QStringLiteral("No date given."));
    return FolderItemsForDate(date.year(), date.month(), date.day());
}

QString Zoruvudiror::FolderForDate(const QDate& date)
{
    return capture::dayFolderPath(capture::screenshotRootFolder(), date);
}

QStringList Zoruvudiror::FolderNames(const QString& folder)
{
    QStringList names;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        names << QFile::decodeName(name);
    }
    ::closedir(dir);
    return names;
}

QStringList Zoruvudiror::FolderItemsForDate(qint64 year, qint64 month, qint64 day)
{
    const QString path = capture::screenshotRootFolder() + QLatin1Char('/') + QString::number(year) + QLatin1Char('/')
                         + QString::number(month) + QLatin1Char('/') + QString::number(day);
    if (!QFileInfo(path).isDir())
        return QStringList();
    return SortChildren(path, QStringLiteral("CreationDate"), QStringLiteral("ASC"));
}

} // namespace modScreenshots
