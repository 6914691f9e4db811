#pragma once
#include <QFile>
#include <QString>
#include <memory>

// A device behind a script file handle. The base answers neutrally: nothing
// to read, nothing written.
class ksBundleDevice {
public:
    virtual ~ksBundleDevice() = default;
    virtual void Close() {}
    virtual bool EOF_() { return true; }
    virtual QString Input(const QString& prompt);
    virtual bool Open(const QString& suggestedName, const QString& bundleName);
    virtual QString ReadLn() { return QString(); }
    virtual void WriteLn(const QString& text);
};

// A new text file that the user names in a save dialog, written line by line
// as UTF-8. An existing file is never opened: creation is exclusive, and the
// dialog comes back until the user names a new file or cancels. Each line is
// flushed as it is written; the file is closed by Close or when the device
// goes.
class ksTextDevice : public ksBundleDevice {
public:
    ~ksTextDevice() override;
    void Close() override;
    bool Open(const QString& suggestedName, const QString& bundleName) override;
    void WriteLn(const QString& text) override;

    QString File;
    std::unique_ptr<QFile> Stream;
};
