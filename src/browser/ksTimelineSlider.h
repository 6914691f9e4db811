#pragma once
#include "browser/ksMaskedPicture.h"
#include "browser/ksSliderPrimitives.h"
#include "browser/ksTimelineMoments.h"

#include <QColor>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

// The timeline slider: a track over a range of integers with one knob (or a
// low and a high knob), drawn through an off-screen picture in one of nine
// styles. The screenshot browser uses it as its time scale over the day's
// capture moments, in minute numbers.
class ksTimelineSlider : public QWidget {
    Q_OBJECT
public:
    enum class Types : qint64 { Single = 0, Range = 1 };
    enum class Styles : qint64 {
        IndieDark = 0,
        Soft = 1,
        AquaRound = 2,
        GraphiteRound = 3,
        AquaPoint = 4,
        GraphitePoint = 5,
        LightHandles = 6,
        ModernDark = 7,
        BlueSky = 8,
    };

    explicit ksTimelineSlider(QWidget* parent = nullptr);
    ~ksTimelineSlider() override;

    qint64 Minimum() const { return mMinimum; }
    void SetMinimum(qint64 v);
    qint64 Maximum() const { return mMaximum; }
    void SetMaximum(qint64 v);
    qint64 Value() const { return mValue; }
    void SetValue(qint64 v);
    qint64 ValueLow() const { return mValueLow; }
    void SetValueLow(qint64 v);
    qint64 ValueHigh() const { return mValueHigh; }
    void SetValueHigh(qint64 v);
    Types Type() const { return mType; }
    void SetType(Types v);
    Styles Style() const { return mStyle; }
    void SetStyle(Styles v);
    bool UseDefaultColors() const { return mUseDefaultColors; }
    void SetUseDefaultColors(bool v);
    // Outlines the knob bounds that the pointer handling hit-tests.
    bool VisualTracking() const { return m_VisualTracking; }
    void SetVisualTracking(bool v);
    qint64 LargeChange() const { return mClickChange; }
    void SetLargeChange(qint64 v) { mClickChange = v; }
    qint64 SmallChange() const { return mSmallChange; }
    void SetSmallChange(qint64 v) { mSmallChange = v; }

    QColor SliderBGColor() const { return mSliderBGColor; }
    void SetSliderBGColor(const QColor& c);
    QColor SliderBorderColor() const { return mSliderBorderColor; }
    void SetSliderBorderColor(const QColor& c);
    QColor TrackBGColor() const { return mTrackBGColor; }
    void SetTrackBGColor(const QColor& c);
    QColor TrackBorderColor() const { return mTrackBorderColor; }
    void SetTrackBorderColor(const QColor& c);
    QColor ValueColor() const { return mValueColor; }
    void SetValueColor(const QColor& c);

    // Snaps Value to the first capture moment right of the pointer x (points
    // from the control's left edge).
    void FindValue(qint64 x);
    qint64 StyleCount() const { return 9; }
    QString StyleName(qint64 index) const;

    // Antialiased drawing (on by default); off gives exact pixels.
    bool Antialiasing() const { return m_antialias; }
    void SetAntialiasing(bool on);

    // Where the slider's log lines go. The default writes them to the
    // system debug log; the application routes them into its own log.
    using LogSink = std::function<void(const QString&)>;
    static void SetLogSink(LogSink sink);

    // The day's capture moments, shared with the owner (see ksTimelineMoments).
    std::shared_ptr<const ksTimelineMoments> Images;
    // Width in pixels of the last IndieDark track picture drawn.
    qint64 GraphicsWidth = 0;
    bool ShowValueInTooltip = false;

Q_SIGNALS:
    // Raised inside every set of Value, ValueLow, ValueHigh and Type.
    void ValueChange();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

    // Pixels per point on the display that shows the control.
    virtual double ScaleFactor() const;

    // Composes and draws the whole control into g (the paint event's work).
    void Paint(QPainter& g, qreal width, qreal height);
    // Composes picBuffer and updates the knob bounds.
    void Repaint();

    std::unique_ptr<ksMaskedPicture> DrawSlider();
    std::unique_ptr<ksMaskedPicture> DrawTrack();
    static std::unique_ptr<ksMaskedPicture> MaskedMask(const ksMaskedPicture* pic);
    static std::unique_ptr<ksMaskedPicture> MaskedMask(const QImage& image);
    std::unique_ptr<ksMaskedPicture> Draw_Border_Shadow(qint64 width) const;

    std::unique_ptr<ksMaskedPicture> DrawSlider_IndieDark();
    std::unique_ptr<ksMaskedPicture> DrawTrack_IndieDark();
    std::unique_ptr<ksMaskedPicture> DrawSlider_Soft();
    std::unique_ptr<ksMaskedPicture> DrawTrack_Soft();
    std::unique_ptr<ksMaskedPicture> DrawSlider_LightHandles();
    std::unique_ptr<ksMaskedPicture> DrawSlider_AquaPoint_Mask();
    std::unique_ptr<ksMaskedPicture> DrawSlider_AquaPoint_Border();
    std::unique_ptr<ksMaskedPicture> DrawSlider_GraphitePoint_Mask() { return DrawSlider_AquaPoint_Mask(); }
    std::unique_ptr<ksMaskedPicture> DrawSlider_GraphitePoint_Border() { return DrawSlider_AquaPoint_Border(); }
    std::unique_ptr<ksMaskedPicture> DrawSlider_AquaPoint();
    std::unique_ptr<ksMaskedPicture> DrawSlider_AquaRound();
    std::unique_ptr<ksMaskedPicture> DrawTrack_AquaPoint();
    std::unique_ptr<ksMaskedPicture> DrawTrack_AquaRound() { return DrawTrack_AquaPoint(); }
    std::unique_ptr<ksMaskedPicture> DrawSlider_GraphiteRound();
    std::unique_ptr<ksMaskedPicture> DrawSlider_GraphitePoint();
    std::unique_ptr<ksMaskedPicture> DrawTrack_GraphitePoint();
    std::unique_ptr<ksMaskedPicture> DrawTrack_GraphiteRound() { return DrawTrack_GraphitePoint(); }
    std::unique_ptr<ksMaskedPicture> DrawSlider_ModernDark();
    std::unique_ptr<ksMaskedPicture> DrawTrack_ModernDark();
    std::unique_ptr<ksMaskedPicture> DrawSlider_BlueSky();
    std::unique_ptr<ksMaskedPicture> DrawTrack_BlueSky();

    // Knob bounds: buffer pixels during a composition, points afterwards.
    qint64 SliderX = 0;
    qint64 SliderY = 0;
    qint64 SliderXHigh = 0;
    qint64 SliderYHigh = 0;
    qint64 SliderW = 0;
    qint64 SliderH = 0;

    bool isMouseOver = false;
    bool MouseOnKnob = false;
    bool MouseOnKnobHigh = false;
    bool DidSmallChange = false;
    qint64 MouseDownTicks = 0;
    qint64 LastDragX = 0;
    qint64 LastDragY = 0;

    std::unique_ptr<ksMaskedPicture> picBuffer;

    // Sixtieths of a second since the program started.
    static qint64 Ticks();
    // One step of a press held on the track.
    void HeldPressStep();

private:
    void showValueTooltip(const QString& text);
    void trackStep(qint64 x, qint64 y, qint64 step);
    bool horizontalBuffer() const;
    bool horizontalControl() const { return height() < width(); }
    ksSlider::KnobLayout knobLayout() const;
    static void log(const QString& message);

    // The IndieDark ticks, one per capture minute, onto the track picture.
    void drawTicks(QImage& track);

    qint64 mMinimum = 0;
    qint64 mMaximum = 100;
    qint64 mValue = 0;
    qint64 mValueLow = 0;
    qint64 mValueHigh = 0;
    qint64 mClickChange = 20;
    qint64 mSmallChange = 0;
    Styles mStyle = Styles::IndieDark;
    Types mType = Types::Single;
    bool mUseDefaultColors = false;
    bool m_VisualTracking = false;
    QColor mSliderBGColor = Qt::black;
    QColor mSliderBorderColor = Qt::black;
    QColor mTrackBGColor = Qt::black;
    QColor mTrackBorderColor = Qt::black;
    QColor mValueColor = Qt::black;
    bool m_antialias = true;

    QTimer m_holdTimer;
    qint64 m_holdX = 0;
    qint64 m_holdY = 0;
};
