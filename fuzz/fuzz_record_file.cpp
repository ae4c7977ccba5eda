// Fuzz target: the record file handler on arbitrary file bytes, every organisation and
// operation. No crash; every status is two digits; what a read gives is what the file holds
// (read through a reader of the on-disk formats of its own); a successful write or rewrite
// changes that one record and nothing else of the file; a refused one changes nothing; a
// rewrite that must find the record as it was read never writes over another record.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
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

// The whole file as it is on disk.
std::string file_bytes() {
    std::ifstream in(path(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One record of a sequential file as the reference reader sees it: its bytes (filled or cut
// to the record length) and where its raw bytes, line end included, start and end.
struct Line {
    std::string record;
    std::size_t start;
    std::size_t end;
};

// The records of a sequential file: record sequential (whole L-byte records; a short tail is
// not a record) or line sequential (LF or CR LF ends a line, a last line may lack it, Ctrl-Z
// at the start of a line ends the file).
std::vector<Line> sequential_records(const std::string& bytes, files::Organization org,
                                     std::size_t L) {
    std::vector<Line> out;
    if (org == files::Organization::RecordSequential) {
        for (std::size_t at = 0; at + L <= bytes.size(); at += L)
            out.push_back({bytes.substr(at, L), at, at + L});
        return out;
    }
    for (std::size_t at = 0; at < bytes.size() && bytes[at] != 0x1A;) {
        std::size_t lf = bytes.find('\n', at);
        const std::size_t end = lf == std::string::npos ? bytes.size() : lf + 1;
        std::size_t text_end = lf == std::string::npos ? bytes.size() : lf;
        if (lf != std::string::npos && text_end > at && bytes[text_end - 1] == '\r') --text_end;
        std::string record = bytes.substr(at, std::min(text_end - at, L));
        record.resize(L, ' ');
        out.push_back({record, at, end});
        at = end;
    }
    return out;
}

// The slot `n` of a relative file: its L + 2 bytes ("" past the end, short when cut).
std::string slot_bytes(const std::string& bytes, std::uint32_t n, std::size_t L) {
    const std::size_t at = static_cast<std::size_t>(n - 1) * (L + 2);
    return at < bytes.size() ? bytes.substr(at, L + 2) : std::string();
}

// Aborts unless `after` is `before` with relative slot `n` holding `record` and CR LF.
void expect_slot_written(const std::string& before, const std::string& after, std::uint32_t n,
                         const std::vector<char>& record) {
    const std::size_t L = record.size();
    const std::size_t at = static_cast<std::size_t>(n - 1) * (L + 2);
    std::string want = before;
    if (want.size() < at + L + 2) want.resize(at + L + 2, '\0');
    want.replace(at, L, record.data(), L);
    want.replace(at + L, 2, "\r\n");
    if (after != want) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const auto org = static_cast<files::Organization>(data[0] % 3);
    const bool relative = org == files::Organization::Relative;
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
    // Sequential files: the records read with success since the open, counted; the last one
    // read is the one a rewrite changes.
    std::size_t read_count = 0;
    bool open_io = false;
    std::vector<char> last_read(length, ' ');  // the record read last with success
    while (pos < size) {
        const std::uint8_t op = data[pos++];
        const std::string before = file_bytes();
        files::FileStatus s;
        switch (op % 9) {
            case 0: {
                const auto mode = static_cast<files::OpenMode>((op / 9) % 3);
                s = file.open(mode);
                if (s.ok()) {
                    read_count = 0;
                    open_io = mode == files::OpenMode::InputOutput;
                }
                break;
            }
            case 1:
                s = file.close();
                break;
            case 2:
            case 8: {
                s = file.read_next(record);
                if (s.ok() && relative) {
                    const std::string slot = slot_bytes(before, file.last_record_number(), length);
                    if (slot != std::string(record.data(), length) + "\r\n") std::abort();
                } else if (s.ok()) {
                    const std::vector<Line> lines = sequential_records(before, org, length);
                    if (read_count >= lines.size()) std::abort();
                    if (lines[read_count].record != std::string(record.data(), length))
                        std::abort();
                    ++read_count;
                }
                break;
            }
            case 3: {
                const std::uint32_t n = take(1);
                s = file.read(n, record);
                if (s.ok() &&
                    slot_bytes(before, n, length) != std::string(record.data(), length) + "\r\n")
                    std::abort();
                break;
            }
            case 4:
                for (char& c : record) c = static_cast<char>(take(1));
                s = file.write(record);
                if (s.ok() && relative) {
                    expect_slot_written(before, file_bytes(), file.last_record_number(), record);
                } else if (s.ok()) {
                    std::string want = before + std::string(record.data(), length);
                    if (org == files::Organization::LineSequential) want += "\r\n";
                    if (file_bytes() != want) std::abort();
                }
                break;
            case 5: {
                const std::uint32_t n = take(1);
                s = file.write(n, record);
                if (s.ok()) expect_slot_written(before, file_bytes(), n, record);
                break;
            }
            case 6: {
                const std::uint32_t n = take(1);
                if ((op / 9) % 2 == 0) {
                    s = file.rewrite(n, record);
                } else {
                    // Guarded by what the slot holds now, or by another record.
                    const std::string slot = slot_bytes(before, n, length);
                    std::vector<char> expected(length, 'x');
                    std::copy_n(slot.begin(), std::min(slot.size(), length), expected.begin());
                    const bool other = (op / 18) % 2 == 1;
                    if (other) expected[0] = static_cast<char>(expected[0] ^ 1);
                    s = file.rewrite_if_unchanged(n, expected, record);
                    if (other && s.ok()) std::abort();
                }
                if (s.ok()) expect_slot_written(before, file_bytes(), n, record);
                break;
            }
            case 7: {
                const std::uint32_t last = file.last_record_number();
                if ((op / 9) % 2 == 0) {
                    s = file.rewrite(record);
                } else {
                    // Guarded by the record read last, or by another record.
                    std::vector<char> expected = last_read;
                    const bool other = (op / 18) % 2 == 1;
                    if (other) expected[0] = static_cast<char>(expected[0] ^ 1);
                    s = file.rewrite_if_unchanged(expected, record);
                    if (other && s.ok()) std::abort();
                }
                if (s.ok() && relative) {
                    expect_slot_written(before, file_bytes(), last, record);
                } else if (s.ok()) {
                    // The line just read is replaced by the record; every other byte stays.
                    if (!open_io || read_count == 0) std::abort();
                    const Line line = sequential_records(before, org, length)[read_count - 1];
                    std::string want =
                        before.substr(0, line.start) + std::string(record.data(), length);
                    if (org == files::Organization::LineSequential) want += "\r\n";
                    want += before.substr(line.end);
                    if (file_bytes() != want) std::abort();
                }
                break;
            }
        }
        check(s);
        if (s.ok() && (op % 9 == 2 || op % 9 == 8 || op % 9 == 3)) last_read = record;
        // Reads never change the file; a write or rewrite that failed leaves it as it was.
        const bool writes = op % 9 >= 4 && op % 9 <= 7;
        const bool output_open = op % 9 == 0 && s.ok() && (op / 9) % 3 == 1;
        if ((!writes || !s.ok()) && !output_open && file_bytes() != before) std::abort();
    }
    check(file.close());
    return 0;
}
