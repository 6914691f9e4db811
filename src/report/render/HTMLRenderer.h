#pragma once
#include "report/render/RendererFrame.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

namespace ZRP_Vorlen {

// The HTML back end: one page walk becomes one HTML 4.01 Transitional file
// (UTF-8, CR LF line ends) of absolutely positioned elements in points, with
// a style sheet built from the style sets met on the way. Text is escaped;
// font names and alignments from the report file are whitelisted, so a
// report cannot inject markup or script.
class HTMLRenderer : public IRenderer, protected RendererFrame {
public:
    explicit HTMLRenderer(const QString& outputFile);

    // Pushes the set and registers a rule for the keys the set itself holds.
    void AddStyle(const StylePtr& style, bool isPage, const View& view);
    // Drawn with libzint into a picture element of the box.
    void Barcode(const BarcodeItem& item, const View& view) override;
    void BeginDocument(const Document& document, const View& view) override;
    void BeginGroup(const GroupItem& group, const View& view) override;
    void BeginPage(const IPage& page, const View& view) override;
    void EndDocument(const Document& document, const View& view) override;
    void EndGroup(const GroupItem& group, const View& view) override;
    // Writes the page file; IOException when it cannot be written.
    void EndPage(const IPage& page, const View& view) override;
    QString GetHeader(const IPage& page, const View& view) const;
    // The page file as written, or the empty text without one.
    QString GetHTML() const;
    QString GetStylesCSS() const;
    void Image(const ImageItem& item, const View& view) override;
    void InitHTML();
    void Line(const LineItem& item, const View& view) override;
    void Oval(const OvalItem& item, const View& view) override;
    void PlainText(const TextItem& item, const View& view) override;
    void Rect(const RectItem& item, const View& view) override;
    void RoundRect(const RoundRectItem& item, const View& view) override;

    // Six upper-case hex digits (red, green, blue), or "transparent" for a
    // fully transparent colour.
    static QString HTMLColor(const QColor& color);
    // PNG data as Base64 with a line break after every 76 characters.
    static QString PictureBase64(const QImage& picture);
    // A font name reduced to letters, digits, blanks, "-", "_" and ",".
    static QString SafeFontName(const QString& name);

private:
    QString GetStyle(const StylePtr& style, const View& view) const;
    QString registerBody(const QString& body, bool isPage) const;
    void shape(const Item& item, const View& view, QString html);

    struct Rule {
        QString key;
        QString body;
    };
    mutable QList<Rule> dictStyles;   // the style dictionary, in insertion order
    QStringList m_arsHTML;
    QString m_fOut;
};

} // namespace ZRP_Vorlen
