#pragma once
#include "platform/Dictionary.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

class QWidget;

// A store of named text values whose keys compare without regard to case,
// read from and saved to a text file of one key, a tab and a value per line.
//
// Stored values never hold a carriage return or a line feed, so every entry is
// one line of the file. A tab inside a stored value separates the elements of a
// list value. A key with an empty value is an entry of its own, different from
// a missing key.
//
// Typed values are kept as text: Set(key, value) stores the value's text form,
// Get(key, variable) turns the stored text back into a value and leaves the
// variable alone when the stored text is empty (a missing key included).
//
// The store takes no lock; it is not used from two threads at the same time.
class NamedStrings {
public:
    // Reads the file; with an empty path an empty store with no file.
    explicit NamedStrings(const QString& file = QString());
    virtual ~NamedStrings();

    NamedStrings(const NamedStrings&) = delete;
    NamedStrings& operator=(const NamedStrings&) = delete;

    // Removes all entries by releasing the key table; LastFileUsed stays.
    virtual void Clear();
    // Removes the key's entry (the same as Set(key, "")).
    virtual void Clear(const QString& key);

    // Typed getters: leave the variable unchanged when the stored text is empty.
    virtual void Get(const QString& key, bool& value);             // "true" in any case is true
    virtual void Get(const QString& key, QColor& value);           // "RRGGBB", read opaque
    virtual void Get(const QString& key, QVector<double>& value);
    virtual void Get(const QString& key, double& value);
    virtual void Get(const QString& key, QVector<qint64>& value);
    virtual void Get(const QString& key, qint64& value);           // cut toward zero
    virtual void Get(const QString& key, QStringList& value);
    // The key's value when the key has an entry (also an empty one).
    virtual void Get(const QString& key, QString& value);
    // The folder item stored by SetFolderItem: an absolute path; the empty
    // text when the stored information names no item.
    virtual void GetFolderItem(const QString& key, QString& path);

    // Restores the window's left and top (geometry x and y) stored by
    // SetWindowPos; width and height are stored but never restored.
    virtual void GetWindowPos(const QString& key, QWidget* window);

    // The key table itself (not a copy), created empty on first use.
    virtual platform::Dictionary Items();

    // Replaces the whole contents by the entries of the file. A missing or
    // unreadable file leaves the store empty; the file is remembered either way.
    virtual void Read(const QString& file);
    // Writes every entry to the file, or to LastFileUsed when the path is
    // empty. The file is replaced whole or not at all; a failure is logged,
    // beeps and is reported to the user (unless the owner reports it itself,
    // ReportsSaveFailures), and the store keeps its entries. False when the
    // file could not be written; LastSaveFailure() then says why.
    virtual bool Save(const QString& file = QString());

    virtual void Set(const QString& key, bool value);              // true: "true"; false removes
    virtual void Set(const QString& key, const QColor& value);     // "RRGGBB", alpha dropped
    virtual void Set(const QString& key, const QVector<double>& value);
    virtual void Set(const QString& key, double value);
    virtual void Set(const QString& key, const QVector<qint64>& value);
    virtual void Set(const QString& key, const QVector<float>& value);
    virtual void Set(const QString& key, const QStringList& value);
    virtual void Set(const QString& key, const QString& value);
    // Keeps a string literal from choosing the Boolean setter.
    void Set(const QString& key, const char* value) { Set(key, QString::fromUtf8(value)); }
    // Stores the path's absolute form (Base64 of its UTF-8 text); an empty
    // path removes the key.
    virtual void SetFolderItem(const QString& key, const QString& path);

    // Stores left, top, width and height under key + "_LeftTopWidthHeight".
    virtual void SetWindowPos(const QString& key, QWidget* window);

    // The key's value when the key has an entry (also an empty one), else the default.
    virtual QString Get(const QString& key, const QString& defaultValue);

    // Dates as "YYYY-MM-DD HH:MM:SS" in local time. An invalid date stands for
    // no date: Set removes the key. Get first makes an invalid variable the
    // current local date and time, then sets it from the stored text; a text
    // that is no date throws platform::UnsupportedFormatException.
    virtual void Get(const QString& key, QDateTime& value);
    virtual void Set(const QString& key, const QDateTime& value);

    // The file of the last Read, or of the last Save that was given a file.
    QString LastFileUsed() const { return _LastFileUsed; }
    // True when the last Read was given a file that exists but could not be
    // opened or read. A missing file is no failure.
    bool ReadFailed() const { return _ReadFailed; }
    // True when the last Read found a file that is no text file of entries:
    // larger than kMaxFileSize, holding NUL bytes, or not UTF-8. Nothing of
    // it is taken; the store stays empty.
    bool ReadDamaged() const { return _ReadDamaged; }
    // Lines of the last Read that held text but no tab: such a line gives its
    // key no entry, so it is gone from the file after the next Save.
    qint64 LinesWithoutTab() const { return _LinesWithoutTab; }

    // Why the last Save failed, as the system put it ("No space left on
    // device"); empty after one that worked.
    QString LastSaveFailure() const { return _LastSaveFailure; }
    // False: a failed Save only logs; its owner tells the user (once while
    // the fault lasts) and tries again later.
    bool ReportsSaveFailures = true;

    // The largest file Read takes in.
    static constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

    // The platform's default text form of a number: no decimal point for whole
    // numbers, otherwise the shortest text that reads back to the same value;
    // a point as decimal separator in every locale.
    static QString NumberToText(double value);
    // Reads the longest number at the start of the text (sign, digits, point,
    // exponent), independent of the locale; 0 when the text begins with none.
    static double TextToNumber(const QString& text);

private:
    QString Separator() const;
    QString Value(const QString& key) const;

    QString _LastFileUsed;
    platform::Dictionary _Items = platform::Dictionary::nil();
    bool _ReadFailed = false;
    bool _ReadDamaged = false;
    qint64 _LinesWithoutTab = 0;
    QString _LastSaveFailure;
};
