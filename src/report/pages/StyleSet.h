#pragma once
#include "report/pages/Types.h"

#include <QColor>
#include <span>

namespace ZRP_Vorlen {

enum class TextAlignment : qint64 { Default = 0, Left = 1, Center = 2, Right = 3, Justify = 4 };

// Decides which values may be stored in metadata and style sets, by the kind
// of the value (never by whether it could be converted): nothing, text,
// booleans and colours pass as they are, a 32-bit integer becomes a 64-bit
// integer, every other numeric kind a double. Anything else is refused and
// result is left untouched.
bool CastValue(const QVariant& value, QVariant& result);

// A small shared bag of drawing attributes. A missing key means "inherit";
// only ResolveStyle fills it from elsewhere. The typed getters read this set
// alone and fall back to their own defaults.
class StyleSet : public INameLookup {
public:
    StyleSet() = default;

    StylePtr Clone() const;
    bool HasKey(const QString& key) const override;
    bool HasStyle(QStringView key) const;
    QStringList Keys() const override;
    QVariant Lookup(const QString& key, const QVariant& defaultValue) const override;
    void Remove(const QString& key);
    // Throws KeyNotFoundException for a missing key.
    QVariant Value(const QString& key) const override;
    // Throws TypeMismatchException, leaving the set unchanged, for a value
    // that CastValue refuses.
    void setValue(const QString& key, const QVariant& value);

    // The stored value, or null when the key is missing (no copy made).
    const QVariant* find(QStringView key) const;

    QString TextFont() const;
    void setTextFont(const QString& v);
    double TextSize() const;
    void setTextSize(double v);
    QColor TextColor() const;
    void setTextColor(const QColor& v);
    bool TextBold() const;
    void setTextBold(bool v);
    bool TextItalic() const;
    void setTextItalic(bool v);
    bool TextUnderline() const;
    void setTextUnderline(bool v);
    // Throws KeyNotFoundException when the set holds no "TextAlign".
    TextAlignment TextAlign() const;
    void setTextAlign(TextAlignment v);
    // A number outside 0 to 4 stores nothing.
    void setTextAlign(qint64 v);
    QColor FillColor() const;
    void setFillColor(const QColor& v);
    QColor LineColor() const;
    void setLineColor(const QColor& v);
    double LineWidth() const;
    void setLineWidth(double v);

private:
    struct Entry {
        QString key;
        QVariant value;
    };
    QList<Entry> m_entries;   // insertion order; keys unique ignoring case
};

// One attribute for a drawn object: its own set first, then the style stack
// from the innermost entry (the last) outwards, then the default. The first
// set holding the key wins, even when it holds an empty value.
QVariant ResolveStyle(const StyleSet* style, QStringView key, const QVariant& defaultValue,
    std::span<const StylePtr> stack = {});
inline QVariant ResolveStyle(const StylePtr& style, QStringView key, const QVariant& defaultValue,
    std::span<const StylePtr> stack = {})
{
    return ResolveStyle(style.get(), key, defaultValue, stack);
}

// Converters for resolved values, as renderers need them.
double styleDouble(const QVariant& v, double fallback);
bool styleBool(const QVariant& v, bool fallback);
QColor styleColor(const QVariant& v, const QColor& fallback);
QString styleText(const QVariant& v, const QString& fallback);
TextAlignment styleAlignment(const QVariant& v);

} // namespace ZRP_Vorlen
