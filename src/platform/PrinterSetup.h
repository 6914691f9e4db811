#pragma once
#include <QPageLayout>
#include <QString>
#include <memory>

namespace platform {

// The printer set-up a report keeps: the page layout, the chosen printer's
// name and the printing resolution, which the caller may cap. Page sizes in
// dots follow from the layout and the resolution.
//
// SetupString is a versioned text of our own ("KestromePrinterSetup 1" on its
// first line, then key=value lines). Reading one that is not ours, of a later
// version, or with values out of range keeps the defaults for what it cannot
// use; it never fails.
class PrinterSetup {
public:
    PrinterSetup();

    static constexpr int kVersion = 1;
    static constexpr int kDefaultResolution = 72;
    static constexpr int kMinResolution = 1;
    static constexpr int kMaxResolution = 9600;

    QPageLayout PageLayout() const { return m_layout; }
    // An invalid layout is ignored.
    void setPageLayout(const QPageLayout& layout);

    QString PrinterName() const { return m_printer; }
    void setPrinterName(const QString& name) { m_printer = name; }

    // The printer's own resolution (dots per inch), clamped to 1..9600.
    int Resolution() const { return m_resolution; }
    void setResolution(int dpi);

    // Caps on the resolution used (0 or less: no cap).
    int MaxHorizontalResolution = 0;
    int MaxVerticalResolution = 0;

    int HorizontalResolution() const;
    int VerticalResolution() const;
    // The full page in dots at the horizontal / vertical resolution.
    qint64 PageWidth() const;
    qint64 PageHeight() const;
    // The printable area's origin and size in dots.
    qint64 PageLeft() const;
    qint64 PageTop() const;
    qint64 Width() const;
    qint64 Height() const;
    bool Landscape() const { return m_layout.orientation() == QPageLayout::Landscape; }

    QString SetupString() const;
    void setSetupString(const QString& text);

private:
    QPageLayout m_layout;
    QString m_printer;
    int m_resolution = kDefaultResolution;
};

using PrinterSetupPtr = std::shared_ptr<PrinterSetup>;

} // namespace platform
