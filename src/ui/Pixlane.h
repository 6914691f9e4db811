#pragma once
#include "platform/Dictionary.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>

namespace ui { class SegmentedControl; }

// Small interface pictures loaded by name from the resources folder, and put
// on a segment of a segmented control. Only the normal resolution is used here.
namespace Pixlane {

// The resources folder; empty until the start-up sets it ("Resources" beside
// the program file). Main thread.
extern QString resourcesFolder;

enum class NSImageCacheMode : int { Default = 0 };

class PXPicture {
public:
    // From a normal and a high-resolution picture; only the normal one is kept.
    // Both absent: logged, the object is not valid. Only a high-resolution
    // one: throws platform::NilObjectException.
    PXPicture(std::shared_ptr<QImage> normal, std::shared_ptr<QImage> highResolution);
    // From a native image handle: not available on this desktop (logged; not valid).
    explicit PXPicture(void* nativeImage);
    ~PXPicture();

    // The picture held for a size: none on this desktop.
    std::shared_ptr<QImage> getMatchingRep(int width, int height) const;
    // The set size; throw platform::NilObjectException when there is none.
    float width() const;
    float height() const;
    bool isValid() const { return mpictureRef != nullptr; }
    // The picture at the set size: the held picture itself when the sizes
    // match, otherwise a new picture with the held one stretched over it.
    // The arguments play no part.
    std::shared_ptr<QImage> pictureValue(int width, int height) const;
    // The size, each value cut toward zero.
    void setSize(float width, float height);

    NSImageCacheMode cacheMode() const { return NSImageCacheMode::Default; }
    void setCacheMode(NSImageCacheMode) {}
    qint64 drawingMode() const { return mdrawingMode; }
    void setDrawingMode(qint64 mode);
    QString name() const { return QString(); }
    void setName(const QString&) {}
    bool isTemplate() const { return false; }
    void setTemplate(bool) {}
    void* NSImageRef() const { return mNSImageRef; }
    void* NSColorRef() const { return mNSColorRef; }
    bool hasPictureReps() const { return pictureReps.has_value(); }

private:
    std::shared_ptr<QImage> mpictureRef;
    std::optional<QSize> mySize;
    qint64 mdrawingMode = 0;
    std::optional<platform::Dictionary> pictureReps;
    void* mNSImageRef = nullptr;
    void* mNSColorRef = nullptr;
};
using PXPicturePtr = std::shared_ptr<PXPicture>;

// The first item of the resources folder whose name starts with the name's
// base (its last "." field dropped) and "." (ignoring case) and that opens as
// a picture; nullptr (and a debug-log line) when there is none.
PXPicturePtr imageNamed(const QString& name);

// Gives the segment the picture as its icon; nothing changes for an absent or
// invalid picture. A bad index throws the control's exception.
void setIcon(ui::SegmentedControl* control, int index, const PXPicturePtr& picture);

// Sets the size of a native image: nothing to do on this desktop.
void setImageSize(void* nativeImage, double width, double height);

} // namespace Pixlane
