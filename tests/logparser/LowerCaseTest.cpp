#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "LowerCase.h"

using DUVEzo::LowerCaser;

namespace {

std::string IcuLower(const std::string& text, const char* locale) {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(text);
    s.toLower(icu::Locale(locale));
    std::string out;
    s.toUTF8String(out);
    return out;
}

// The byte loop must give exactly ICU's answer for every ASCII text, under
// locales whose case rules differ (Turkish, Azeri, Lithuanian, Greek, Dutch).
TEST(LowerCaseTest, FastPathAgreesWithIcuForAsciiUnderEveryLocale) {
    for (const char* locale : {"en_US", "tr_TR", "az_AZ", "lt_LT", "el_GR", "nl_NL", "", "tr"}) {
        SCOPED_TRACE(locale);
        LowerCaser lower(locale);
        for (int a = 1; a < 128; ++a) {
            for (char b : {'\0', 'I', 'i', 'J', '.', 'Z'}) {
                std::string text(1, static_cast<char>(a));
                if (b != 0) {
                    text += static_cast<char>(b);
                }
                ASSERT_EQ(lower.Lower(text), IcuLower(text, locale)) << text;
            }
        }
        EXPECT_EQ(lower.Lower("HTTP://PORTAL/Sites/IT/"),
                  IcuLower("HTTP://PORTAL/Sites/IT/", locale));
    }
}

// Texts of every length up to a few words, with a non-ASCII letter, a letter
// that lowers to a longer text, or an ill-formed byte at each place or none,
// through both forms; the buffer form reuses one buffer that last held a
// longer text.
TEST(LowerCaseTest, AgreesWithIcuAtEveryLengthAndPlace) {
    for (const char* locale : {"en_US", "tr_TR"}) {
        SCOPED_TRACE(locale);
        LowerCaser lower(locale);
        std::string buffer(100, '#');
        for (std::size_t length = 0; length <= 33; ++length) {
            std::string ascii;
            for (std::size_t i = 0; i < length; ++i) {
                ascii += "AbZ/y@[`I"[i % 9];
            }
            for (std::size_t at = 0; at <= length; ++at) {
                for (const char* other : {"\u00C9", "\u0130\u0130\u0130", "\xFF", "\xC3"}) {
                    std::string text = ascii;
                    if (at < length) {
                        text.replace(at, 1, other);
                    }
                    const std::string expected = IcuLower(text, locale);
                    ASSERT_EQ(lower.Lower(text), expected) << text;
                    ASSERT_EQ(lower.LowerInto(text, buffer), expected) << text;
                }
            }
        }
    }
}

TEST(LowerCaseTest, FollowsTheLanguageRules) {
    struct Case {
        const char* locale;
        const char* text;
        const char* lower;
    };
    for (Case c : {
             Case{"tr_TR", "TITLE", "t\u0131tle"},
             Case{"tr_TR", "\u0130stanbul", "istanbul"},
             Case{"az_AZ", "I", "\u0131"},
             Case{"en_US", "TITLE", "title"},
             Case{"en_US", "\u0130", "i\u0307"},
             Case{"lt_LT", "\u00CC", "i\u0307\u0300"},
             Case{"en_US", "\u00C9COLE Caf\u00C9", "\u00E9cole caf\u00E9"},
             Case{"el_GR", "\u039F\u0394\u039F\u03A3", "\u03BF\u03B4\u03BF\u03C2"},
             Case{"en_US", "", ""},
         }) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.text);
        EXPECT_EQ(LowerCaser(c.locale).Lower(c.text), c.lower);
    }
}

TEST(LowerCaseTest, DefaultIsIcusCurrentLocale) {
    icu::Locale saved = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("tr_TR"), status);
    ASSERT_TRUE(U_SUCCESS(status));
    EXPECT_EQ(LowerCaser().Lower("SITES/IT"), "s\u0131tes/\u0131t");
    icu::Locale::setDefault(saved, status);
    EXPECT_EQ(LowerCaser("en_US").Lower("SITES/IT"), "sites/it");
}

}  // namespace
