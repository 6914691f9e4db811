#include "update/UpdateInitiater.h"
#include "update/Tembra.h"

#include "platform/AtomicFile.h"
#include "platform/Prompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Tembra {

namespace {
// The lock the script waits for: taken before the script starts and held by
// this process until it ends (the descriptor is closed on exec, so the script
// does not inherit it).
int g_lockFd = -1;
QString g_lockFolder;

const char* const kLinuxScript = R"SCRIPT(#!/bin/sh
# Installs a downloaded update of the program. Every value comes as an
# argument; nothing is written into this text:
#   1 program file name   2 program folder       3 old version text
#   4 new program name    5 new version's folder  6 this script's folder
#   7 unpacked download   8 lock file             9 seconds to wait
#   then the names of the other items of the new version.
set -u
APP_NAME=$1
APP_PARENT=$2
APP_VERSION=$3
NEW_APP_NAME=$4
NEW_APP_PARENT=$5
TEMP_FOLDER_PATH=$6
DECOMPRESSED_FOLDER_PATH=$7
LOCK_FILE=$8
WAIT_SECONDS=$9
shift 9

APP_PATH=$APP_PARENT/$APP_NAME
BACKUP_PARENT=$APP_PATH-$(date +%Y%m%d%H%M%S)
LOGGER="$APP_PARENT/$NEW_APP_NAME Update Log.txt"

log() {
	printf '%s\n' "$*" >>"$LOGGER" 2>/dev/null
}

log "STARTED ON $(date '+%Y-%m-%d %H:%M:%S')"

# The program holds the lock until it has ended.
if ! flock -w "$WAIT_SECONDS" "$LOCK_FILE" true; then
	log "ERROR: Could not update app, it never quit"
	exit 1
fi
rm -f -- "$LOCK_FILE"
rmdir -- "${LOCK_FILE%/*}" 2>/dev/null

PROCEED=1
if ! mkdir -p -- "$BACKUP_PARENT" >>"$LOGGER" 2>&1; then
	log "...FAILED! (Error $?)"
	PROCEED=0
fi
log "Copying items to backup $BACKUP_PARENT"

if [ "$PROCEED" = 1 ]; then
	for THIS_ITEM in "$@"; do
		THIS_PATH=$APP_PARENT/$THIS_ITEM
		log "Looking for item $THIS_PATH"
		if [ -e "$THIS_PATH" ] || [ -L "$THIS_PATH" ]; then
			log "...found, copying"
			if cp -pPR -- "$THIS_PATH" "$BACKUP_PARENT/" >>"$LOGGER" 2>&1; then
				log "...confirmed"
			else
				log "...FAILED! (Error $?)"
				PROCEED=0
				break
			fi
		else
			log "...NOT FOUND!"
		fi
	done
fi

if [ "$PROCEED" = 1 ]; then
	log "Moving the executable $APP_NAME to backup"
	if mv -- "$APP_PATH" "$BACKUP_PARENT/" >>"$LOGGER" 2>&1; then
		log "...confirmed"
		log "All items moved to backup"
	else
		log "...FAILED! (Error $?)"
		PROCEED=0
	fi
fi

if [ "$PROCEED" = 1 ]; then
	log "Copying files from $NEW_APP_PARENT to folder $APP_PARENT"
	if [ -d "$NEW_APP_PARENT" ] && cp -pPR -- "$NEW_APP_PARENT/." "$APP_PARENT/" >>"$LOGGER" 2>&1 \
		&& [ -x "$APP_PARENT/$NEW_APP_NAME" ]; then
		log "...confirmed"
	else
		log "...FAILED! (Error $?)"
		PROCEED=0
	fi
fi

if [ "$PROCEED" = 1 ]; then
	log "Removing backup"
	rm -rf -- "$BACKUP_PARENT" >>"$LOGGER" 2>&1
	log "Removing decompressed folder"
	rm -rf -- "$DECOMPRESSED_FOLDER_PATH" >>"$LOGGER" 2>&1
	log "Launching new app"
	cd -- "$APP_PARENT" || cd /
	setsid "$APP_PARENT/$NEW_APP_NAME" --tembra-success "$APP_VERSION" </dev/null >/dev/null 2>&1 &
else
	log "Attempting to restore old application"
	if cp -pPR -- "$BACKUP_PARENT/." "$APP_PARENT/" >>"$LOGGER" 2>&1; then
		rm -rf -- "$BACKUP_PARENT" >>"$LOGGER" 2>&1
	fi
	log "Launching old app"
	cd -- "$APP_PARENT" || cd /
	setsid "$APP_PATH" --tembra-fail </dev/null >/dev/null 2>&1 &
fi

log "Removing temp folder"
rm -rf -- "$TEMP_FOLDER_PATH" >>"$LOGGER" 2>&1
exit 0
)SCRIPT";

const char* const kWindowsTemplate = R"BAT(@ECHO OFF
SET APP_NAME=@@APP_NAME@@
SET APP_PARENT=@@APP_PARENT@@
SET APP_VERSION=@@APP_VERSION@@
SET NEW_APP_NAME=@@NEW_APP_NAME@@
SET NEW_APP_PARENT=@@NEW_APP_PARENT@@
SET TEMP_FOLDER_PATH=@@TEMP_FOLDER@@
SET DECOMPRESSED_FOLDER_PATH=@@DECOMPRESSED_FOLDER@@
SET PID_FILE=@@PID_FILE_PATH@@
SET TODAY_DATE=%DATE:~10,4%-%DATE:~4,2%-%DATE:~7,2% %TIME:~0,2%:%TIME:~3,2%:%TIME:~6,2%
SET APP_PATH=%APP_PARENT%\%APP_NAME%
SET BACKUP_PARENT=%APP_PATH%-%DATE:~10,4%%DATE:~4,2%%DATE:~7,2%%TIME:~0,2%%TIME:~3,2%%TIME:~6,2%
SET LOGGER=%APP_PARENT%\%NEW_APP_NAME% Update Log.txt
ECHO "STARTED ON %TODAY_DATE%" >> "%LOGGER%" 2>&1
FOR /L %%i IN (1,1,10) DO (
	IF NOT EXIST "%PID_FILE%" GOTO program_exited
	ping -n 2 127.0.0.1 >nul
	IF %%i==10 (
		ECHO ERROR: Could not update app, it never quit >> "%LOGGER%" 2>&1
		EXIT /B 1
	)
)
:program_exited
mkdir "%BACKUP_PARENT%"
SET PROCEED=1
ECHO "Copying items to backup %BACKUP_PARENT%" >> "%LOGGER%" 2>&1
REM BEGIN PSEUDO-ARRAY
SET THIS_ITEM=@@OTHER_NAME@@
SET THIS_PATH=%APP_PARENT%\%THIS_ITEM%
ECHO "Looking for item %THIS_PATH%" >> "%LOGGER%" 2>&1
IF EXIST "%THIS_PATH%" GOTO copy_@@OTHER_NAME_WO_SPACES@@
ECHO "...not found as file, trying as directory" >> "%LOGGER%" 2>&1
IF EXIST "%THIS_PATH%\NUL" GOTO copy_@@OTHER_NAME_WO_SPACES@@
ECHO "...NOT FOUND!" >> "%LOGGER%" 2>&1
GOTO finished_with_@@OTHER_NAME_WO_SPACES@@
:copy_@@OTHER_NAME_WO_SPACES@@
ECHO "...found, copying" >> "%LOGGER%" 2>&1
XCOPY /g /y /e /k /i "%THIS_PATH%" "%BACKUP_PARENT%\%THIS_ITEM%" >> "%LOGGER%" 2>&1
IF NOT ERRORLEVEL 0 GOTO copy_failed_@@OTHER_NAME_WO_SPACES@@
IF ERRORLEVEL 1 GOTO copy_failed_@@OTHER_NAME_WO_SPACES@@
ECHO "...confirmed" >> "%LOGGER%" 2>&1
GOTO finished_with_@@OTHER_NAME_WO_SPACES@@
:copy_failed_@@OTHER_NAME_WO_SPACES@@
ECHO "...FAILED! (Error %ERRORLEVEL%)" >> "%LOGGER%" 2>&1
SET PROCEED=0
GOTO restore_from_backup
:finished_with_@@OTHER_NAME_WO_SPACES@@
REM END PSEUDO-ARRAY
IF "%PROCEED%"=="1" (
	ECHO "Moving the executable %APP_NAME% to backup" >> "%LOGGER%" 2>&1
	MOVE "%APP_PATH%" "%BACKUP_PARENT%" >> "%LOGGER%" 2>&1
	IF ERRORLEVEL 1 (
		ECHO "...FAILED! (Error %ERRORLEVEL%)" >> "%LOGGER%" 2>&1
		SET PROCEED=0
		GOTO restore_from_backup
	)
	ECHO "...confirmed" >> "%LOGGER%" 2>&1
)
IF "%PROCEED%"=="1" ECHO "All items moved to backup" >> "%LOGGER%" 2>&1
IF "%PROCEED%"=="1" (
	ECHO "Copying files from %NEW_APP_PARENT% to folder %APP_PARENT%" >> "%LOGGER%" 2>&1
	XCOPY /g /y /e /k "%NEW_APP_PARENT%" "%APP_PARENT%" >> "%LOGGER%" 2>&1
	IF ERRORLEVEL 1 (
		ECHO "...FAILED! (Error %ERRORLEVEL%)" >> "%LOGGER%" 2>&1
		SET PROCEED=0
		GOTO restore_from_backup
	)
	ECHO "...confirmed" >> "%LOGGER%" 2>&1
)
IF "%PROCEED%"=="1" GOTO all_succeeded
:restore_from_backup
IF "%PROCEED%"=="0" (
	ECHO "Attempting to restore old application" >> "%LOGGER%" 2>&1
	XCOPY /g /y /e /k "%BACKUP_PARENT%" "%APP_PARENT%" >> "%LOGGER%" 2>&1
	IF NOT ERRORLEVEL 1 RMDIR /S /Q "%BACKUP_PARENT%" >> "%LOGGER%" 2>&1
	GOTO launch_application
)
:all_succeeded
IF "%PROCEED%"=="1" (
	ECHO "Removing backup" >> "%LOGGER%" 2>&1
	RMDIR /S /Q "%BACKUP_PARENT%" >> "%LOGGER%" 2>&1
	ECHO "Removing decompressed folder" >> "%LOGGER%" 2>&1
	RMDIR /S /Q "%DECOMPRESSED_FOLDER_PATH%" >> "%LOGGER%" 2>&1
)
:launch_application
IF "%PROCEED%"=="1" (
	ECHO "Launching new app" >> "%LOGGER%" 2>&1
	START "" "%APP_PARENT%\%NEW_APP_NAME%" --tembra-success %APP_VERSION%
	GOTO remove_backup_folder
)
ECHO "Launching old app" >> "%LOGGER%" 2>&1
START "" "%APP_PATH%" --tembra-fail
:remove_backup_folder
ECHO "Removing temp folder" >> "%LOGGER%" 2>&1
RMDIR /S /Q "%TEMP_FOLDER_PATH%" >> "%LOGGER%" 2>&1
)BAT";
} // namespace

UpdateInitiater::~UpdateInitiater()
{
    if (!m_ran)
        RunScript();
}

int& UpdateInitiater::WaitSeconds()
{
    static int seconds = 60;
    return seconds;
}

void UpdateInitiater::ReleaseInstallLockForTesting()
{
    if (g_lockFd >= 0) {
        ::close(g_lockFd);
        g_lockFd = -1;
    }
}

bool UpdateInitiater::IsArmed() const
{
    return !ReplacementAppFolder.isEmpty() && QFileInfo(ReplacementAppFolder).isDir();
}

QString UpdateInitiater::LinuxScript()
{
    return QString::fromUtf8(kLinuxScript);
}

QString UpdateInitiater::WindowsTemplate()
{
    return QString::fromUtf8(kWindowsTemplate);
}

QString UpdateInitiater::ShellPathQuote(const QString& path)
{
    QString p = QDir::toNativeSeparators(path);
    while (p.endsWith(QLatin1Char('\\')) || (p.size() > 1 && p.endsWith(QLatin1Char('/'))))
        p.chop(1);
    return p;
}

QString UpdateInitiater::GetAppVersionForScript()
{
    return AppVersionString() + (sizeof(void*) == 8 ? QStringLiteral("_64-bit") : QStringLiteral("_32-bit"));
}

QStringList UpdateInitiater::GetManifest(const QString& folder, const QString& executableName)
{
    QStringList names;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& e : entries) {
        const QString name = e.fileName();
        if (name.compare(executableName, Qt::CaseInsensitive) == 0 || name.compare(QLatin1String(".DS_Store"), Qt::CaseInsensitive) == 0)
            continue;
        names << name;
    }
    return names;
}

QString UpdateInitiater::WindowsScript(const QString& appName, const QString& appParent, const QString& appVersion,
                                       const QString& newAppName, const QString& newAppParent, const QString& tempFolder,
                                       const QString& decompressedFolder, const QString& pidFile, const QStringList& manifest)
{
    QString script = WindowsTemplate();
    script.replace(QLatin1String("@@APP_NAME@@"), appName);
    script.replace(QLatin1String("@@APP_PARENT@@"), appParent);
    script.replace(QLatin1String("@@APP_VERSION@@"), appVersion);
    script.replace(QLatin1String("@@NEW_APP_NAME@@"), newAppName);
    script.replace(QLatin1String("@@NEW_APP_PARENT@@"), newAppParent);
    script.replace(QLatin1String("@@TEMP_FOLDER@@"), tempFolder);
    script.replace(QLatin1String("@@DECOMPRESSED_FOLDER@@"), decompressedFolder);
    script.replace(QLatin1String("@@PID_FILE_PATH@@"), pidFile);
    const QString begin = QStringLiteral("REM BEGIN PSEUDO-ARRAY");
    const QString end = QStringLiteral("REM END PSEUDO-ARRAY");
    const qsizetype b = script.indexOf(begin);
    const qsizetype e = b < 0 ? -1 : script.indexOf(end, b + begin.size());
    if (b >= 0 && e >= 0) {
        const QString block = script.mid(b + begin.size(), e - (b + begin.size()));
        QString expanded;
        for (const QString& name : manifest) {
            QString copy = block;
            copy.replace(QLatin1String("@@OTHER_NAME@@"), name);
            QString noSpaces = name;
            noSpaces.replace(QLatin1Char(' '), QLatin1Char('_'));
            copy.replace(QLatin1String("@@OTHER_NAME_WO_SPACES@@"), noSpaces);
            expanded += copy;
        }
        script.replace(b, e + end.size() - b, expanded);
    }
    script.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    script.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    script.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return script;
}

void UpdateInitiater::RunScript()
{
    m_ran = true;
    if (!IsArmed()) {
        ReplacementAppFolder.clear();
        return;
    }
    const QFileInfo exe(TrueExecutableFile());
    const QString appParent = exe.absolutePath();
    const QString scriptFolder = appParent + QLatin1Char('/') + exe.fileName() + QStringLiteral("-tempfolder");
    QString lockFile;
    auto message = [](const QString& text) { platform::prompter().ErrorBox(text, platform::MessageDialogSpec::Icon::Caution); };
    try {
        DeleteRecursive(scriptFolder);
        if (!QDir().mkpath(scriptFolder))
            throw std::runtime_error("the folder beside the program cannot be made");
        QFile::setPermissions(scriptFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        // The lock lives in a private temporary folder of its own.
        g_lockFolder = GetTemporaryFolder();
        if (g_lockFolder.isEmpty())
            throw std::runtime_error("no temporary folder");
        lockFile = g_lockFolder + QStringLiteral("/tembra.lock");
        const QByteArray lockPath = QFile::encodeName(lockFile);
        ReleaseInstallLockForTesting();
        g_lockFd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (g_lockFd < 0 || ::flock(g_lockFd, LOCK_EX | LOCK_NB) != 0)
            throw std::runtime_error("the install lock cannot be taken");

        const QString scriptPath = scriptFolder + QStringLiteral("/tembra_updater.sh");
        platform::SafeSaveFile save(scriptPath);
        if (!save.open() || !save.write(QByteArray(kLinuxScript)) || !save.commit()) {
            message(QStringLiteral("Error writing script file: ") + QString::number(int(save.error())));
            ReleaseInstallLockForTesting();
            return;
        }
        QFile::setPermissions(scriptPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        const QString newFolder = QFileInfo(ReplacementAppFolder).absoluteFilePath();
        QStringList arguments{scriptPath,
                              exe.fileName(),
                              appParent,
                              GetAppVersionForScript(),
                              ReplacementExecutableName,
                              newFolder,
                              scriptFolder,
                              QFileInfo(newFolder).absolutePath(),
                              lockFile,
                              QString::number(WaitSeconds())};
        arguments += GetManifest(newFolder, ReplacementExecutableName);
        Log(QStringLiteral("UpdateInitiater: starting the install script for ") + ReplacementExecutableName);
        if (!QProcess::startDetached(QStringLiteral("/bin/sh"), arguments, appParent)) {
            ReleaseInstallLockForTesting();
            throw std::runtime_error("the install script cannot be started");
        }
        // The lock stays held until this process ends; the script then goes on.
    } catch (const std::exception& e) {
        message(QStringLiteral("Could not complete update - ") + QString::fromUtf8(e.what()));
    }
}

} // namespace Tembra
