#pragma once
// A fresh folder under the system's temporary folder, removed with everything
// in it when the test is done.

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace bramwick::testing {

// The names of the entries of a folder.
std::set<std::string> entryNames(const std::filesystem::path& folder);

class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Writes a file below the folder (folders on the way are made), bytes as given.
    void write(const std::filesystem::path& relative, std::string_view bytes) const;
    std::string read(const std::filesystem::path& relative) const;
    // The absolute path of a file below the folder, written as a DOS path.
    std::string dosPath(std::string_view relative) const;

  private:
    std::filesystem::path path_;
};

}  // namespace bramwick::testing
