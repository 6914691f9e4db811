#include "browser/ksMomentPicture.h"

#include "capture/JpegFile.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <new>
#include <thread>
#include <vector>

namespace {

QImage readWhole(const QByteArray& data)
{
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.read();
}

int reduced(int side, int denominator)
{
    return (side + denominator - 1) / denominator;
}

} // namespace

ksMomentPicture::ksMomentPicture(const QImage& picture)
{
    if (picture.isNull())
        return;
    d = std::make_shared<Data>();
    d->size = picture.size();
    d->decoded = picture;
    d->denominator = 1;
}

ksMomentPicture ksMomentPicture::FromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ksMomentPicture();
    return FromData(file.readAll());
}

ksMomentPicture ksMomentPicture::FromData(const QByteArray& data)
{
    QSize size;
    if (!capture::readJpegSize(data, &size) || size.isEmpty())
        return ksMomentPicture(readWhole(data));
    ksMomentPicture p;
    p.d = std::make_shared<Data>();
    p.d->jpeg = data;
    p.d->size = size;
    return p;
}

int ksMomentPicture::Denominator(const QSize& full, int width, int height)
{
    // A reduced decoding that is scaled again by little (1920 pixels to
    // 1800, say) smears thin lines and text over two pixels each: such a
    // picture is decoded whole and scaled once. From twice the drawn size
    // or more, the second scaling averages whole pixels and the result looks
    // like the picture scaled once.
    for (int den : {8, 4, 2}) {
        const int w = reduced(full.width(), den);
        const int h = reduced(full.height(), den);
        if ((w == width && h == height) || (w >= 2 * qint64(width) && h >= 2 * qint64(height)))
            return den;
    }
    return 1;
}

bool ksMomentPicture::needsDecoding(int width, int height) const
{
    if (!d || d->size.isEmpty() || d->jpeg.isEmpty())
        return false;
    return d->decoded.isNull() || d->denominator > Denominator(d->size, width, height);
}

QVector<QImage> ksMomentPicture::ScaledEach(const QVector<Request>& requests)
{
    QVector<QImage> out(requests.size());
    // The requests whose pictures need decoding, each picture once: copies
    // share one decoding, which only one thread may make.
    std::vector<qsizetype> heavy;
    for (qsizetype i = 0; i < requests.size(); ++i) {
        const Request& r = requests[i];
        if (!r.picture || !r.picture->needsDecoding(r.width, r.height))
            continue;
        bool shared = false;
        for (qsizetype j : heavy)
            shared = shared || requests[j].picture->d == r.picture->d;
        if (!shared)
            heavy.push_back(i);
    }
    const auto run = [&](qsizetype i) {
        const Request& r = requests[i];
        try {
            out[i] = r.picture ? r.picture->Scaled(r.width, r.height) : QImage();
        } catch (const std::bad_alloc&) {
            out[i] = QImage(); // drawn as a picture short of memory: left out
        }
    };
    if (heavy.size() > 1) {
        std::vector<std::thread> workers;
        workers.reserve(heavy.size() - 1);
        for (size_t k = 1; k < heavy.size(); ++k)
            workers.emplace_back(run, heavy[k]);
        run(heavy[0]);
        for (std::thread& t : workers)
            t.join();
    } else if (heavy.size() == 1) {
        run(heavy[0]);
    }
    for (qsizetype i = 0; i < requests.size(); ++i) {
        if (std::find(heavy.begin(), heavy.end(), i) == heavy.end())
            run(i);
    }
    return out;
}

const QImage& ksMomentPicture::decodedFor(int width, int height) const
{
    const int den = Denominator(d->size, width, height);
    // A kept decoding at this reduction or a lesser one covers the size.
    if (!d->decoded.isNull() && d->denominator <= den)
        return d->decoded;
    if (d->jpeg.isEmpty())
        return d->decoded; // decoded whole from the start
    QImage out;
    if (capture::decodeJpeg(d->jpeg, den, &out)) {
        d->decoded = std::move(out);
        d->denominator = den;
        return d->decoded;
    }
    // What our decoder refuses (a CMYK picture, say) may still read whole.
    d->decoded = readWhole(d->jpeg);
    d->denominator = 1;
    d->jpeg.clear();
    d->size = d->decoded.size(); // empty when it does not read either
    return d->decoded;
}

QImage ksMomentPicture::Scaled(int width, int height) const
{
    if (!d || d->size.isEmpty() || width <= 0 || height <= 0)
        return QImage();
    const QImage& source = decodedFor(width, height);
    if (source.isNull())
        return QImage();
    if (source.width() == width && source.height() == height)
        return source;
    return source.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
