#include "app/NamedStrings.h"

#include "platform/LenientReaders.h"
#include "platform/Variant.h"

#include "app/VIRariva.h"
#include "platform/AtomicFile.h"
#include "platform/Exceptions.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QWidget>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

const QChar kTab(u'\t');
const QChar kCR(u'\r');
const QChar kLF(u'\n');
const char* const kWindowPosSuffix = "_LeftTopWidthHeight";
const char* const kDateFormat = "yyyy-MM-dd HH:mm:ss";

// A text that cannot be one element of a stored value: it would split the
// list (tab) or the line of the file (carriage return, line feed).
bool breaksEntry(const QString& text)
{
    return text.contains(kTab) || text.contains(kCR) || text.contains(kLF);
}

bool breaksLine(const QString& text)
{
    return text.contains(kCR) || text.contains(kLF);
}


int clampToInt(qint64 v)
{
    return static_cast<int>(std::clamp<qint64>(v, std::numeric_limits<int>::min(),
                                               std::numeric_limits<int>::max()));
}

} // namespace

NamedStrings::NamedStrings(const QString& file)
{
    Read(file);
}

NamedStrings::~NamedStrings() = default;

void NamedStrings::Clear()
{
    _Items = platform::Dictionary::nil();
}

void NamedStrings::Clear(const QString& key)
{
    Set(key, QString());
}

QString NamedStrings::Separator() const
{
    return QString(kTab);
}

QString NamedStrings::Value(const QString& key) const
{
    return _Items.Lookup(key, QString()).toString();
}

platform::Dictionary NamedStrings::Items()
{
    if (_Items.isNil())
        _Items = platform::Dictionary();
    return _Items;
}

// ---- text values ----------------------------------------------------------

void NamedStrings::Set(const QString& key, const QString& value)
{
    Set(key, QStringList{value});
}

void NamedStrings::Set(const QString& key, const QStringList& value)
{
    if (value.isEmpty() || (value.size() == 1 && value.first().isEmpty())) {
        _Items.removeIfPresent(key);
        return;
    }
    // The separator goes by the index, not by what was appended before: when the
    // first element is left out, the text starts with a separator.
    QString text;
    const QString sep = Separator();
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (breaksEntry(value[i]))
            continue;
        if (i > 0)
            text += sep;
        text += value[i];
    }
    Items().setValue(key, text);
}

QString NamedStrings::Get(const QString& key, const QString& defaultValue)
{
    if (!_Items.HasKey(key))
        return defaultValue;
    return _Items.Value(key).toString();
}

void NamedStrings::Get(const QString& key, QString& value)
{
    if (_Items.HasKey(key))
        value = _Items.Value(key).toString();
}

void NamedStrings::Get(const QString& key, QStringList& value)
{
    const QString text = Value(key);
    if (text.isEmpty())
        return;
    value = text.split(Separator(), Qt::KeepEmptyParts);
}

// ---- file -----------------------------------------------------------------

void NamedStrings::Read(const QString& file)
{
    Clear();
    _LastFileUsed = file;
    _ReadFailed = false;
    _ReadDamaged = false;
    _LinesWithoutTab = 0;
    if (file.isEmpty())
        return;

    QFile f(file);
    if (!f.exists())
        return;
    if (!f.open(QIODevice::ReadOnly)) {
        _ReadFailed = true;
        return;
    }
    // Never more than the largest file that can be a settings file: a huge
    // one (or an endless device) is damaged, and reading it whole could take
    // all the memory there is.
    const QByteArray bytes = f.read(kMaxFileSize + 1);
    const bool readError = f.error() != QFileDevice::NoError;
    f.close();
    if (readError) {
        _ReadFailed = true;
        return;
    }
    if (bytes.size() > kMaxFileSize || bytes.contains('\0')) {
        _ReadDamaged = true;
        return;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        _ReadDamaged = true;
        return;
    }
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    // Lines end with CR LF, CR or LF, in any mix.
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start <= n) {
        qsizetype end = start;
        while (end < n && text[end] != kCR && text[end] != kLF)
            ++end;
        const QStringView line = QStringView(text).mid(start, end - start);

        const qsizetype tab = line.indexOf(kTab);
        const QStringView key = tab < 0 ? line : line.left(tab);
        if (tab < 0 && !line.isEmpty())
            ++_LinesWithoutTab;
        if (!key.isEmpty() && key != u"#") {
            const QStringView value = tab < 0 ? QStringView() : line.mid(tab + 1);
            if (value.isEmpty())
                _Items.removeIfPresent(key.toString());
            else
                Items().setValue(key.toString(), value.toString());
        }

        if (end >= n)
            break;
        start = end + 1;
        if (text[end] == kCR && start < n && text[start] == kLF)
            ++start;
    }
}

bool NamedStrings::Save(const QString& file)
{
    if (!file.isEmpty())
        _LastFileUsed = file;
    const QString path = _LastFileUsed;
    if (path.isEmpty())
        return true;

    QByteArray bytes;
    const QVector<QVariant> keys = _Items.Keys();
    const QVector<QVariant> values = _Items.Values();
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QString key = keys[i].toString();
        // A key that would split its line, or read back as another key, cannot
        // be written as one entry.
        if (breaksEntry(key))
            continue;
        QString value = values[i].toString();
        if (breaksLine(value))
            value.clear();
        bytes += key.toUtf8();
        bytes += '\t';
        bytes += value.toUtf8();
        bytes += '\n';
    }

    QString why;
    if (platform::writeFileAtomically(path, bytes, &why)) {
        _LastSaveFailure.clear();
        return true;
    }
    _LastSaveFailure = why.isEmpty() ? QStringLiteral("the file could not be written") : why;
    if (ReportsSaveFailures)
        QApplication::beep();
    VIRariva::DebugLog(QStringLiteral("Can't create the text file \"") + QFileInfo(path).absoluteFilePath()
                           + QLatin1Char('"'),
                       ReportsSaveFailures);
    return false;
}

// ---- numbers --------------------------------------------------------------

QString NamedStrings::NumberToText(double value)
{
    return platform::numberToText(value);
}

double NamedStrings::TextToNumber(const QString& text)
{
    return platform::textToNumber(text);
}

void NamedStrings::Set(const QString& key, double value)
{
    Set(key, NumberToText(value));
}

void NamedStrings::Get(const QString& key, double& value)
{
    const QString text = Value(key);
    if (!text.isEmpty())
        value = TextToNumber(text);
}

void NamedStrings::Get(const QString& key, qint64& value)
{
    const QString text = Value(key);
    if (!text.isEmpty())
        value = platform::clampToInt64(TextToNumber(text));
}

void NamedStrings::Set(const QString& key, const QVector<double>& value)
{
    QStringList texts;
    texts.reserve(value.size());
    for (double v : value)
        texts << NumberToText(v);
    Set(key, texts);
}

void NamedStrings::Set(const QString& key, const QVector<qint64>& value)
{
    QVector<double> numbers;
    numbers.reserve(value.size());
    for (qint64 v : value)
        numbers << static_cast<double>(v);
    Set(key, numbers);
}

void NamedStrings::Set(const QString& key, const QVector<float>& value)
{
    QVector<double> numbers;
    numbers.reserve(value.size());
    for (float v : value)
        numbers << static_cast<double>(v);
    Set(key, numbers);
}

void NamedStrings::Get(const QString& key, QVector<double>& value)
{
    QStringList parts;
    Get(key, parts);
    if (parts.isEmpty())
        return;
    value.resize(parts.size());
    for (qsizetype i = 0; i < parts.size(); ++i)
        value[i] = TextToNumber(parts[i]);
}

void NamedStrings::Get(const QString& key, QVector<qint64>& value)
{
    QStringList parts;
    Get(key, parts);
    if (parts.isEmpty())
        return;
    value.resize(parts.size());
    for (qsizetype i = 0; i < parts.size(); ++i)
        value[i] = platform::clampToInt64(TextToNumber(parts[i]));
}

// ---- Boolean and colour ---------------------------------------------------

void NamedStrings::Set(const QString& key, bool value)
{
    Set(key, value ? QStringLiteral("true") : QString());
}

void NamedStrings::Get(const QString& key, bool& value)
{
    const QString text = Value(key);
    if (!text.isEmpty())
        value = text.compare(u"true", Qt::CaseInsensitive) == 0;
}

void NamedStrings::Set(const QString& key, const QColor& value)
{
    static const char digits[] = "0123456789ABCDEF";
    const QColor rgb = value.toRgb();
    QString text;
    for (int c : {rgb.red(), rgb.green(), rgb.blue()}) {
        text += QLatin1Char(digits[c / 16]);
        text += QLatin1Char(digits[c % 16]);
    }
    Set(key, text);
}

void NamedStrings::Get(const QString& key, QColor& value)
{
    const QString text = Value(key);
    if (text.size() != 6)
        return;
    int n[6];
    for (int i = 0; i < 6; ++i) {
        const char16_t ch = text[i].unicode();
        if (ch >= u'0' && ch <= u'9')
            n[i] = ch - u'0';
        else if (ch >= u'A' && ch <= u'F')
            n[i] = ch - u'A' + 10;
        else if (ch >= u'a' && ch <= u'f')
            n[i] = ch - u'a' + 10;
        else
            return;
    }
    value = QColor(16 * n[0] + n[1], 16 * n[2] + n[3], 16 * n[4] + n[5]);
}

// ---- folder items ---------------------------------------------------------

void NamedStrings::SetFolderItem(const QString& key, const QString& path)
{
    if (path.isEmpty()) {
        Set(key, QString());
        return;
    }
    const QByteArray info = QFileInfo(path).absoluteFilePath().toUtf8();
    Set(key, QString::fromLatin1(info.toBase64()));
}

void NamedStrings::GetFolderItem(const QString& key, QString& path)
{
    const QString text = Value(key);
    if (text.isEmpty())
        return;
    // Information that does not decode to an absolute path names no item.
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    QString result;
    if (decoded) {
        result = QString::fromUtf8(*decoded);
        if (!QFileInfo(result).isAbsolute())
            result.clear();
    }
    path = result;
}

// ---- dates ----------------------------------------------------------------

void NamedStrings::Set(const QString& key, const QDateTime& value)
{
    if (!value.isValid()) {
        Set(key, QString());
        return;
    }
    Set(key, value.toLocalTime().toString(QLatin1String(kDateFormat)));
}

void NamedStrings::Get(const QString& key, QDateTime& value)
{
    const QString text = Value(key);
    if (text.isEmpty())
        return;
    if (!value.isValid())
        value = QDateTime::currentDateTime();
    QDateTime parsed = QDateTime::fromString(text, QLatin1String(kDateFormat));
    if (!parsed.isValid()) {
        const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        if (date.isValid())
            parsed = date.startOfDay();
    }
    if (!parsed.isValid())
        throw platform::UnsupportedFormatException(QStringLiteral("Not a date: ") + text);
    value = parsed;
}

// ---- window positions -----------------------------------------------------

void NamedStrings::SetWindowPos(const QString& key, QWidget* window)
{
    if (!window)
        return;
    const QRect g = window->geometry();
    Set(key + QLatin1String(kWindowPosSuffix),
        QVector<qint64>{g.x(), g.y(), g.width(), g.height()});
}

void NamedStrings::GetWindowPos(const QString& key, QWidget* window)
{
    if (!window)
        return;
    QVector<qint64> pos;
    Get(key + QLatin1String(kWindowPosSuffix), pos);
    if (pos.isEmpty())
        return;
    const QRect g = window->geometry();
    const int left = clampToInt(pos[0]);
    const int top = pos.size() >= 2 ? clampToInt(pos[1]) : g.y();
    // The stored position is that of the client area, which setGeometry places
    // (move places the frame, unknown before the window is shown). Only the
    // position changes: a window that was never resized keeps its own size.
    const bool resized = window->testAttribute(Qt::WA_Resized);
    window->setGeometry(QRect(QPoint(left, top), g.size()));
    window->setAttribute(Qt::WA_Resized, resized);
}
