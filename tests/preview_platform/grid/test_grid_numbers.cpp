// The grid's test for numbers (General alignment puts them on the right). It
// tells most texts by their characters alone; it must always agree with
// parsing them in the C locale and the user's.
#include <gtest/gtest.h>

#include <QLocale>
#include <random>

#include "platform/grid/GridNumbers.h"

using KOLVEPreview::grid::NumberTest;

namespace {

// The rule itself: a digit; only digits, blanks, punctuation, symbols and e;
// and a number, blanks at its ends aside, in the C locale or the user's.
bool ReadsAsNumber(const QString& text) {
    bool digit = false;
    for (QChar ch : text) {
        if (ch.isDigit()) {
            digit = true;
        } else if (!ch.isSpace() && !ch.isPunct() && !ch.isSymbol() && ch != u'e' && ch != u'E') {
            return false;
        }
    }
    if (!digit) {
        return false;
    }
    bool ok = false;
    QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok) {
        QLocale().toDouble(text.trimmed(), &ok);
    }
    return ok;
}

class UserLocale {
  public:
    explicit UserLocale(const QString& name) { QLocale::setDefault(QLocale(name)); }
    ~UserLocale() { QLocale::setDefault(previous_); }

  private:
    QLocale previous_;
};

TEST(GridNumbers, AgreesWithParsingInLocalesOfEveryKind) {
    const QStringList texts = {"17",          "+5",
                               "-0",          "007",
                               "1.5",         " 42 ",
                               "\t42\r\n",    ".5",
                               "1.",          "1,234",
                               "12,34",       "1,234.5",
                               "1.234,5",     "1 234",
                               "1\u00A0234",  "1\u202F234",
                               "1'234",       "1\u2019234",
                               "1e5",         "1E-5",
                               "1e400",       QString(400, u'9'),
                               "\u22125",     "5-",
                               "1-2",         "2026-12-22",
                               "12/22/2026",  "22.12.2026",
                               "10:15:33",    "1^5",
                               "1\u00D710^5", "\u0661\u0662\u066B\u0665",
                               "12 \u20AC",   "$5",
                               "(5)",         "5%",
                               "#",           "",
                               "--1",         "1.2.3",
                               "R1 C1",       "http://portal/1",
                               "4 2"};
    // Blanks, signs, separators and exponents of many locales, and what dates
    // and times are made of.
    const QString alphabet = QStringLiteral("0123456789+-.,eE ^/:'\u2212\u00A0\u202F\u066B\u0661");
    int localeNumber = 0;
    for (const char* name : {"C", "en_US", "de_DE", "fr_FR", "de_CH", "sv_SE", "ar_EG", "fa_IR"}) {
        UserLocale user(QString::fromLatin1(name));
        NumberTest isNumber;  // one per picture, as the grid uses it
        for (const QString& text : texts) {
            EXPECT_EQ(isNumber(text), ReadsAsNumber(text))
                << name << " [" << qPrintable(text) << "]";
        }
        for (char16_t ch = 1; ch < 0x80; ++ch) {
            for (const char* pattern : {"1%1", "%12", "1%12", "12%1345", "-1.5%1"}) {
                const QString text = QString::fromLatin1(pattern).arg(QChar(ch));
                EXPECT_EQ(isNumber(text), ReadsAsNumber(text))
                    << name << " [" << qPrintable(text) << "]";
            }
        }
        std::mt19937 random(static_cast<unsigned>(++localeNumber));
        for (int i = 0; i < 3000; ++i) {
            QString text;
            const int length = 1 + static_cast<int>(random() % 7);
            for (int j = 0; j < length; ++j) {
                text += alphabet[static_cast<qsizetype>(random() % alphabet.size())];
            }
            EXPECT_EQ(isNumber(text), ReadsAsNumber(text))
                << name << " [" << qPrintable(text) << "]";
        }
    }
}

}  // namespace
