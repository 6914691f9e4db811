#pragma once
#include "browser/ksTimelineSlider.h"

#include <QImage>
#include <QPainter>
#include <QStringList>
#include <optional>
#include <vector>

// Moments by total seconds; slot 0 is the empty slot.
class TestMoments : public ksTimelineMoments {
public:
    std::vector<std::optional<double>> seconds{std::nullopt};
    bool noEntries = false;

    qint64 LastIndex() const override { return noEntries ? -1 : qint64(seconds.size()) - 1; }
    std::optional<double> TotalSecondsAt(qint64 i) const override { return seconds.at(std::size_t(i)); }

    void addMinute(qint64 minute, int second = 0) { seconds.push_back(double(minute * 60 + second)); }
    void addWithoutTime() { seconds.push_back(std::nullopt); }
};

// The slider with its drawing and press state opened up for tests, and a
// scale factor that the test chooses.
class TestSlider : public ksTimelineSlider {
public:
    explicit TestSlider(double scale = 1.0, QWidget* parent = nullptr) : ksTimelineSlider(parent), sf(scale)
    {
        SetAntialiasing(false);
    }
    double sf;
    double ScaleFactor() const override { return sf; }

    std::shared_ptr<TestMoments> moments()
    {
        auto m = std::make_shared<TestMoments>();
        Images = m;
        return m;
    }

    QImage paint()
    {
        QImage img(qMax(1, width()), qMax(1, height()), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        Paint(p, width(), height());
        return img;
    }

    using ksTimelineSlider::DidSmallChange;
    using ksTimelineSlider::DrawSlider;
    using ksTimelineSlider::DrawSlider_AquaPoint_Border;
    using ksTimelineSlider::DrawSlider_AquaPoint_Mask;
    using ksTimelineSlider::DrawTrack;
    using ksTimelineSlider::Draw_Border_Shadow;
    using ksTimelineSlider::HeldPressStep;
    using ksTimelineSlider::isMouseOver;
    using ksTimelineSlider::MaskedMask;
    using ksTimelineSlider::MouseDownTicks;
    using ksTimelineSlider::MouseOnKnob;
    using ksTimelineSlider::MouseOnKnobHigh;
    using ksTimelineSlider::Paint;
    using ksTimelineSlider::picBuffer;
    using ksTimelineSlider::SliderH;
    using ksTimelineSlider::SliderW;
    using ksTimelineSlider::SliderX;
    using ksTimelineSlider::SliderXHigh;
    using ksTimelineSlider::SliderY;
    using ksTimelineSlider::SliderYHigh;
};

// Collects the slider's log lines while it lives.
class SliderLog {
public:
    SliderLog()
    {
        ksTimelineSlider::SetLogSink([this](const QString& line) { lines << line; });
    }
    ~SliderLog() { ksTimelineSlider::SetLogSink({}); }
    QStringList lines;
};

inline QColor px(const QImage& img, int x, int y)
{
    return QColor::fromRgba(img.pixel(x, y));
}

inline int grey(const QImage& img, int x, int y)
{
    return qGray(img.pixel(x, y));
}
