// Helpers of the record file tests: records as strings, and running a check in a forked child
// (as the unprivileged user, or under a file size limit).
#pragma once

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/temp_dir.h"
#include "update/files/file_status.h"

namespace filetest {

// The bytes of a string as a record to write.
inline std::span<const char> bytes(const std::string& s) {
    return std::span<const char>(s.data(), s.size());
}

// A status as its two characters, for readable comparisons.
inline std::string code(files::FileStatus s) {
    return s.str();
}

// The names in a directory, sorted.
inline std::vector<std::string> entries(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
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

// Runs `body` in a forked child and returns the text it returned, or a note saying how the
// child ended when it did not return normally.
inline std::string in_child(const std::function<std::string()>& body) {
    const testsupport::ChildResult r = testsupport::in_child(body);
    if (r.signal != 0) return "child killed by signal " + std::to_string(r.signal);
    if (r.exit_code != 0) return "child failed";
    return r.report;
}

using testsupport::become_nobody;

// In a child: limits the size of files written to `bytes`, a write past it failing with EFBIG
// (SIGXFSZ ignored), as a full disk would make it fail.
inline bool limit_file_size(rlim_t bytes) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

}  // namespace filetest
