// A fresh folder under the system's temporary folder, removed with all it
// holds when its owner goes. For tests and benchmarks alike.
#pragma once

#include <string>
#include <string_view>

namespace kolve_test {

class TempFolder {
  public:
    // The folder's name starts with prefix; it can be entered and read by
    // every user, so a private server started in it as another user works.
    explicit TempFolder(std::string_view prefix = "kolve");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(std::string_view name) const;
    std::string operator/(std::string_view name) const { return File(name); }

  private:
    std::string path_;
};

}  // namespace kolve_test
