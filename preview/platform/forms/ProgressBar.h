// The progress bar: Min, Max and Value as numbers of any range (Min below
// Max). It keeps its own values, so it works hidden and without a screen.
// Shown, it paints a new value at most every 50 ms: a job that sets it
// several times a page would otherwise spend its time repainting; the last
// value always shows.
#pragma once

#include <QElapsedTimer>
#include <QProgressBar>
#include <QTimer>

namespace KOLVEPreview {

class ProgressBar : public QProgressBar {
  public:
    explicit ProgressBar(QWidget* parent = nullptr);

    double Min() const { return min_; }
    double Max() const { return max_; }
    double Value() const { return value_; }
    // Min must stay below Max (else PlatformError 380); a Value left outside
    // the new range moves to its nearer end.
    void SetMin(double min);
    void SetMax(double max);
    // Outside Min..Max raises PlatformError 380.
    void SetValue(double value);

  private:
    void UpdateDisplay();
    void ShowSteps();
    double min_ = 0, max_ = 100, value_ = 0;
    QElapsedTimer shown_;
    QTimer pending_;
};

}  // namespace KOLVEPreview
