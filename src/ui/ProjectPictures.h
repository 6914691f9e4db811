#pragma once
#include <QIcon>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// One project picture: one representation per resolution, in rising order
// (each QImage carries its device pixel ratio: 1, 2, 3).
class Picture {
public:
    explicit Picture(QList<QImage> representations);
    const QImage& image() const { return m_reps.first(); }
    const QList<QImage>& representations() const { return m_reps; }
    int width() const { return image().width(); }
    int height() const { return image().height(); }
    QPixmap pixmap() const;
    // Every representation, for icons drawn at any scale.
    QIcon icon() const;

private:
    QList<QImage> m_reps;
};
using PicturePtr = std::shared_ptr<const Picture>;

namespace ProjectPictures {

// How the accessors open their files: a list of file names in rising
// resolution (image-set pictures), or one file name (resource pictures). A
// lookup gives the picture, nullptr, or throws.
struct Lookups {
    std::function<PicturePtr(const QStringList& files)> imageSet;
    std::function<PicturePtr(const QString& file)> resource;
};
// Installs lookups (tests) and returns the previous ones; empty members
// restore the file lookups of the pictures folder.
Lookups setLookups(Lookups lookups);

// The folder of the shipped picture files: beside the program file, the
// folder "<program name> Resources" when it exists, else "Resources".
QString picturesFolder();
// Overrides the folder (empty: the default above).
void setPicturesFolder(const QString& folder);

// The file lookups themselves, over picturesFolder().
PicturePtr loadImageSet(const QStringList& files);
PicturePtr loadResource(const QString& file);

// Forgets every cached picture (tests).
void resetCacheForTesting();

// The names of all project pictures (accessor names) and of every shipped file.
QStringList pictureNames();
QStringList shippedFiles();

} // namespace ProjectPictures

// The accessors: each opens its picture on first success and keeps it for the
// rest of the run; no picture (nullptr) is not kept, so the next call tries
// again. Main thread only.
PicturePtr StatusIcon();
PicturePtr CameraBW();
PicturePtr about();
PicturePtr back_14();
PicturePtr back_14_faster();
PicturePtr back_14_fastest();
PicturePtr play_14();
PicturePtr next_14();
PicturePtr next_14_faster();
PicturePtr next_14_fastest();
PicturePtr back_14_white();
PicturePtr back_14_faster_white();
PicturePtr back_14_fastest_white();
PicturePtr play_14_white();
PicturePtr next_14_white();
PicturePtr next_14_faster_white();
PicturePtr next_14_fastest_white();
PicturePtr gear_16();
PicturePtr picAdd();
PicturePtr picDelete();
PicturePtr picEdit();
PicturePtr picText();
PicturePtr picRect();
PicturePtr picOval();
PicturePtr picLine();
PicturePtr picImage();
PicturePtr picBarcode();
PicturePtr ChkSmallWin();
PicturePtr ChkSmallCheckedWin();
PicturePtr ChkSmallOtherWin();
PicturePtr picGradient();
