// The controls of the print side's windows: thin helpers over Qt widgets,
// each placed in twips and owned by its parent widget (so by the form's
// client widget, and gone when the form unloads).
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QString>
#include <QTimer>

#include "platform/forms/Twips.h"

namespace KOLVEPreview {

// A scroll bar in the form's terms: 16-bit Min, Max (Min may exceed Max: the
// bar then runs the other way), Value, SmallChange, LargeChange. Values out of
// range raise PlatformError 380. valueChanged is the Change event: emitted on
// a click, on releasing the thumb (not while dragging), and when Value is set.
class ScrollBar : public QScrollBar {
  public:
    explicit ScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    int Min() const { return min_; }
    int Max() const { return max_; }
    int Value() const { return value(); }
    int SmallChange() const { return singleStep(); }
    int LargeChange() const { return pageStep(); }
    void SetMin(int min);
    void SetMax(int max);
    void SetValue(int value);         // within Min..Max
    void SetSmallChange(int change);  // 1..32767
    void SetLargeChange(int change);  // 1..32767

  private:
    void ApplyRange();
    int min_ = 0, max_ = 32767;
};

// A timer in the form's terms: it ticks every Interval milliseconds while
// Enabled and Interval > 0. Interval outside 0..65535 raises 380.
class Timer : public QTimer {
  public:
    explicit Timer(QObject* parent = nullptr);
    int Interval() const { return interval_; }
    void SetInterval(int milliseconds);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

  private:
    void Apply();
    int interval_ = 0;
    bool enabled_ = true;
};

// Factories: the control, placed at its design geometry, owned by parent.
// Captions may carry "&" mnemonics.
QPushButton& AddCommandButton(QWidget& parent, const QString& caption, const TwipsRect& rect);
QLabel& AddLabel(QWidget& parent, const QString& caption, const TwipsRect& rect);
QRadioButton& AddOptionButton(QWidget& parent, const QString& caption, const TwipsRect& rect);
QCheckBox& AddCheckBox(QWidget& parent, const QString& caption, const TwipsRect& rect);

// Makes a control at least one line of its font high, its top unchanged. The
// designs' small heights were made for smaller fonts than Qt's and would cut
// the descenders.
void AtLeastOneLineHigh(QWidget& control);
// A list to choose from (not editable).
QComboBox& AddDropDownList(QWidget& parent, const TwipsRect& rect);
ScrollBar& AddScrollBar(QWidget& parent, Qt::Orientation orientation, const TwipsRect& rect);
Timer& AddTimer(QWidget& parent, int intervalMilliseconds, bool enabled);
// A pop-up menu (not a menu bar); items are actions added with AddMenuItem.
QMenu& AddPopupMenu(QWidget& parent, const QString& caption);
QAction& AddMenuItem(QMenu& menu, const QString& caption);

}  // namespace KOLVEPreview
