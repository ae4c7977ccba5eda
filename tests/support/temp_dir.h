// A temporary directory for a test, removed with everything in it at the end; optionally the
// current directory while it lives (the programs work in the current directory). Beside it,
// files and directories read and written by path.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// The bytes of a file ("" when it is missing).
inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes a file with exactly these bytes.
inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The names in a directory, sorted, "." and ".." left out.
inline std::vector<std::string> directory_names(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Every file of a directory by name with its bytes, to see afterwards that nothing changed; a
// folder in it (the store's hidden folder) stands as "(folder)".
inline std::map<std::string, std::string> directory_bytes(const std::filesystem::path& dir) {
    std::map<std::string, std::string> files;
    for (const std::string& name : directory_names(dir)) {
        files[name] =
            std::filesystem::is_directory(dir / name) ? "(folder)" : read_file(dir / name);
    }
    return files;
}

class TempDir {
  public:
    // With `enter` the directory becomes the current one until the TempDir ends.
    explicit TempDir(bool enter = false) {
        std::string pattern = (std::filesystem::temp_directory_path() / "zorva-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
        if (enter) {
            old_ = std::filesystem::current_path();
            std::filesystem::current_path(path_);
        }
    }
    ~TempDir() {
        std::error_code ec;
        if (!old_.empty()) std::filesystem::current_path(old_, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

    // Writes a file of the directory with exactly these bytes.
    void write(std::string_view name, std::string_view bytes) const {
        write_file(path_ / name, bytes);
    }
    // The bytes of a file of the directory ("" when it is missing).
    std::string read(std::string_view name) const { return read_file(path_ / name); }
    bool exists(std::string_view name) const { return std::filesystem::exists(path_ / name); }

  private:
    std::filesystem::path path_;
    std::filesystem::path old_;
};

}  // namespace testsupport
