// Equal texts of a report share one string: a report repeats its sites,
// lists, users and dates row after row, and a cell costs its string's size
// only once. The pool stops growing at a bound, so texts that never repeat
// cost no more than without it.
#pragma once

#include <QByteArrayView>
#include <QSet>
#include <QString>

namespace KolveReport {

class TextPool {
  public:
    QString FromUtf8(QByteArrayView utf8) {
        if (utf8.isEmpty()) {
            return {};
        }
        QString text = QString::fromUtf8(utf8);
        if (const auto it = pool_.constFind(text); it != pool_.cend()) {
            return *it;
        }
        if (pool_.size() < kMaxTexts) {
            pool_.insert(text);
        }
        return text;
    }

  private:
    static constexpr qsizetype kMaxTexts = 1 << 16;
    QSet<QString> pool_;
};

}  // namespace KolveReport
