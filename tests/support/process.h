// Figures of this process read from /proc: the file descriptors it holds open and the memory
// figures of /proc/self/status.
#pragma once

#include <dirent.h>

#include <fstream>
#include <string>
#include <string_view>

namespace testsupport {

// The number of file descriptors this process holds open.
inline int open_descriptors() {
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir)) ++count;
        ::closedir(dir);
    }
    return count;
}

// A kB figure of /proc/self/status ("VmRSS", "VmHWM"); -1 when it is not there.
inline long status_kb(std::string_view name) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() > name.size() && line.starts_with(name) && line[name.size()] == ':') {
            return std::stol(line.substr(name.size() + 1));
        }
    }
    return -1;
}

// The resident memory of this process in kB.
inline long resident_kb() {
    return status_kb("VmRSS");
}

}  // namespace testsupport
