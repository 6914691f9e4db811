#include "bundles/ksBundleDevice.h"

#include "bundles/ksBundle.h"
#include "platform/Exceptions.h"
#include "platform/Prompter.h"

#include <QFileInfo>
#include <QStandardPaths>

QString ksBundleDevice::Input(const QString&)
{
    return QString();
}

bool ksBundleDevice::Open(const QString&, const QString&)
{
    return false;
}

void ksBundleDevice::WriteLn(const QString&) {}

ksTextDevice::~ksTextDevice()
{
    Close();
}

void ksTextDevice::Close()
{
    if (Stream)
        Stream->close();
    Stream.reset();
    File.clear();
}

bool ksTextDevice::Open(const QString& suggestedName, const QString& bundleName)
{
    QString reason = QStringLiteral("Unknown error");
    platform::SaveFileRequest request;
    request.initialFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    request.prompt = QStringLiteral("The bundle '") + bundleName
                     + QStringLiteral("' would like to save a file. Click Cancel to abort saving.");
    request.suggestedName = suggestedName;
    request.title = QStringLiteral("Bundle '") + bundleName + QLatin1Char('\'');
    const QString eol = ksBundle::EOL_();

    for (;;) {
        const QString chosen = platform::prompter().SaveFileDialog(request);
        if (chosen.isEmpty())
            return false;
        auto file = std::make_unique<QFile>(chosen);
        // NewOnly: created here or not at all, so an existing file (also one
        // made between the check and the open) is never replaced.
        if (!QFileInfo::exists(chosen) && file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            File = QFileInfo(chosen).absoluteFilePath();
            Stream = std::move(file);
            return true;
        }
        if (QFileInfo::exists(chosen)) {
            ksBundle::LogApp(QStringLiteral("File could not be created. ") + eol + eol
                                 + QStringLiteral("Bundle scripts are not allowed to replace files. Please try again and "
                                                  "enter a new filename."),
                             true);
            continue;
        }
        reason = file->errorString();
        ksBundle::LogApp(QStringLiteral("File could not be created. ") + eol + eol + reason, true);
        return false;
    }
}

void ksTextDevice::WriteLn(const QString& text)
{
    if (!Stream)
        return;
    const QByteArray line = (text + ksBundle::EOL_()).toUtf8();
    if (Stream->write(line) != line.size() || !Stream->flush())
        throw platform::IOException(QStringLiteral("Could not write to ") + File + QStringLiteral(": ")
                                    + Stream->errorString());
}
