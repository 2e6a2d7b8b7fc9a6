#include "platform/grid/GridNumbers.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace KOLVEPreview::grid {

namespace {

// ASCII characters by what they may be in a number's text.
enum AsciiKind : std::uint8_t {
    kRefused,  // letters (but e and E) and control characters: never
    kDigit,
    kInNumber,  // blanks, signs, point, comma, e and E: in some locale
    kOther,     // other punctuation and symbols: only as a symbol of the user's locale
};

constexpr std::array<std::uint8_t, 0x80> MakeAsciiKinds() {
    std::array<std::uint8_t, 0x80> kinds{};  // kRefused
    for (char ch : std::string_view("!\"#$%&'()*/:;<=>?@[\\]^_`{|}~")) {
        kinds[static_cast<unsigned char>(ch)] = kOther;
    }
    for (char ch : std::string_view(" \t\n\v\f\r+-.,eE")) {
        kinds[static_cast<unsigned char>(ch)] = kInNumber;
    }
    for (char ch = '0'; ch <= '9'; ++ch) {
        kinds[static_cast<unsigned char>(ch)] = kDigit;
    }
    return kinds;
}
constexpr std::array<std::uint8_t, 0x80> kAscii = MakeAsciiKinds();

bool IsAsciiDigit(char16_t ch) {
    return ch >= u'0' && ch <= u'9';
}

// What QString::trimmed drops, within ASCII.
bool IsAsciiBlank(char16_t ch) {
    return ch == u' ' || (ch >= u'\t' && ch <= u'\r');
}

// An optional sign, digits, and optionally a point and more digits: a number
// in the C locale whatever the user's. Long ones are left to the parser (a
// few hundred digits overflow).
bool IsPlainDecimal(QStringView text) {
    qsizetype i = 0, end = text.size();
    while (i < end && IsAsciiBlank(text[i].unicode())) {
        ++i;
    }
    while (end > i && IsAsciiBlank(text[end - 1].unicode())) {
        --end;
    }
    if (end - i > 100) {
        return false;
    }
    if (i < end && (text[i] == u'+' || text[i] == u'-')) {
        ++i;
    }
    const qsizetype intStart = i;
    while (i < end && IsAsciiDigit(text[i].unicode())) {
        ++i;
    }
    if (i == intStart) {
        return false;
    }
    if (i == end) {
        return true;
    }
    if (text[i] != u'.') {
        return false;
    }
    const qsizetype fracStart = ++i;
    while (i < end && IsAsciiDigit(text[i].unicode())) {
        ++i;
    }
    return i == end && i > fracStart;
}

}  // namespace

bool NumberTest::operator()(const QString& text) {
    bool digit = false, ascii = true, signAfterDigit = false, otherAscii = false;
    char16_t previous = 0;
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80) {
            const std::uint8_t kind = kAscii[u];
            if (kind == kRefused) {
                return false;
            }
            if (kind == kDigit) {
                digit = true;
            } else if ((u == u'-' || u == u'+') && IsAsciiDigit(previous)) {
                signAfterDigit = true;
            }
            otherAscii |= kind == kOther;
        } else {
            ascii = false;
            if (ch.isDigit()) {
                digit = true;
            } else if (!ch.isSpace() && !ch.isPunct() && !ch.isSymbol()) {
                return false;
            }
        }
        previous = u;
    }
    if (!digit) {
        return false;
    }
    if (IsPlainDecimal(text)) {
        return true;
    }
    if (ascii) {
        // No locale takes a sign right after a digit (a date such as
        // 2026-12-22), nor a character outside its digits, signs,
        // separators and exponent (12/22/2026, 10:15:33).
        if (signAfterDigit) {
            return false;
        }
        if (otherAscii) {
            for (QChar ch : text) {
                if (kAscii[ch.unicode()] == kOther && !InUserSymbols(ch.unicode())) {
                    return false;
                }
            }
        }
    }
    return Parses(text);
}

bool NumberTest::InUserSymbols(char16_t ascii) {
    if (!userSymbols_) {
        const QLocale& user = User();
        userSymbols_.emplace();
        for (const QString& symbol :
             {user.decimalPoint(), user.groupSeparator(), user.negativeSign(), user.positiveSign(),
              user.exponential()}) {
            for (QChar ch : symbol) {
                if (ch.unicode() < 0x80) {
                    userSymbols_->set(ch.unicode());
                }
            }
        }
    }
    return userSymbols_->test(ascii);
}

bool NumberTest::Parses(const QString& text) {
    const QString trimmed = text.trimmed();
    bool ok = false;
    QLocale::c().toDouble(trimmed, &ok);
    if (!ok) {
        User().toDouble(trimmed, &ok);
    }
    return ok;
}

const QLocale& NumberTest::User() {
    if (!user_) {
        user_ = QLocale();
    }
    return *user_;
}

}  // namespace KOLVEPreview::grid
