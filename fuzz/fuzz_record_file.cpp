// Fuzz target: the record file handler on arbitrary file bytes, every organisation and
// operation. No crash; every status is two digits; what a read gives is what the file holds
// (read through a reader of the on-disk formats of its own), and a read never skips a record
// nor ends before the last one; a successful write or rewrite changes that one record and
// nothing else of the file, a write only into an empty slot, a rewrite only over a present
// one; a refused one changes nothing; a rewrite that must find the record as it was read never
// writes over another record.
//
// The input: organisation, record length (1-40) and the length of the file's bytes (up to 1020)
// in its first three bytes, the file's bytes, then operations (one byte each, with the record
// number or the record's bytes they take).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "update/files/record_file.h"

namespace {

// The folder of this process's file (zorva-fuzz-PID-XXXXXX), made at the first input and
// removed at exit (fuzz/run removes those of processes that failed): on a tmpfs (/dev/shm)
// where there is one. A line rewrite that cannot be done in place replaces the file,
// which flushes the new file and its folder (fsync): on a disk that costs milliseconds an
// input, in memory nothing, and the bytes the target checks are the same.
std::string& folder() {
    static std::string dir;
    return dir;
}

// Removes the folder and what is in it (the file, a replacement's leftovers).
void remove_folder() {
    const std::string& dir = folder();
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* entry = ::readdir(d)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") ::unlink((dir + "/" + name).c_str());
        }
        ::closedir(d);
    }
    ::rmdir(dir.c_str());
}

const std::string& path() {
    static const std::string p = [] {
        for (const char* base : {"/dev/shm", "/tmp"}) {
            std::string dir =
                std::string(base) + "/zorva-fuzz-" + std::to_string(::getpid()) + "-XXXXXX";
            if (::mkdtemp(dir.data())) {
                folder() = dir;
                std::atexit(remove_folder);
                return dir + "/F.DAT";
            }
        }
        std::abort();
    }();
    return p;
}

void check(files::FileStatus s) {
    if (s.code[0] < '0' || s.code[0] > '9' || s.code[1] < '0' || s.code[1] > '9') std::abort();
}

// The whole file as it is on disk, at its name. Read after every operation, so it costs two
// system calls: the name's file is looked up, and read through a descriptor kept open on it
// (opened again when a replacement has put another file at the name).
std::string file_bytes() {
    static int fd = -1;
    static struct stat open_file {};
    struct stat st {};
    if (::stat(path().c_str(), &st) != 0) std::abort();
    if (fd < 0 || st.st_dev != open_file.st_dev || st.st_ino != open_file.st_ino) {
        if (fd >= 0) ::close(fd);
        fd = ::open(path().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::fstat(fd, &open_file) != 0) std::abort();
        st = open_file;
    }
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    if (::pread(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
        std::abort();
    return bytes;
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

// What relative slot `n` (from 1) holds, by the file's format: a record (CR LF marker), an
// empty slot (NUL NUL), nothing (past the end), or a damaged slot (another marker, or cut
// short by the end of the file).
enum class Slot { Present, Empty, PastEnd, Damaged };

Slot slot_kind(const std::string& bytes, std::uint32_t n, std::size_t L) {
    const std::size_t at = static_cast<std::size_t>(n - 1) * (L + 2);
    if (at >= bytes.size()) return Slot::PastEnd;
    if (bytes.size() - at < L + 2) return Slot::Damaged;
    const char m0 = bytes[at + L], m1 = bytes[at + L + 1];
    if (m0 == '\0' && m1 == '\0') return Slot::Empty;
    if (m0 == '\r' && m1 == '\n') return Slot::Present;
    return Slot::Damaged;
}

// Aborts unless every slot after `last` and before `n` is empty: a read of the next record
// skipped nothing.
void expect_empty_between(const std::string& bytes, std::uint32_t last, std::uint32_t n,
                          std::size_t L) {
    for (std::uint32_t k = last + 1; k < n; ++k) {
        if (slot_kind(bytes, k, L) != Slot::Empty) std::abort();
    }
}

// The status that reading, writing or rewriting relative slot `n` must give, for a slot as it
// is (the record number checked first).
files::FileStatus read_status(Slot slot, std::uint32_t n) {
    if (n == 0) return files::status::kBadRecordNumber;
    if (slot == Slot::Present) return files::status::kOk;
    if (slot == Slot::Damaged) return files::status::kDamagedSlot;
    return files::status::kNoRecord;
}
files::FileStatus write_status(Slot slot, std::uint32_t n) {
    if (n == 0) return files::status::kBadRecordNumber;
    if (slot == Slot::Present) return files::status::kSlotOccupied;
    if (slot == Slot::Damaged) return files::status::kDamagedSlot;
    return files::status::kOk;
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
    using files::OpenMode;
    namespace status = files::status;
    const auto org = static_cast<files::Organization>(data[0] % 3);
    const bool relative = org == files::Organization::Relative;
    const std::size_t length = 1 + data[1] % 40;
    const std::size_t content = std::min<std::size_t>(size - 3, data[2] * 4u);
    // What the file holds: written here, then read back after every operation.
    std::string bytes(reinterpret_cast<const char*>(data + 3), content);
    {
        const int fd = ::open(path().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) std::abort();
        if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            std::abort();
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
    // The mode the file is open in (none while it is closed). Sequential files: the records
    // read with success since the open, counted; the last one read is the one a rewrite
    // changes.
    std::optional<OpenMode> mode;
    std::size_t read_count = 0;
    std::vector<char> last_read(length, ' ');  // the record read last with success
    while (pos < size) {
        const std::uint8_t op = data[pos++];
        const std::string before = bytes;
        const std::uint32_t last_before = file.last_record_number();
        const bool readable = mode && *mode != OpenMode::Output;
        const bool writable = mode && *mode != OpenMode::Input;
        const bool updating = mode == OpenMode::InputOutput;
        std::uint32_t n = 0;  // the record number the operation takes
        files::FileStatus s;
        switch (op % 9) {
            case 0: {
                const auto open_mode = static_cast<OpenMode>((op / 9) % 3);
                s = file.open(open_mode);
                if (mode ? s != status::kAlreadyOpen : !s.ok()) std::abort();
                if (s.ok()) {
                    mode = open_mode;
                    read_count = 0;
                }
                break;
            }
            case 1:
                s = file.close();
                if (s != (mode ? status::kOk : status::kNotOpen)) std::abort();
                mode.reset();
                break;
            case 2:
            case 8:
                s = file.read_next(record);
                break;
            case 3: {
                n = take(1);
                s = file.read(n, record);
                if (s.ok() &&
                    slot_bytes(before, n, length) != std::string(record.data(), length) + "\r\n")
                    std::abort();
                if (relative && readable && s != read_status(slot_kind(before, n, length), n))
                    std::abort();
                break;
            }
            case 4:
                for (char& c : record) c = static_cast<char>(take(1));
                s = file.write(record);
                if (relative && writable &&
                    s != write_status(slot_kind(before, last_before + 1, length), last_before + 1))
                    std::abort();
                if (!relative && mode == OpenMode::Output) {
                    const bool refused = org == files::Organization::LineSequential &&
                                         files::line_record_refused(record);
                    if (s != (refused ? status::kRecordRefused : status::kOk)) std::abort();
                }
                break;
            case 5: {
                n = take(1);
                s = file.write(n, record);
                if (relative && writable && s != write_status(slot_kind(before, n, length), n))
                    std::abort();
                break;
            }
            case 6: {
                n = take(1);
                const Slot slot = slot_kind(before, n, length);
                if ((op / 9) % 2 == 0) {
                    s = file.rewrite(n, record);
                    if (relative && updating && s != read_status(slot, n)) std::abort();
                } else {
                    // Guarded by what the slot holds now, or by another record.
                    const std::string slot_now = slot_bytes(before, n, length);
                    std::vector<char> expected(length, 'x');
                    std::copy_n(slot_now.begin(), std::min(slot_now.size(), length),
                                expected.begin());
                    const bool other = (op / 18) % 2 == 1;
                    if (other) expected[0] = static_cast<char>(expected[0] ^ 1);
                    s = file.rewrite_if_unchanged(n, expected, record);
                    if (other && s.ok()) std::abort();
                    if (relative && updating) {
                        files::FileStatus want = read_status(slot, n);
                        if (want.ok() && other) want = status::kRecordChanged;
                        if (s != want) std::abort();
                    }
                }
                break;
            }
            case 7: {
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
                // A relative rewrite of the record just read needs it present.
                if (s.ok() && relative && slot_kind(before, last_before, length) != Slot::Present)
                    std::abort();
                break;
            }
        }
        check(s);
        const std::string after = file_bytes();
        const bool reads = op % 9 == 2 || op % 9 == 8 || op % 9 == 3;
        const bool writes = op % 9 >= 4 && op % 9 <= 7;
        if (reads && s.ok()) last_read = record;

        if ((op % 9 == 2 || op % 9 == 8) && relative) {
            // The next present slot after the last one read: the slots between are empty; a
            // damaged one is reported; the end comes when no record or damaged slot is left.
            const std::uint32_t got = file.last_record_number();
            if (s.ok() || s == status::kDamagedSlot) {
                if (got <= last_before) std::abort();
                expect_empty_between(before, last_before, got, length);
                const Slot slot = slot_kind(before, got, length);
                if (slot != (s.ok() ? Slot::Present : Slot::Damaged)) std::abort();
                if (s.ok() &&
                    slot_bytes(before, got, length) != std::string(record.data(), length) + "\r\n")
                    std::abort();
            } else if (s == status::kEndOfFile) {
                std::uint32_t k = last_before + 1;
                while (slot_kind(before, k, length) == Slot::Empty) ++k;
                if (slot_kind(before, k, length) != Slot::PastEnd) std::abort();
            }
        } else if (op % 9 == 2 || op % 9 == 8) {
            // The next record or line: in order, none skipped, the end only after the last;
            // a short tail of a record-sequential file is reported once the records are read.
            const std::vector<Line> lines = sequential_records(before, org, length);
            if (s.ok()) {
                if (read_count >= lines.size()) std::abort();
                if (lines[read_count].record != std::string(record.data(), length)) std::abort();
                ++read_count;
            } else if (s == status::kEndOfFile) {
                if (read_count != lines.size()) std::abort();
            } else if (s == status::kPermanentError) {
                if (org != files::Organization::RecordSequential || read_count != lines.size() ||
                    before.size() % length == 0)
                    std::abort();
            }
        }
        if (s.ok() && op % 9 == 4 && relative) {
            if (file.last_record_number() != last_before + 1) std::abort();
            expect_slot_written(before, after, last_before + 1, record);
        } else if (s.ok() && op % 9 == 4) {
            std::string want = before + std::string(record.data(), length);
            if (org == files::Organization::LineSequential) want += "\r\n";
            if (after != want) std::abort();
        } else if (s.ok() && (op % 9 == 5 || op % 9 == 6)) {
            expect_slot_written(before, after, n, record);
        } else if (s.ok() && op % 9 == 7 && relative) {
            expect_slot_written(before, after, last_before, record);
        } else if (s.ok() && op % 9 == 7) {
            // The line just read is replaced by the record; every other byte stays.
            if (!updating || read_count == 0) std::abort();
            const Line line = sequential_records(before, org, length)[read_count - 1];
            std::string want = before.substr(0, line.start) + std::string(record.data(), length);
            if (org == files::Organization::LineSequential) want += "\r\n";
            want += before.substr(line.end);
            if (after != want) std::abort();
        }
        // Reads never change the file; a write or rewrite that failed leaves it as it was; an
        // open for output empties it.
        const bool output_open = op % 9 == 0 && s.ok() && mode == OpenMode::Output;
        if (output_open && !after.empty()) std::abort();
        if ((!writes || !s.ok()) && !output_open && after != before) std::abort();
        bytes = after;
    }
    check(file.close());
    return 0;
}
