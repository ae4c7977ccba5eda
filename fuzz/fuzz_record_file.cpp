// Fuzz target: the record file handler on arbitrary file bytes, every organisation and
// operation. No crash; every status is two digits; a relative read that succeeds took a slot
// whose marker is CR LF; a record rewritten with success reads back the same.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "update/files/record_file.h"

namespace {

const std::string& path() {
    static const std::string p = [] {
        char dir[] = "/tmp/zorva-fuzz-XXXXXX";
        if (!::mkdtemp(dir)) std::abort();
        return std::string(dir) + "/F.DAT";
    }();
    return p;
}

void check(files::FileStatus s) {
    if (s.code[0] < '0' || s.code[0] > '9' || s.code[1] < '0' || s.code[1] > '9') std::abort();
}

// The marker bytes of relative slot `n` as they are on disk.
std::string marker(std::uint32_t n, std::size_t length) {
    std::string m(2, '\0');
    const int fd = ::open(path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return m;
    const off_t at = static_cast<off_t>(n - 1) * static_cast<off_t>(length + 2) + static_cast<off_t>(length);
    if (::pread(fd, m.data(), 2, at) != 2) m.assign(2, '\0');
    ::close(fd);
    return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const auto org = static_cast<files::Organization>(data[0] % 3);
    const std::size_t length = 1 + data[1] % 40;
    const std::size_t content = std::min<std::size_t>(size - 3, data[2] * 4u);
    {
        const int fd = ::open(path().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) std::abort();
        if (::write(fd, data + 3, content) < 0) std::abort();
        ::close(fd);
    }
    files::RecordFile file(path(), org, length);
    std::vector<char> record(length, ' ');
    std::size_t pos = 3 + content;
    auto take = [&](std::size_t n) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < n && pos < size; ++i) v = v * 256 + data[pos++];
        return v;
    };
    while (pos < size) {
        const std::uint8_t op = data[pos++];
        switch (op % 9) {
            case 0: check(file.open(static_cast<files::OpenMode>((op / 9) % 3))); break;
            case 1: check(file.close()); break;
            case 2: check(file.read_next(record)); break;
            case 3: {
                const std::uint32_t n = take(1);
                const files::FileStatus s = file.read(n, record);
                check(s);
                if (s.ok() && org == files::Organization::Relative && marker(n, length) != "\r\n") std::abort();
                break;
            }
            case 4:
                for (char& c : record) c = static_cast<char>(take(1));
                check(file.write(record));
                break;
            case 5: check(file.write(take(1), record)); break;
            case 6: {
                const std::uint32_t n = take(1);
                const files::FileStatus s = file.rewrite(n, record);
                check(s);
                if (s.ok() && org == files::Organization::Relative) {
                    std::vector<char> back(length);
                    if (file.read(n, back).ok() && back != record) std::abort();
                }
                break;
            }
            case 7: check(file.rewrite(record)); break;
            default: check(file.read_next(record)); break;
        }
    }
    check(file.close());
    return 0;
}
