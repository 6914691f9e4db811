#pragma once
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QVector>
#include <memory>

// One screenshot of the moment shown, as the browser holds it: the file's
// bytes as read from disk and the picture's full size, decoded only at the
// size it is drawn. A JPEG screenshot is decoded with libjpeg's reduction
// (1/2, 1/4, 1/8) as far as the result is exactly the drawn size or still
// twice as large, then smoothly scaled the rest of the way (a picture only a
// little larger than the drawn size is decoded whole: scaled twice, its text
// would blur); the decoded picture is kept, so
// drawing the same moment again at a size the kept picture still covers
// decodes nothing. Copies share the picture. Main thread only.
class ksMomentPicture {
public:
    // No picture.
    ksMomentPicture() = default;
    // A picture decoded already.
    explicit ksMomentPicture(const QImage& picture);

    // Reads the file. A JPEG file is only measured here; a file in another
    // format is decoded whole. An unreadable file gives the null picture.
    static ksMomentPicture FromFile(const QString& path);
    // The same from the bytes of a file.
    static ksMomentPicture FromData(const QByteArray& data);

    bool isNull() const { return size().isEmpty(); }
    // The full size of the picture; empty for a null picture, and for a
    // JPEG picture found not to decode.
    QSize size() const { return d ? d->size : QSize(); }
    int width() const { return size().width(); }
    int height() const { return size().height(); }

    // The whole picture scaled smoothly to width x height (both at least 1),
    // the picture itself at its full size. Null when it does not decode; the
    // picture's size is then empty from here on.
    QImage Scaled(int width, int height) const;

    // One picture to bring to a drawn size.
    struct Request {
        const ksMomentPicture* picture;
        int width;
        int height;
    };
    // Scaled for each request, in the same order. Pictures still to be
    // decoded are decoded side by side on worker threads, one each (a
    // moment's displays are decoded at the same time).
    static QVector<QImage> ScaledEach(const QVector<Request>& requests);

    // The reduction that decoding for a drawn size of width x height uses:
    // the largest of 8, 4, 2 whose reduced sides equal both or reach twice
    // both, else 1.
    static int Denominator(const QSize& full, int width, int height);

private:
    struct Data {
        QByteArray jpeg;   // the file's bytes while decoding is pending
        QSize size;        // the full size
        QImage decoded;    // the last decoding, reduced by denominator
        int denominator = 0;
    };
    // The decoding for a drawn size of width x height; null on failure.
    const QImage& decodedFor(int width, int height) const;
    // Whether drawing at width x height needs a decoding first.
    bool needsDecoding(int width, int height) const;

    std::shared_ptr<Data> d;
};
