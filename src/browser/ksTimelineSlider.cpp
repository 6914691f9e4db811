#include "browser/ksTimelineSlider.h"

#include "platform/DebugLog.h"
#include "platform/Exceptions.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QToolTip>
#include <cmath>

namespace {

ksTimelineSlider::LogSink& logSink()
{
    static ksTimelineSlider::LogSink sink;
    return sink;
}

// The second in which a paint failure was last logged, shared by all sliders.
qint64 g_lastPaintFailureSecond = 0;

// A held press on the track steps at most this often.
constexpr int kHoldStepMs = 100;

} // namespace

ksTimelineSlider::ksTimelineSlider(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false);
    m_holdTimer.setInterval(kHoldStepMs);
    connect(&m_holdTimer, &QTimer::timeout, this, &ksTimelineSlider::HeldPressStep);
}

ksTimelineSlider::~ksTimelineSlider() = default;

void ksTimelineSlider::SetLogSink(LogSink sink)
{
    logSink() = std::move(sink);
}

void ksTimelineSlider::log(const QString& message)
{
    if (logSink())
        logSink()(message);
    else
        platform::DebugLog(message);
}

double ksTimelineSlider::ScaleFactor() const
{
    return devicePixelRatioF();
}

qint64 ksTimelineSlider::Ticks()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed() * 60 / 1000;
}

// ---------------------------------------------------------------- model

void ksTimelineSlider::SetMinimum(qint64 v)
{
    if (v >= mMaximum)
        v = mMaximum - 1;
    if (mValueLow < v)
        mValueLow = v;
    mMinimum = v;
    update();
}

void ksTimelineSlider::SetMaximum(qint64 v)
{
    if (v <= mMinimum)
        v = mMinimum + 1;
    if (v < mValueHigh)
        mValueHigh = v;
    mMaximum = v;
    update();
}

void ksTimelineSlider::SetValue(qint64 v)
{
    if (v < mMinimum)
        v = mMinimum;
    if (v > mMaximum)
        v = mMaximum;
    mValue = v;
    update();
    if (ShowValueInTooltip && mType == Types::Single)
        showValueTooltip(QString::number(mValue) + QStringLiteral("%"));
    Q_EMIT ValueChange();
}

void ksTimelineSlider::SetValueLow(qint64 v)
{
    if (mValueHigh > 0 && v > mValueHigh)
        v = mValueHigh;
    if (v < mMinimum)
        v = mMinimum;
    mValueLow = v;
    update();
    if (ShowValueInTooltip && mType == Types::Range)
        showValueTooltip(QString::number(mValueLow) + QStringLiteral("% - ") + QString::number(mValueHigh)
                         + QStringLiteral("%"));
    Q_EMIT ValueChange();
}

void ksTimelineSlider::SetValueHigh(qint64 v)
{
    if (v < mValueLow)
        v = mValueLow;
    if (v > mMaximum)
        v = mMaximum;
    mValueHigh = v;
    update();
    if (ShowValueInTooltip && mType == Types::Range)
        showValueTooltip(QString::number(mValueLow) + QStringLiteral("% - ") + QString::number(mValueHigh)
                         + QStringLiteral("%"));
    Q_EMIT ValueChange();
}

void ksTimelineSlider::SetType(Types v)
{
    mType = v;
    update();
    Q_EMIT ValueChange();
}

void ksTimelineSlider::SetStyle(Styles v)
{
    mStyle = v;
    update();
}

void ksTimelineSlider::SetUseDefaultColors(bool v)
{
    mUseDefaultColors = v;
    update();
}

void ksTimelineSlider::SetVisualTracking(bool v)
{
    m_VisualTracking = v;
    update();
}

void ksTimelineSlider::SetAntialiasing(bool on)
{
    m_antialias = on;
    update();
}

void ksTimelineSlider::SetSliderBGColor(const QColor& c)
{
    mSliderBGColor = c;
    update();
}

void ksTimelineSlider::SetSliderBorderColor(const QColor& c)
{
    mSliderBorderColor = c;
    update();
}

void ksTimelineSlider::SetTrackBGColor(const QColor& c)
{
    mTrackBGColor = c;
    update();
}

void ksTimelineSlider::SetTrackBorderColor(const QColor& c)
{
    mTrackBorderColor = c;
    update();
}

void ksTimelineSlider::SetValueColor(const QColor& c)
{
    mValueColor = c;
    update();
}

QString ksTimelineSlider::StyleName(qint64 index) const
{
    switch (index) {
    case 0: return QStringLiteral("IndieDark");
    case 1: return QStringLiteral("Soft");
    case 2: return QStringLiteral("AquaRound");
    case 3: return QStringLiteral("GraphiteRound");
    case 4: return QStringLiteral("AquaPoint");
    case 5: return QStringLiteral("GraphitePoint");
    case 6: return QStringLiteral("LightHandles");
    case 7: return QStringLiteral("ModernDark");
    case 8: return QStringLiteral("BlueSky");
    default: return QString();
    }
}

void ksTimelineSlider::showValueTooltip(const QString& text)
{
    QPoint at;
    if (horizontalControl())
        at = QPoint(QCursor::pos().x(), mapToGlobal(QPoint(0, height())).y());
    else
        at = QPoint(mapToGlobal(QPoint(width(), 0)).x(), QCursor::pos().y());
    QToolTip::showText(at, text, this);
}

void ksTimelineSlider::FindValue(qint64 x)
{
    if (GraphicsWidth == 0 || !Images)
        return;

    // The pointer in pixels of the track picture: the buffer is drawn 5 points
    // in from either side and squeezed into the rest, and the track picture is
    // centred in the buffer.
    const double sf = ScaleFactor();
    const double bufferWidth = picBuffer ? double(picBuffer->Width()) : std::floor(width() * sf);
    const double dest = double(width()) - 10.0;
    if (dest <= 0 || bufferWidth <= 0)
        return;
    const double trackX = double(qint64(bufferWidth / 2 - double(GraphicsWidth) / 2));
    const double px = (double(x) - 5.0) * bufferWidth / dest - trackX;

    const double range = double(mMaximum - mMinimum);
    bool found = false;
    bool any = false;
    qint64 target = 0;
    qint64 latest = 0;
    for (qint64 i = 1; i <= Images->LastIndex(); ++i) {
        const std::optional<double> seconds = Images->TotalSecondsAt(i);
        if (!seconds)
            continue; // a moment without a time has no place on the track
        const qint64 m = ksSlider::MinuteNumber(*seconds);
        if (!any || m > latest)
            latest = m;
        any = true;
        const qint64 p = qint64(double(GraphicsWidth) / range * double(m - mMinimum));
        if (px < double(p)) {
            target = m;
            found = true;
            break;
        }
    }
    if (!any)
        return;
    // Right of every moment: the day's last moment.
    if (!found)
        target = latest;
    if (target == mValue)
        return;
    SetValue(target);
    if (mValue != target)
        log(QStringLiteral("Timeline scrubbing: value drifted from %1 to %2 = %3 difference")
                .arg(target)
                .arg(mValue)
                .arg(mValue - target));
}

// ---------------------------------------------------------------- pointer

void ksTimelineSlider::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::RightButton)
        return; // a contextual click records nothing
    const qint64 x = qint64(event->position().x());
    const qint64 y = qint64(event->position().y());
    if (x >= SliderX && x <= SliderX + SliderW && y >= SliderY && y <= SliderY + SliderH)
        MouseOnKnob = true;
    else if (mType == Types::Range && x >= SliderXHigh && x <= SliderXHigh + SliderW && y >= SliderYHigh
             && y <= SliderYHigh + SliderH)
        MouseOnKnobHigh = true;
    MouseDownTicks = Ticks();
    m_holdX = x;
    m_holdY = y;
    if (!MouseOnKnob && !MouseOnKnobHigh)
        m_holdTimer.start();
}

void ksTimelineSlider::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    qint64 x = qint64(event->position().x());
    const qint64 y = qint64(event->position().y());
    if (x < 0)
        x = 0;
    m_holdX = x;
    m_holdY = y;
    if (!isMouseOver || !(MouseOnKnob || MouseOnKnobHigh))
        return; // a press held on the track steps from the timer
    if (x == LastDragX && y == LastDragY)
        return;
    if (mType == Types::Single) {
        FindValue(x);
    } else {
        const double span = double(mMaximum - mMinimum);
        double v = 0;
        if (horizontalControl())
            v = double(x) / double(width()) * span + double(mMinimum);
        else
            v = double(mMaximum + mMinimum) - (double(y) / double(height()) * span + double(mMinimum));
        if (MouseOnKnobHigh)
            SetValueHigh(qint64(v));
        else
            SetValueLow(qint64(v));
    }
    LastDragX = x;
    LastDragY = y;
}

void ksTimelineSlider::HeldPressStep()
{
    if (!isMouseOver || MouseOnKnob || MouseOnKnobHigh)
        return;
    if (Ticks() - MouseDownTicks <= 10)
        return;
    if (mType == Types::Single)
        FindValue(m_holdX);
    else if (mType == Types::Range)
        trackStep(m_holdX, m_holdY, mSmallChange);
    repaint();
    DidSmallChange = true;
}

void ksTimelineSlider::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    m_holdTimer.stop();
    const qint64 x = qint64(event->position().x());
    const qint64 y = qint64(event->position().y());
    if (!MouseOnKnob && !MouseOnKnobHigh && !DidSmallChange) {
        if (mType == Types::Single)
            FindValue(x);
        else if (mType == Types::Range)
            trackStep(x, y, mClickChange);
        update();
    }
    MouseDownTicks = 0;
    DidSmallChange = false;
    MouseOnKnob = false;
    MouseOnKnobHigh = false;
}

void ksTimelineSlider::trackStep(qint64 x, qint64 y, qint64 step)
{
    if (horizontalControl()) {
        const double mid = double(SliderX) + double(SliderXHigh - SliderX) / 2;
        if (x > SliderXHigh + SliderW)
            SetValueHigh(mValueHigh + step);
        else if (double(x) > mid)
            SetValueHigh(mValueHigh - step);
        else if (x < SliderX)
            SetValueLow(mValueLow - step);
        else if (double(x) < mid)
            SetValueLow(mValueLow + step);
    } else {
        const double mid = double(SliderYHigh) - double(SliderYHigh - SliderY) / 2;
        if (y < SliderYHigh)
            SetValueHigh(mValueHigh + step);
        else if (double(y) < mid)
            SetValueHigh(mValueHigh - step);
        else if (double(y) > mid && y < SliderY)
            SetValueLow(mValueLow + step);
        else if (y > SliderY + SliderH)
            SetValueLow(mValueLow - step);
    }
}

void ksTimelineSlider::enterEvent(QEnterEvent* event)
{
    isMouseOver = true;
    QWidget::enterEvent(event);
}

void ksTimelineSlider::leaveEvent(QEvent* event)
{
    isMouseOver = false;
    QToolTip::hideText();
    QWidget::leaveEvent(event);
}

void ksTimelineSlider::keyPressEvent(QKeyEvent* event)
{
    event->ignore(); // keys are not the slider's: they go on to the window
}

void ksTimelineSlider::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept(); // the slider has no menu, and none of its owner's shows over it
}

// ---------------------------------------------------------------- painting

void ksTimelineSlider::paintEvent(QPaintEvent*)
{
    QPainter g(this);
    Paint(g, width(), height());
}

void ksTimelineSlider::Paint(QPainter& g, qreal w, qreal h)
{
    int step = 20;
    try {
        if (!Images || Images->LastIndex() < 0)
            return;
        // Step 60: the control is transparent; what lies under it shows
        // wherever the buffer's mask leaves it.
        step = 70;
        const double sf = ScaleFactor();
        const qint64 bw = qint64(w * sf);
        const qint64 bh = qint64(h * sf);
        if (!picBuffer) {
            step = 80;
            picBuffer = std::make_unique<ksMaskedPicture>(bw, bh);
        }
        step = 100;
        if (picBuffer->Width() != qint64(std::floor(w * sf)) || picBuffer->Height() != qint64(std::floor(h * sf))) {
            step = 110;
            picBuffer.reset();
            picBuffer = std::make_unique<ksMaskedPicture>(bw, bh);
        }
        step = 130;
        Repaint();
        step = 140;
        if (w - 10 > 0) {
            g.setRenderHint(QPainter::SmoothPixmapTransform, m_antialias);
            g.drawImage(QRectF(5, 0, w - 10, h), picBuffer->Flattened(),
                        QRectF(0, 0, picBuffer->Width(), picBuffer->Height()));
        }
        step = 150;
        if (m_VisualTracking && SliderW >= 1 && SliderH >= 1) {
            step = 170;
            g.setPen(QPen(QColor(255, 0, 0), 1.0));
            g.setBrush(Qt::NoBrush);
            g.drawRect(QRectF(SliderX + 0.5, SliderY + 0.5, SliderW - 1, SliderH - 1));
        }
    } catch (const platform::RuntimeException& e) {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        if (now != g_lastPaintFailureSecond) {
            g_lastPaintFailureSecond = now;
            log(QStringLiteral("TimeLine Paint error at line %1: %2").arg(step).arg(e.Message()));
        }
    } catch (const std::exception& e) {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        if (now != g_lastPaintFailureSecond) {
            g_lastPaintFailureSecond = now;
            log(QStringLiteral("TimeLine Paint error at line %1: %2").arg(step).arg(QString::fromLocal8Bit(e.what())));
        }
    }
}

bool ksTimelineSlider::horizontalBuffer() const
{
    return picBuffer ? picBuffer->Height() < picBuffer->Width() : horizontalControl();
}

ksSlider::KnobLayout ksTimelineSlider::knobLayout() const
{
    ksSlider::KnobLayout k;
    k.sliderX = SliderX;
    k.sliderY = SliderY;
    k.sliderXHigh = SliderXHigh;
    k.sliderYHigh = SliderYHigh;
    k.sliderW = SliderW;
    k.sliderH = SliderH;
    k.type = qint64(mType);
    return k;
}

void ksTimelineSlider::Repaint()
{
    ksMaskedPicture& buffer = *picBuffer;
    const qint64 bw = buffer.Width();
    const qint64 bh = buffer.Height();
    const bool horizontal = bh < bw;
    const double sf = ScaleFactor();

    QImage& mask = buffer.Mask();
    mask.fill(Qt::white);
    ksGraphics gb(buffer.Image(), m_antialias);
    ksGraphics gm(mask, m_antialias);

    struct Corner {
        qint64 x;
        qint64 y;
    };
    std::vector<Corner> corners;

    std::unique_ptr<ksMaskedPicture> knob = DrawSlider();
    if (knob) {
        const qint64 kw = knob->Width();
        const qint64 kh = knob->Height();
        const qint64 cy = qint64(double(bh) / 2 - double(kh) / 2);
        const qint64 cx = qint64(double(bw) / 2 - double(kw) / 2);
        SliderH = kh;
        SliderW = kw;
        const auto cornerFor = [&](qint64 v) {
            const double f = double(v - mMinimum) / double(mMaximum - mMinimum);
            if (horizontal)
                return Corner{qint64(double(bw - kw) * f), cy};
            qint64 y = bh - qint64(double(bh - kh) * f) - kh;
            if (y + kh > bh)
                y = bh - kh;
            if (y < 0)
                y = 0;
            return Corner{cx, y};
        };
        if (mType == Types::Single) {
            corners.push_back(cornerFor(mValue));
        } else {
            corners.push_back(cornerFor(mValueLow));
            corners.push_back(cornerFor(mValueHigh));
        }
        const std::unique_ptr<ksMaskedPicture> knobOverMask = MaskedMask(knob.get());
        for (const Corner& c : corners) {
            gb.DrawPicture(*knob, qreal(c.x), qreal(c.y));
            gm.DrawPicture(*knobOverMask, qreal(c.x), qreal(c.y));
        }
        SliderX = corners[0].x;
        SliderY = corners[0].y;
        if (corners.size() > 1) {
            SliderXHigh = corners[1].x;
            SliderYHigh = corners[1].y;
        }
    }

    std::unique_ptr<ksMaskedPicture> track = DrawTrack();
    if (track) {
        const qint64 tx = qint64(double(bw) / 2 - double(track->Width()) / 2);
        const qint64 ty = qint64(double(bh) / 2 - double(track->Height()) / 2);
        gb.DrawPicture(*track, qreal(tx), qreal(ty));
        gm.DrawImage(track->Mask(), qreal(tx), qreal(ty));
    }

    if (knob) {
        const std::unique_ptr<ksMaskedPicture> knobMask = MaskedMask(knob->MaskOrDerived());
        for (const Corner& c : corners) {
            gb.DrawPicture(*knob, qreal(c.x), qreal(c.y));
            gm.DrawPicture(*knobMask, qreal(c.x), qreal(c.y));
        }
        const auto toPoints = [sf](qint64 v) { return qint64(double(v) / sf); };
        SliderW = toPoints(SliderW);
        SliderH = toPoints(SliderH);
        SliderX = toPoints(SliderX);
        SliderY = toPoints(SliderY);
        if (corners.size() > 1) {
            SliderXHigh = toPoints(SliderXHigh);
            SliderYHigh = toPoints(SliderYHigh);
        }
    }
}

std::unique_ptr<ksMaskedPicture> ksTimelineSlider::MaskedMask(const ksMaskedPicture* pic)
{
    if (!pic)
        return nullptr;
    auto p = std::make_unique<ksMaskedPicture>(pic->Width(), pic->Height());
    const QImage flat = pic->Flattened();
    {
        QPainter g(&p->Image());
        g.drawImage(0, 0, flat);
    }
    {
        QPainter g(&p->Mask());
        g.drawImage(0, 0, flat);
    }
    return p;
}

std::unique_ptr<ksMaskedPicture> ksTimelineSlider::MaskedMask(const QImage& image)
{
    auto p = std::make_unique<ksMaskedPicture>(image.width(), image.height());
    {
        QPainter g(&p->Image());
        g.drawImage(0, 0, image);
    }
    {
        QPainter g(&p->Mask());
        g.drawImage(0, 0, image);
    }
    return p;
}

std::unique_ptr<ksMaskedPicture> ksTimelineSlider::Draw_Border_Shadow(qint64 width) const
{
    auto p = std::make_unique<ksMaskedPicture>(width, 3);
    p->Image().fill(QColor(75, 75, 75));
    QImage& m = p->Mask();
    for (int row = 0; row < 3; ++row) {
        const int grey = 100 + 50 * row;
        QRgb* line = reinterpret_cast<QRgb*>(m.scanLine(row));
        for (int x = 0; x < m.width(); ++x)
            line[x] = qRgb(grey, grey, grey);
    }
    return p;
}

std::unique_ptr<ksMaskedPicture> ksTimelineSlider::DrawSlider()
{
    switch (mStyle) {
    case Styles::IndieDark: return DrawSlider_IndieDark();
    case Styles::Soft: return DrawSlider_Soft();
    case Styles::AquaRound: return DrawSlider_AquaRound();
    case Styles::GraphiteRound: return DrawSlider_GraphiteRound();
    case Styles::AquaPoint: return DrawSlider_AquaPoint();
    case Styles::GraphitePoint: return DrawSlider_GraphitePoint();
    case Styles::LightHandles: return DrawSlider_LightHandles();
    case Styles::ModernDark: return DrawSlider_ModernDark();
    case Styles::BlueSky: return DrawSlider_BlueSky();
    }
    return nullptr;
}

std::unique_ptr<ksMaskedPicture> ksTimelineSlider::DrawTrack()
{
    switch (mStyle) {
    case Styles::IndieDark: return DrawTrack_IndieDark();
    case Styles::Soft: return DrawTrack_Soft();
    case Styles::AquaRound: return DrawTrack_AquaRound();
    case Styles::GraphiteRound: return DrawTrack_GraphiteRound();
    case Styles::AquaPoint: return DrawTrack_AquaPoint();
    case Styles::GraphitePoint: return DrawTrack_GraphitePoint();
    case Styles::LightHandles: return DrawTrack_GraphitePoint();
    case Styles::ModernDark: return DrawTrack_ModernDark();
    case Styles::BlueSky: return DrawTrack_BlueSky();
    }
    return nullptr;
}
