#pragma once
#include "platform/graphics/TextLayout.h"
#include "report/render/RendererFrame.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QString>
#include <atomic>
#include <memory>
#include <vector>

namespace platform { class PdfDocument; }

namespace ZRP_VorlenDynaPDF {

using namespace ZRP_Vorlen;

// The PDF back end: writes the document walk as one PDF, into a file or, for
// an empty path, into memory (m_sBuffer after EndDocument). Page sizes are
// the pages' own, in points; the view of the callers is scale 1, origin 0, 0.
// Failing to open, write or close the file raises IOException and leaves no
// file behind.
class Renderer : public IRenderer, protected RendererFrame {
public:
    explicit Renderer(const QString& outputFile = QString());
    ~Renderer() override;
    // Draws into a document of someone else's: the pages of one writer.
    explicit Renderer(platform::PdfDocument* into);

    // Drawn with libzint as vectors in the box; data that does not encode
    // gives a grey box with the reason.
    void Barcode(const BarcodeItem& item, const View& view) override;
    void BeginDocument(const Document& document, const View& view) override;
    void BeginGroup(const GroupItem& group, const View& view) override;
    void BeginPage(const IPage& page, const View& view) override;
    void EndDocument(const Document& document, const View& view) override;
    void EndGroup(const GroupItem& group, const View& view) override;
    void EndPage(const IPage& page, const View& view) override;
    void Image(const ImageItem& item, const View& view) override;
    void Line(const LineItem& item, const View& view) override;
    void Oval(const OvalItem& item, const View& view) override;
    void PlainText(const TextItem& item, const View& view) override;
    void Rect(const RectItem& item, const View& view) override;
    // The pages go to the PDF document's writers, drawn on their threads.
    bool RenderPages(const Document& document, const View& view) override;
    void RoundRect(const RoundRectItem& item, const View& view) override;
    int SetFontsPath(const QString& folder, bool recursive);

    // For a document written in the background: counts the pages drawn and,
    // once stop is set, ends the drawing with a RuntimeException at the next
    // page (nothing is written then). Shared with the writers' threads.
    struct Progress {
        std::atomic<int> pages{0};
        std::atomic<bool> stop{false};
    };
    void setProgress(std::shared_ptr<Progress> progress) { m_progress = std::move(progress); }

    // The picture fitted to the box's proportions at 300 pixels per inch,
    // top-left, the uncovered strip white; the picture itself when the
    // proportions already agree.
    static QImage PadImage(const QImage& picture, qint64 width, qint64 height);

    QByteArray m_sBuffer;   // the PDF of an in-memory document

private:
    void ApplyLineStyle(const View& view, const Item& item);
    void shape(const Item& item, const View& view, int kind);

    QString m_fOut;
    std::shared_ptr<Progress> m_progress;
    std::unique_ptr<platform::PdfDocument> m_ownPDF;
    platform::PdfDocument* m_oPDF = nullptr;
    // Padded pictures by source and box, so a repeated picture is stored
    // once; shared with the renderers of the writers' threads.
    struct PaddedPictures {
        QMutex lock;
        QHash<QString, QImage> byKey;
    };
    std::shared_ptr<PaddedPictures> m_padded = std::make_shared<PaddedPictures>();

    // What a text's style and the styles around it that set text keys
    // resolve to. A report writes thousands of texts in a handful of such
    // combinations; the entries hold their styles, so no address is reused
    // while they are kept.
    struct TextLook {
        StylePtr own;
        QList<StylePtr> stack;
        double scale = 1;
        double size = 13;
        qint64 style = 0;
        QColor color;
        QString font;
        int align = 0;
        platform::TextStyle cut;   // what an unwrapped text is cut to its width in
    };
    const TextLook& textLook(const StylePtr& own, const View& view);
    // An unwrapped text cut to the width as the preview cuts it. A report
    // writes the same labels and values again and again: the cuts are kept,
    // shared with the renderers of the writers' threads.
    QString cutToWidth(const QString& text, const platform::TextStyle& style, double width);
    struct CutKey {
        QString text;
        platform::TextStyle style;
        double width;
        bool operator==(const CutKey&) const = default;
    };
    friend size_t qHash(const CutKey& k, size_t seed)
    {
        return qHashMulti(seed, k.text, k.style.family, k.style.size, k.style.bold, k.style.italic, k.style.underline,
            k.width);
    }
    struct CutTexts {
        QMutex lock;
        QHash<CutKey, QString> byKey;
    };
    std::shared_ptr<CutTexts> m_cuts = std::make_shared<CutTexts>();
    std::vector<TextLook> m_looks;
    // Whether a style sets any of the keys a text is drawn with, by style;
    // the pages hold their styles while they are drawn.
    bool setsText(const StylePtr& style);
    QHash<const StyleSet*, bool> m_setsText;
};

} // namespace ZRP_VorlenDynaPDF
