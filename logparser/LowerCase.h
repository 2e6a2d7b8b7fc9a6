// Lower-casing by the language rules of a locale, as every comparison of the
// import needs it.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace DUVEzo {

class LowerCaser {
  public:
    // The locale in effect now: ICU's default, which follows the environment.
    LowerCaser();
    // A given ICU locale id, e.g. "tr_TR".
    explicit LowerCaser(std::string localeId);

    // Replaces out with the lower-case form of the UTF-8 text.
    void Lower(std::string_view text, std::string& out) const;
    std::string Lower(std::string_view text) const;

    const std::string& LocaleId() const { return localeId_; }

  private:
    void LowerWithIcu(std::string_view text, std::string& out) const;

    std::string localeId_;
    // Bytes whose lower case under this locale is not their ASCII lower case
    // (under Turkish, 'I' becomes dotless U+0131). Every byte from 0x80 is
    // marked too, so the byte loop only ever sees plain ASCII.
    std::array<bool, 256> needsIcu_{};
};

}  // namespace DUVEzo
