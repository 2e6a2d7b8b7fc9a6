// Lower-casing by the language rules of a locale, as every comparison of the
// import needs it.
#pragma once

#include <unicode/locid.h>

#include <string>
#include <string_view>

namespace DUVEzo {

// One per thread of work: it keeps scratch space between calls.
class LowerCaser {
  public:
    // The locale in effect now: ICU's default, which follows the environment.
    LowerCaser();
    // A given ICU locale id, e.g. "tr_TR".
    explicit LowerCaser(const std::string& localeId);

    // Replaces out with the lower-case form of the UTF-8 text.
    void Lower(std::string_view text, std::string& out) const;
    std::string Lower(std::string_view text) const;
    // The same into a buffer that is only ever grown, so a caller that keeps
    // it pays for no fill or allocation per text. The view is valid until
    // the buffer is used again.
    std::string_view LowerInto(std::string_view text, std::string& buffer) const;

    const char* LocaleId() const { return locale_.getName(); }

  private:
    void LowerWithIcu(std::string_view text, std::string& out) const;

    icu::Locale locale_;
    // ASCII letters whose lower case under this locale is not their ASCII
    // lower case (under Turkish, 'I' becomes dotless U+0131). A text that
    // holds one, or any byte from 0x80, goes to ICU.
    std::string lowersUnlikeAscii_;
    mutable std::u16string utf16_;
    mutable std::u16string lowered_;
};

}  // namespace DUVEzo
