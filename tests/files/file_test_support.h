// Helpers of the record file tests: the names they share, records as strings, statuses as their
// two characters, a test in a temporary directory and a socket where a file is expected.
#pragma once

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/temp_dir.h"
#include "update/files/file_status.h"
#include "update/files/record_file.h"

namespace filetest {

using files::OpenMode;
using files::Organization;
using files::RecordFile;
using testsupport::directory_names;

// The record length of the test files: ten characters, short enough to write out whole.
inline constexpr std::size_t kLength = 10;

// The bytes of a string as a record to write.
inline std::span<const char> bytes(const std::string& s) {
    return std::span<const char>(s.data(), s.size());
}

// A status as its two characters, for readable comparisons.
inline std::string code(files::FileStatus s) {
    return s.str();
}

// A test in a temporary directory of its own, its files named by path().
class InTempDir : public ::testing::Test {
  protected:
    std::string path(const char* name = "F.DAT") const { return (dir / name).string(); }
    testsupport::TempDir dir;
};

// A socket bound at `path` (a name that is no regular file); its descriptor, -1 on failure.
inline int bind_socket(const std::string& path) {
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (sock < 0 || path.size() >= sizeof addr.sun_path) return -1;
    std::copy(path.begin(), path.end(), addr.sun_path);
    if (::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(sock);
        return -1;
    }
    return sock;
}

}  // namespace filetest
