#pragma once
// Makes Noto Sans CJK (CFF outlines in a .ttc collection, what desktops
// carry) the font that CJK characters of the given families fall back to,
// for the guard's lifetime, whatever other CJK fonts the machine has: where
// a TrueType CJK font is installed too, fontconfig may prefer it.
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QString>
#include <QStringList>

namespace testfonts {

inline const QString kNotoSansCjk = QStringLiteral("Noto Sans CJK JP");

class PinnedCjkFallback {
public:
    explicit PinnedCjkFallback(const QStringList& families)
        : m_families(families)
    {
        for (const QString& family : families) {
            // The family itself first (a name such as Arial that fontconfig
            // answers with a metric-compatible font keeps that font), then
            // Noto Sans CJK for what it lacks.
            const QString resolved = QFontInfo(QFont(family)).family();
            QFont::insertSubstitutions(family, {resolved, kNotoSansCjk});
        }
        refresh();
    }
    ~PinnedCjkFallback()
    {
        for (const QString& family : m_families)
            QFont::removeSubstitutions(family);
        refresh();
    }
    PinnedCjkFallback(const PinnedCjkFallback&) = delete;
    PinnedCjkFallback& operator=(const PinnedCjkFallback&) = delete;

    static bool available() { return QFontDatabase::hasFamily(kNotoSansCjk); }

private:
    // Qt keeps the fonts it made, with their fallbacks; dropping the
    // application fonts (none here) makes it forget them.
    static void refresh() { QFontDatabase::removeAllApplicationFonts(); }
    QStringList m_families;
};

} // namespace testfonts
