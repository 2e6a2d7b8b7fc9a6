/*
 * Builds Qt widgets at twip positions under a parent that owns them, and puts range-checked
 * setters over Qt's scroll bar and timer. Both classes keep some properties in fields of their own
 * and, after a change, rewrite the Qt state from those fields together, so Min and Max, or
 * Interval and Enabled, can be set in either order. The setters with a range check it before they
 * store anything, so a rejected value leaves the old one in force.
 */
#include "platform/forms/Controls.h"

#include <algorithm>

#include "platform/base/PlatformError.h"

namespace KOLVEPreview {

namespace {
constexpr int kInt16Min = -32768, kInt16Max = 32767;

[[noreturn]] void InvalidValue(const QString& what) {
    throw PlatformError(kErrInvalidPropertyValue,
                        QStringLiteral("Invalid property value (%1)").arg(what));
}

void CheckInt16(int value, const char* name) {
    if (value < kInt16Min || value > kInt16Max) {
        InvalidValue(
            QStringLiteral("%1 %2 is outside -32768..32767").arg(QLatin1String(name)).arg(value));
    }
}

// The widget must already have its parent when it comes here: the reference handed back owns
// nothing.
template <class W>
W& Placed(W* widget, const TwipsRect& rect) {
    twips::Place(*widget, rect);
    return *widget;
}
}  // namespace

ScrollBar::ScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {
    // The Change event comes on release, not while the thumb is dragged.
    setTracking(false);
    setSingleStep(1);
    setPageStep(1);
    ApplyRange();
}

void ScrollBar::SetMin(int min) {
    CheckInt16(min, "Min");
    min_ = min;
    ApplyRange();
}

void ScrollBar::SetMax(int max) {
    CheckInt16(max, "Max");
    max_ = max;
    ApplyRange();
}

void ScrollBar::SetValue(int value) {
    // Min and Max may stand in either order, so the bounds are sorted first: with Min 10 and Max
    // 0, the values 0 to 10 pass.
    if (value < std::min(min_, max_) || value > std::max(min_, max_)) {
        InvalidValue(QStringLiteral("Value %1 is outside %2..%3").arg(value).arg(min_).arg(max_));
    }
    setValue(value);
}

void ScrollBar::SetSmallChange(int change) {
    if (change < 1 || change > kInt16Max) {
        InvalidValue(QStringLiteral("SmallChange %1 is outside 1..32767").arg(change));
    }
    setSingleStep(change);
}

void ScrollBar::SetLargeChange(int change) {
    if (change < 1 || change > kInt16Max) {
        InvalidValue(QStringLiteral("LargeChange %1 is outside 1..32767").arg(change));
    }
    setPageStep(change);
}

void ScrollBar::ApplyRange() {
    // A bar whose Min exceeds Max runs the other way.
    const bool reversed = min_ > max_;
    setInvertedAppearance(reversed);
    setInvertedControls(reversed);
    // Qt needs its minimum below its maximum, so Min 100 and Max 0 become the range 0..100 with
    // the bar mirrored. A value the new range leaves out is moved to the nearest end by Qt, which
    // emits valueChanged.
    setRange(std::min(min_, max_), std::max(min_, max_));
}

Timer::Timer(QObject* parent) : QTimer(parent) {
    Apply();
}

void Timer::SetInterval(int milliseconds) {
    if (milliseconds < 0 || milliseconds > 65535) {
        InvalidValue(QStringLiteral("Interval %1 is outside 0..65535").arg(milliseconds));
    }
    interval_ = milliseconds;
    Apply();
}

void Timer::SetEnabled(bool enabled) {
    enabled_ = enabled;
    Apply();
}

void Timer::Apply() {
    // Each change starts the count afresh.
    stop();
    // Qt would fire a timer of interval 0 on each pass of the event loop; here 0 means no ticks at
    // all.
    if (enabled_ && interval_ > 0) {
        start(interval_);
    }
}

QPushButton& AddCommandButton(QWidget& parent, const QString& caption, const TwipsRect& rect) {
    auto* button = new QPushButton(caption, &parent);
    button->setAutoDefault(false);
    return Placed(button, rect);
}

QLabel& AddLabel(QWidget& parent, const QString& caption, const TwipsRect& rect) {
    auto* label = new QLabel(caption, &parent);
    // Without this, Qt guesses the format and could read a caption containing tags as rich text.
    label->setTextFormat(Qt::PlainText);
    return Placed(label, rect);
}

QRadioButton& AddOptionButton(QWidget& parent, const QString& caption, const TwipsRect& rect) {
    return Placed(new QRadioButton(caption, &parent), rect);
}

QCheckBox& AddCheckBox(QWidget& parent, const QString& caption, const TwipsRect& rect) {
    return Placed(new QCheckBox(caption, &parent), rect);
}

void AtLeastOneLineHigh(QWidget& control) {
    // The larger of the two heights counts, in pixels until it is converted. A control that is
    // already high enough is left alone.
    const double line =
        PixelsToTwips(std::max(control.sizeHint().height(), control.fontMetrics().height()));
    if (twips::Height(control) < line) {
        twips::SetHeight(control, line);
    }
}

QComboBox& AddDropDownList(QWidget& parent, const TwipsRect& rect) {
    auto* list = new QComboBox(&parent);
    list->setEditable(false);
    return Placed(list, rect);
}

ScrollBar& AddScrollBar(QWidget& parent, Qt::Orientation orientation, const TwipsRect& rect) {
    return Placed(new ScrollBar(orientation, &parent), rect);
}

Timer& AddTimer(QWidget& parent, int intervalMilliseconds, bool enabled) {
    auto* timer = new Timer(&parent);
    // A new Timer starts out enabled, so setting the interval first would start it at once; this
    // way only the last call can.
    timer->SetEnabled(false);
    timer->SetInterval(intervalMilliseconds);
    timer->SetEnabled(enabled);
    return *timer;
}

QMenu& AddPopupMenu(QWidget& parent, const QString& caption) {
    auto* menu = new QMenu(caption, &parent);
    return *menu;
}

QAction& AddMenuItem(QMenu& menu, const QString& caption) {
    return *menu.addAction(caption);
}

}  // namespace KOLVEPreview
