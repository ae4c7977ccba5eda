// stdata check: the invariants of a store that the update program relies on, checked with one
// sequential pass over each file, one read of the master record per key entry, and one bit of
// memory per master record number.
#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tools/stdata/stdata.h"
#include "update/files/digits.h"

namespace stdata {

namespace {

// Files larger than this get a progress line.
constexpr std::uint64_t kProgressThreshold = 100'000;
// A live progress line is rewritten after this many records.
constexpr std::uint64_t kProgressStep = 1 << 16;

// The findings of a check, each naming the file, the record number and the field.
class Report {
  public:
    explicit Report(std::ostream& out) : out_(out) {}

    // Something the update program relies on is broken.
    void error(std::string_view file, std::uint64_t record, std::string_view field,
               const std::string& text) {
        ++errors_;
        put(file, record, field, text);
    }
    // Worth knowing, but nothing is broken.
    void note(std::string_view file, std::uint64_t record, std::string_view field,
              const std::string& text) {
        ++notes_;
        put(file, record, field, "note: " + text);
    }
    int errors() const { return errors_; }
    int notes() const { return notes_; }

  private:
    // "FILE: record N: FIELD: text"; record 0 and an empty field are left out.
    void put(std::string_view file, std::uint64_t record, std::string_view field,
             const std::string& text) {
        out_ << file << ": ";
        if (record > 0) out_ << "record " << record << ": ";
        if (!field.empty()) out_ << field << ": ";
        out_ << text << '\n';
    }
    std::ostream& out_;
    int errors_ = 0;
    int notes_ = 0;
};

// The progress line of one pass over a large file on the error stream.
class Progress {
  public:
    Progress(std::ostream& err, bool live, std::string_view file, std::string_view what,
             std::uint64_t total)
        : err_(err),
          live_(live),
          active_(total > kProgressThreshold),
          file_(file),
          what_(what),
          total_(total) {
        if (active_ && !live_) {
            err_ << file_ << ": " << what_ << ", about " << total_ << " records\n";
        }
    }
    ~Progress() {
        if (active_ && live_) show(total_, "\n");
    }
    // `done` records have been read.
    void step(std::uint64_t done) {
        if (active_ && live_ && done % kProgressStep == 0) show(done, "");
    }

  private:
    // Rewrites the live line.
    void show(std::uint64_t done, const char* end) {
        err_ << '\r' << file_ << ": " << what_ << ", " << done << " of about " << total_
             << " records" << end << std::flush;
    }
    std::ostream& err_;
    bool live_;
    bool active_;
    std::string_view file_;
    std::string_view what_;
    std::uint64_t total_;
};

// One bit per record number 1 to 999,999.
class RecordBits {
  public:
    RecordBits() : words_(files::kMaxRecordNumber / 64 + 1, 0) {}
    void set(std::uint32_t n) { words_[n / 64] |= std::uint64_t{1} << (n % 64); }
    bool test(std::uint32_t n) const { return (words_[n / 64] >> (n % 64)) & 1; }

  private:
    std::vector<std::uint64_t> words_;
};

// The records a file of this size holds at most (slots of a relative file).
std::uint64_t estimated_records(const std::string& path, const files::FileSpec& file_spec) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    const std::size_t per =
        file_spec.record_length +
        (file_spec.organization == files::Organization::RecordSequential ? 0 : 2);
    return static_cast<std::uint64_t>(st.st_size) / per;
}

// A value quoted for a message.
std::string quoted(std::string_view value) {
    return "\"" + std::string(value) + "\"";
}

// The check of one store directory.
class StoreCheck {
  public:
    StoreCheck(const std::string& dir, Report& report, std::ostream& err, bool live)
        : dir_(dir), report_(report), err_(err), live_(live) {}

    // The path of a store file.
    std::string path(const files::FileSpec& file_spec) const {
        return dir_ + "/" + std::string(file_spec.file_name);
    }

    // Opens a store file for input; a missing or unopenable file is reported.
    bool open(files::RecordFile& file, const files::FileSpec& file_spec,
              bool missing_is_note = false) {
        const files::FileStatus st = file.open(files::OpenMode::Input);
        if (st.ok()) return true;
        if (st == files::status::kFileMissing) {
            if (missing_is_note) {
                report_.note(file_spec.file_name, 0, "",
                             "missing: the update program starts from the default parameters "
                             "and writes the file at its first save");
            } else {
                report_.error(file_spec.file_name, 0, "", "missing (status 35)");
            }
        } else {
            report_.error(file_spec.file_name, 0, "", "cannot be opened (status " + st.str() + ")");
        }
        return false;
    }

    // The key range [first, end) of a control record when it is good.
    struct Range {
        std::uint32_t first;
        std::uint32_t end;
    };
    std::optional<Range> control_range(const files::FileSpec& file_spec, const files::Field& first,
                                       const files::Field& end) {
        files::RecordFile file = files::make_record_file(file_spec, path(file_spec));
        if (!open(file, file_spec)) return std::nullopt;
        files::Record<12> record;
        const files::FileStatus st = file.read_next(record.data());
        if (st.first() == '1') {
            report_.error(file_spec.file_name, 1, "", "the control record is missing (empty file)");
            return std::nullopt;
        }
        if (!st.ok()) {
            report_.error(file_spec.file_name, 1, "", "cannot be read (status " + st.str() + ")");
            return std::nullopt;
        }
        const std::optional<std::uint64_t> f = record.number(first);
        const std::optional<std::uint64_t> e = record.number(end);
        bool good = true;
        if (!f) {
            report_.error(file_spec.file_name, 1, first.name,
                          quoted(record[first]) + " is not digits");
            good = false;
        } else if (*f == 0) {
            report_.error(file_spec.file_name, 1, first.name,
                          "is 000000; key records are counted from 000001");
            good = false;
        }
        if (!e) {
            report_.error(file_spec.file_name, 1, end.name, quoted(record[end]) + " is not digits");
            good = false;
        } else if (f && *e < *f) {
            report_.error(file_spec.file_name, 1, end.name,
                          std::string(record[end]) + " is below " + std::string(first.name) + " " +
                              std::string(record[first]));
            good = false;
        }
        if (!good) return std::nullopt;
        return Range{static_cast<std::uint32_t>(*f), static_cast<std::uint32_t>(*e)};
    }

    // A control record, its key file and master file.
    struct Keyed {
        const files::FileSpec& control;
        const files::Field& first;
        const files::Field& end;
        const files::FileSpec& key;
        const files::Field& key_code;
        const files::Field& key_recno;
        const files::FileSpec& master;
        std::string_view master_code;  // the master field(s) at offset 0 that hold the code
        bool inventory;
    };

    // Checks the key entries in use and the master records of one arrangement.
    void keyed(const Keyed& k) {
        const std::optional<Range> range = control_range(k.control, k.first, k.end);
        files::RecordFile key = files::make_record_file(k.key, path(k.key));
        files::RecordFile master = files::make_record_file(k.master, path(k.master));
        const bool key_open = open(key, k.key);
        const bool master_open = open(master, k.master);
        RecordBits reached;
        const bool keys_checked = range && key_open;
        if (keys_checked) {
            key_pass(k, *range, key, master_open ? &master : nullptr, reached);
        } else if (master_open) {
            report_.note(k.master.file_name, 0, "",
                         "not compared with its key records: the key range is not known");
        }
        if (!master_open) return;
        // The reads through the keys moved the file's position: the pass starts afresh.
        master.close();
        if (open(master, k.master)) master_pass(k, master, keys_checked ? &reached : nullptr);
    }

    // Reports the empty slots `from` to `to` of a key range.
    void hole(const Keyed& k, const Range& r, std::uint32_t from, std::uint32_t to) {
        const std::string range_text = " inside the key range " + std::to_string(r.first) + " to " +
                                       std::to_string(r.end - 1) + " of " +
                                       std::string(k.control.file_name);
        if (from == to) {
            report_.error(k.key.file_name, from, "", "empty slot" + range_text);
        } else {
            report_.error(k.key.file_name, 0, "",
                          "records " + std::to_string(from) + " to " + std::to_string(to) +
                              ": empty slots" + range_text);
        }
    }

    // One sequential pass over the key file, one master read per key entry in use.
    void key_pass(const Keyed& k, const Range& r, files::RecordFile& key, files::RecordFile* master,
                  RecordBits& reached) {
        Progress progress(err_, live_, k.key.file_name, "key records",
                          estimated_records(key.path(), k.key));
        std::string record(k.key.record_length, ' ');
        std::string master_record(k.master.record_length, ' ');
        std::uint32_t expected = r.first;  // the next record number in use
        std::string previous;              // the code of the record before, in the range
        std::uint32_t previous_number = 0;
        std::uint64_t done = 0;
        for (;;) {
            const std::uint32_t before = key.last_record_number();
            const files::FileStatus st = key.read_next(record);
            if (st.first() == '1') break;
            const std::uint32_t n = key.last_record_number();
            progress.step(++done);
            if (n == before) {
                report_.error(k.key.file_name, n + 1, "",
                              "cannot be read (status " + st.str() + "); the check stops here");
                break;
            }
            const bool in_use = n >= r.first && n < r.end;
            if (in_use && n > expected) hole(k, r, expected, n - 1);
            if (in_use) expected = n + 1;
            if (!st.ok()) {
                report_.error(k.key.file_name, n, "", "damaged slot (status " + st.str() + ")");
                continue;
            }
            if (!in_use) continue;
            const std::string_view code(record.data() + k.key_code.offset, k.key_code.width);
            if (!files::all_digits(code)) {
                report_.error(k.key.file_name, n, k.key_code.name, quoted(code) + " is not digits");
            }
            if (previous_number != 0 && code < previous) {
                report_.error(k.key.file_name, n, k.key_code.name,
                              std::string(code) + " is below the code of record " +
                                  std::to_string(previous_number) + " (" + previous +
                                  "): the key records are not sorted");
            } else if (previous_number != 0 && code == previous) {
                report_.error(k.key.file_name, n, k.key_code.name,
                              std::string(code) + " is also the code of record " +
                                  std::to_string(previous_number));
            }
            previous.assign(code);
            previous_number = n;
            const std::string_view recno(record.data() + k.key_recno.offset, k.key_recno.width);
            std::uint32_t m = 0;
            if (!files::parse_recno(recno, m) || m == 0) {
                report_.error(k.key.file_name, n, k.key_recno.name,
                              quoted(recno) + " is not a record number");
                continue;
            }
            if (!master) continue;
            const files::FileStatus ms = master->read(m, master_record);
            const std::string target =
                "points at record " + std::to_string(m) + " of " + std::string(k.master.file_name);
            if (ms == files::status::kNoRecord) {
                report_.error(k.key.file_name, n, k.key_recno.name, target + ", an empty slot");
            } else if (!ms.ok()) {
                report_.error(k.key.file_name, n, k.key_recno.name,
                              target + ", which cannot be read (status " + ms.str() + ")");
            } else if (std::string_view(master_record.data(), k.key_code.width) != code) {
                report_.error(k.key.file_name, n, k.key_recno.name,
                              target + ", whose " + std::string(k.master_code) + " is " +
                                  master_record.substr(0, k.key_code.width) + ", not " +
                                  std::string(code));
            } else {
                reached.set(m);
            }
        }
        if (expected < r.end) hole(k, r, expected, r.end - 1);
    }

    // One sequential pass over the master file: records no key reaches, reorder flags.
    void master_pass(const Keyed& k, files::RecordFile& master, const RecordBits* reached) {
        Progress progress(err_, live_, k.master.file_name, "master records",
                          estimated_records(master.path(), k.master));
        std::string record(k.master.record_length, ' ');
        std::uint64_t done = 0;
        for (;;) {
            const std::uint32_t before = master.last_record_number();
            const files::FileStatus st = master.read_next(record);
            if (st.first() == '1') break;
            const std::uint32_t n = master.last_record_number();
            progress.step(++done);
            if (n == before) {
                report_.error(k.master.file_name, n + 1, "",
                              "cannot be read (status " + st.str() + "); the check stops here");
                break;
            }
            if (!st.ok()) {
                report_.error(k.master.file_name, n, "", "damaged slot (status " + st.str() + ")");
                continue;
            }
            if (reached && !reached->test(n)) {
                report_.note(k.master.file_name, n, k.master_code,
                             record.substr(0, k.key_code.width) +
                                 " is not reached from any key record of " +
                                 std::string(k.key.file_name));
            }
            if (k.inventory) reorder_flag(n, record);
        }
    }

    // INV-REORDER-FLAG is what on hand and minimum call for (files::reorder_flag).
    void reorder_flag(std::uint32_t n, std::string_view record) {
        const std::string_view on_hand =
            record.substr(files::INV_ON_HAND.offset, files::INV_ON_HAND.width);
        const std::string_view minimum =
            record.substr(files::INV_MIN_LIMIT.offset, files::INV_MIN_LIMIT.width);
        const char flag = record[files::INV_REORDER_FLAG.offset];
        const char wanted = files::reorder_flag(record);
        const bool reorder = wanted == '1';
        if (flag == wanted) return;
        report_.error(files::INVEN_DAT.file_name, n, files::INV_REORDER_FLAG.name,
                      quoted(std::string_view(&flag, 1)) + " should be " + wanted + ": " +
                          std::string(files::INV_ON_HAND.name) + " " + std::string(on_hand) +
                          (reorder ? " is not above " : " is above ") +
                          std::string(files::INV_MIN_LIMIT.name) + " " + std::string(minimum));
    }

    // A sequential file that the update program tests for presence: missing or empty is an
    // error. Calls `each(number, record)` for every record.
    template <class Each>
    void sequential(const files::FileSpec& file_spec, Each each) {
        files::RecordFile file = files::make_record_file(file_spec, path(file_spec));
        if (!open(file, file_spec)) return;
        Progress progress(err_, live_, file_spec.file_name, "records",
                          estimated_records(file.path(), file_spec));
        std::string record(file_spec.record_length, ' ');
        std::uint64_t n = 0;
        for (;;) {
            const files::FileStatus st = file.read_next(record);
            if (st.first() == '1') break;
            ++n;
            progress.step(n);
            if (!st.ok()) {
                report_.error(file_spec.file_name, n, "",
                              file_spec.organization == files::Organization::RecordSequential
                                  ? "cut short by the end of the file (status " + st.str() + ")"
                                  : "cannot be read (status " + st.str() + ")");
                break;
            }
            each(n, record);
        }
        if (n == 0) {
            report_.error(file_spec.file_name, 0, "",
                          "is empty: the update program counts it as not present");
        }
    }

    // STAFF.DAT: personal IDs of digits, each on one record only.
    void staff() {
        std::array<std::uint64_t, 1000> first{};  // the first record of each ID
        sequential(files::STAFF_DAT, [&](std::uint64_t n, const std::string& record) {
            const std::string_view id = std::string_view(record).substr(
                files::STF_PERSONAL_ID.offset, files::STF_PERSONAL_ID.width);
            const std::optional<std::uint64_t> number = files::digits_value(id);
            if (!number) {
                report_.error(files::STAFF_DAT.file_name, n, files::STF_PERSONAL_ID.name,
                              quoted(id) + " is not digits");
                return;
            }
            std::uint64_t& seen = first[*number];
            if (seen != 0) {
                report_.error(files::STAFF_DAT.file_name, n, files::STF_PERSONAL_ID.name,
                              std::string(id) + " is also the ID of record " +
                                  std::to_string(seen) + ", the only one the update program finds");
            } else {
                seen = n;
            }
        });
    }

    // ANALS.DAT: digits where the layout has digits.
    void analysis() {
        sequential(files::ANALS_DAT, [&](std::uint64_t n, const std::string& record) {
            for (const files::Field& f : files::kAnalysisFields) {
                if (f.form != files::Form::Digits) continue;
                const std::string_view value = std::string_view(record).substr(f.offset, f.width);
                if (!files::all_digits(value)) {
                    report_.error(files::ANALS_DAT.file_name, n, f.name,
                                  quoted(value) + " is not digits");
                }
            }
        });
    }

    // POSPAR.DAT: one record of each type 1 to 7, read before the update program stops.
    void parameters() {
        const files::FileSpec& file_spec = files::POSPAR_DAT;
        files::RecordFile file = files::make_record_file(file_spec, path(file_spec));
        if (!open(file, file_spec, true)) return;
        std::array<std::uint64_t, 8> seen{};  // the record of each type
        std::string record(file_spec.record_length, ' ');
        std::uint64_t n = 0;
        bool stopped = false;  // the update program stops reading after type 7 or a bad type
        for (;;) {
            const files::FileStatus st = file.read_next(record);
            if (st.first() == '1') break;
            ++n;
            if (!st.ok()) {
                report_.error(file_spec.file_name, n, "",
                              "cannot be read (status " + st.str() + ")");
                break;
            }
            const char type = record[0];
            const std::string_view field = files::PAR_REC_TYPE.name;
            if (stopped) {
                report_.error(file_spec.file_name, n, field,
                              "comes after the record where the update program stops reading");
                continue;
            }
            if (type < '1' || type > '7') {
                report_.error(file_spec.file_name, n, field,
                              quoted(std::string_view(&type, 1)) +
                                  " is not a type 1 to 7; the update program stops reading here");
                stopped = true;
                continue;
            }
            const int t = type - '0';
            if (seen[t] != 0) {
                report_.error(
                    file_spec.file_name, n, field,
                    std::string("type ") + type + " is also record " + std::to_string(seen[t]));
            } else {
                seen[t] = n;
            }
            if (t == 7) stopped = true;
        }
        for (int t = 1; t <= 7; ++t) {
            if (seen[t] == 0) {
                report_.error(
                    file_spec.file_name, 0, files::PAR_REC_TYPE.name,
                    "no record of type " + std::to_string(t) + " is read by the update program");
            }
        }
    }

  private:
    std::string dir_;
    Report& report_;
    std::ostream& err_;
    bool live_;
};

}  // namespace

int check_store(const std::string& dir, std::ostream& out, std::ostream& err, bool live_progress) {
    Report report(out);
    StoreCheck check(dir, report, err, live_progress);
    check.keyed({files::VCTRL_DAT, files::VCTL_FIRST_REC, files::VCTL_END_REC, files::VENKEY_DAT,
                 files::VKEY_CODE, files::VKEY_RECNO, files::VEND_DAT, files::VEND_CODE.name,
                 false});
    check.keyed({files::ICTRL_DAT, files::ICTL_FIRST_REC, files::ICTL_END_REC, files::INVKEY_DAT,
                 files::IKEY_ITEM_NUMBER, files::IKEY_RECNO, files::INVEN_DAT,
                 "INV-CAT/INV-GRP/INV-ELEMENT", true});
    check.staff();
    check.parameters();
    check.analysis();
    const auto plural = [](int n, const char* word) {
        return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
    };
    if (report.errors() == 0) {
        out << "stdata check: " << dir << ": no errors";
        if (report.notes() > 0) out << " (" << plural(report.notes(), "note") << ")";
        out << '\n';
        return kExitOk;
    }
    out << "stdata check: " << dir << ": " << plural(report.errors(), "error") << ", "
        << plural(report.notes(), "note") << '\n';
    return kExitFailure;
}

}  // namespace stdata
