/*
 * Maps a double value between Min and Max onto the widget's integer steps and limits how often it
 * repaints. The setters check and store the number, then UpdateDisplay either paints at once or
 * leaves it to a single-shot timer, which paints whatever value is current when it fires.
 */
#include "platform/forms/ProgressBar.h"

#include <algorithm>
#include <cmath>

#include "platform/base/PlatformError.h"

namespace KOLVEPreview {

namespace {
// The widget's own integer range; our values map onto it.
constexpr int kSteps = 1000;
// About 20 paints a second.
constexpr int kPaintInterval = 50;  // ms

[[noreturn]] void InvalidValue(const char* what) {
    throw PlatformError(kErrInvalidPropertyValue,
                        QStringLiteral("Invalid property value (%1)").arg(QLatin1String(what)));
}
}  // namespace

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent) {
    setRange(0, kSteps);
    setTextVisible(false);
    pending_.setSingleShot(true);
    connect(&pending_, &QTimer::timeout, this, [this] { ShowSteps(); });
    UpdateDisplay();
}

void ProgressBar::SetMin(double min) {
    // Min is compared with the present Max, so moving the range from 0..100 to 200..300 needs
    // SetMax first.
    if (!std::isfinite(min) || min >= max_) {
        InvalidValue("Min must be below Max");
    }
    min_ = min;
    value_ = std::clamp(value_, min_, max_);
    UpdateDisplay();
}

void ProgressBar::SetMax(double max) {
    if (!std::isfinite(max) || max <= min_) {
        InvalidValue("Max must be above Min");
    }
    max_ = max;
    value_ = std::clamp(value_, min_, max_);
    UpdateDisplay();
}

void ProgressBar::SetValue(double value) {
    // Written as a negation so that NaN, which fails both comparisons, is rejected too.
    if (!(value >= min_ && value <= max_)) {
        InvalidValue("Value must lie between Min and Max");
    }
    value_ = value;
    UpdateDisplay();
}

void ProgressBar::UpdateDisplay() {
    if (!isVisible() || !shown_.isValid() || shown_.elapsed() >= kPaintInterval) {
        ShowSteps();
    } else if (!pending_.isActive()) {
        // With 20 ms gone since the last paint, the timer waits the other 30. Further values do
        // not restart it, so a steady stream cannot keep putting the paint off.
        pending_.start(static_cast<int>(kPaintInterval - shown_.elapsed()));
    }
}

void ProgressBar::ShowSteps() {
    pending_.stop();
    shown_.start();
    // With Min 0 and Max 200, a value of 50 gives step 250. The divisor is never zero because the
    // setters keep Min below Max.
    setValue(static_cast<int>(std::lround((value_ - min_) / (max_ - min_) * kSteps)));
}

}  // namespace KOLVEPreview
