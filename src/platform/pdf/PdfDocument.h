#pragma once
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QPainter;

namespace platform {

namespace pdfcairo {
class PageWriter;
class WriterThread;
struct Op;
}

// The PDF writer behind the report engine's PDF output, on cairo's PDF
// surface (fonts subset and embedded, streams compressed); text is laid out
// by Qt as everywhere else and written as the glyphs Qt chose. Coordinates
// are points (1/72 inch) from the top-left corner of the page. Each page
// takes the size set before its Append. The document goes to a file through
// SafeSaveFile (the file appears only when CloseFile succeeds, so a failed or
// abandoned export leaves no half-written file and the old file whole) or
// into memory. Fonts are
// embedded by the writer. Drawing calls before the first page or after
// CloseFile do nothing.
//
// The calls are kept and written on other threads: a long document is
// shared out in runs of pages among a few writers, one cairo PDF each, and
// CloseFile joins their PDFs into one. The caller only records, so laying
// out the next page goes on while the last ones are written; with
// AppendPages the writers lay out their pages themselves.
class PdfDocument {
public:
    // Path modes of the shape calls.
    static constexpr int StrokeOnly = 4;   // outline in the stroke colour
    static constexpr int FillStroke = 5;   // fill in the fill colour, then outline

    // Font style bits of SetFont: the weight shifted left by 20 bits, italic 1,
    // underline 4.
    static constexpr qint64 StyleBold = 0x2BC00000;
    static constexpr qint64 StyleItalic = 1;
    static constexpr qint64 StyleUnderline = 4;

    // Text alignments of WriteFText.
    enum Align { AlignLeft = 0, AlignCenter = 1, AlignRight = 2, AlignJustify = 3 };

    // SetFont's answer when the family does not resolve to an installed font.
    static constexpr int FontNotFound = -2;

    PdfDocument();
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    // Starts a new PDF in the file, or in memory for an empty path. Throws
    // IOException when the file cannot be opened for writing.
    void CreateNewPDF(const QString& path);
    void SetPageWidth(double points);
    void SetPageHeight(double points);
    // Opens the next page with the current page size.
    void Append();
    void EndPage();
    // Finishes the document: a document without pages gets one empty page.
    // With a file, commits it; throws IOException (leaving no file behind)
    // when it cannot be written.
    void CloseFile();
    // The whole PDF of an in-memory document after CloseFile.
    QByteArray GetBuffer() const;
    int PageCount() const { return m_pages; }

    // Adds pages drawn by draw(document, first, count), which must Append
    // count pages, the first being page first of the pages asked for. A long
    // run is shared out: draw is then called on the writers' threads at once,
    // each with a document of its own that starts from this one's colours,
    // line width and font, so it must only read what it draws from. An
    // exception it raises comes out of CloseFile, which then writes nothing.
    void AppendPages(int pages, std::function<void(PdfDocument&, int, int)> draw);

    void SetStrokeColor(const QColor& color);
    void SetFillColor(const QColor& color);
    // Fill and stroke colour together; text is drawn in it.
    void SetColors(const QColor& color);
    void SetLineWidth(double points);

    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    void ClosePath(int mode);
    void Rectangle(double x, double y, double w, double h, int mode);
    void Ellipse(double x, double y, double w, double h, int mode);
    // rw and rh are the width and height of the corner arcs.
    void RoundRectEx(double x, double y, double w, double h, double rw, double rh, int mode);
    // Stretches the picture over the box; transparency in the picture is kept
    // as the image's soft mask. The same picture placed again is stored once.
    void InsertPicture(const QImage& picture, double x, double y, double w, double h);

    // Selects the font for WriteFText. Returns 0, or FontNotFound when no
    // installed family answers to the name (the writer then uses the system's
    // substitute). Fonts are always embedded; embed and codePage are accepted
    // for callers that state them.
    int SetFont(const QString& name, qint64 style, double size, bool embed = true, int codePage = 39);
    void SetTextRect(double x, double y, double w, double h);
    // Breaks the text into lines of the text rectangle's width, aligned, from
    // its top; only the lines that fit the rectangle's height are written.
    void WriteFText(int align, const QString& text);
    // Makes the fonts of a folder available; returns the number of fonts added.
    int AddFontSearchPath(const QString& path, bool recursive);

    // True when an installed font family answers to the name.
    static bool FontResolves(const QString& family);

    // Draws on the open page through a QPainter in points (nothing without a
    // page). The drawing may run later and on another thread, when the page
    // is written: it must hold what it draws by value. The painter's state is
    // restored after it.
    void Paint(std::function<void(QPainter&)> draw);

private:
    friend class pdfcairo::WriterThread;
    // A writer's own document: its calls go straight to the writer.
    PdfDocument(pdfcairo::PageWriter* writer, const std::vector<pdfcairo::Op>& start);
    struct Impl;
    std::unique_ptr<Impl> d;
    int m_pages = 0;
};

} // namespace platform
