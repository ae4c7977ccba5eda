// stdata check: the invariants of a store that the update program relies on, checked with one
// sequential pass over each file. A master file's pass keeps the code of each record number
// (eight bytes a record, 8 MB at the most), and the key file's pass compares each key entry
// with that table, so no master record is read at random unless something is wrong. Nothing
// is allocated per record while nothing is wrong.
#include "tools/stdata/check.h"

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tools/stdata/columns.h"
#include "tools/stdata/messages.h"
#include "tools/stdata/stdata.h"
#include "tools/stdata/text.h"
#include "tools/stdata/words.h"
#include "update/files/digits.h"

namespace stdata {

namespace {

// Files larger than this get a progress line.
constexpr std::uint64_t kProgressThreshold = 100'000;
// A live progress line is rewritten after this many records.
constexpr std::uint64_t kProgressStep = 1 << 16;

// The store files a finding depends on: one bit per file of files::kStoreFiles.
using FileSet = std::uint32_t;
constexpr FileSet kAllFiles = (FileSet{1} << files::kStoreFiles.size()) - 1;
FileSet file_bit(const files::FileSpec& file_spec) {
    for (std::size_t i = 0; i < files::kStoreFiles.size(); ++i) {
        if (files::kStoreFiles[i] == &file_spec) return FileSet{1} << i;
    }
    return 0;
}

// The findings of a check, each naming the file, the record number and the field. Only those
// that depend on a file of `shown` are written and counted.
class Report {
  public:
    Report(std::ostream& out, FileSet shown) : out_(out), shown_(shown) {}

    bool shows(FileSet depends) const { return (depends & shown_) != 0; }
    // Something the update program relies on is broken.
    void error(FileSet depends, std::string_view file, std::uint64_t record, std::string_view field,
               const std::string& text) {
        if (!shows(depends)) return;
        ++counts_.errors;
        put(file, record, field, text);
    }
    // Worth knowing, but nothing is broken.
    void note(FileSet depends, std::string_view file, std::uint64_t record, std::string_view field,
              const std::string& text) {
        if (!shows(depends)) return;
        ++counts_.notes;
        put(file, record, field, "note: " + text);
    }
    const CheckCounts& counts() const { return counts_; }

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
    FileSet shown_;
    CheckCounts counts_;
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

// The size of an open file in bytes (0 when it cannot be told).
off_t size_of(const files::RecordFile& file) {
    files::FileStamp stamp;
    return file.stamp(stamp) ? stamp.size : 0;
}

// The records an open file of its size holds at most (slots of a relative file).
std::uint64_t estimated_records(const files::RecordFile& file, const files::FileSpec& file_spec) {
    const std::size_t per =
        file_spec.record_length +
        (file_spec.organization == files::Organization::RecordSequential ? 0 : 2);
    return static_cast<std::uint64_t>(size_of(file)) / per;
}

// Where a pass over a relative file stopped because a read failed without moving on.
struct Stop {
    std::uint32_t record;
    files::FileStatus status;
    int error_number;
};

// Reads a relative file from its start to its end, calling `each(n, status)` for each slot that
// holds a record or is damaged, with the record in `record`. Returns where it stopped when a
// read failed without moving on to the next slot.
template <class Each>
std::optional<Stop> read_slots(files::RecordFile& file, std::span<char> record, Progress& progress,
                               Each each) {
    std::uint64_t done = 0;
    for (;;) {
        const std::uint32_t before = file.last_record_number();
        const files::FileStatus st = file.read_next(record);
        if (st.first() == '1') return std::nullopt;
        const std::uint32_t n = file.last_record_number();
        progress.step(++done);
        if (n == before) return Stop{n + 1, st, file.error()};
        each(n, st);
    }
}

// The fields of a layout whose non-digits are only a note: every digit field except those that
// have rules of their own (the reorder flag, the staff ID, the year and value of an analysis
// record, the parameter record type; key and control records are checked apart). Fields that
// follow one another are tested as one run of characters.
class NotedFields {
  public:
    explicit NotedFields(std::span<const files::Field> layout) {
        static constexpr std::array<const files::Field*, 5> kOwnRules{
            &files::INV_REORDER_FLAG, &files::STF_PERSONAL_ID, &files::ANL_YEAR,
            &files::ANL_BOY_VALUE, &files::PAR_REC_TYPE};
        for (const files::Field& f : layout) {
            if (f.form != files::Form::Digits) continue;
            bool own = false;
            for (const files::Field* o : kOwnRules) own = own || (o->name == f.name);
            if (own) continue;
            fields_.push_back(f);
            if (!runs_.empty() && runs_.back().first + runs_.back().second == f.offset) {
                runs_.back().second += f.width;
            } else {
                runs_.emplace_back(f.offset, f.width);
            }
        }
    }
    const std::vector<files::Field>& fields() const { return fields_; }
    // True when one of the fields holds something else than digits.
    bool any_not_digits(std::string_view record) const {
        for (const auto& [offset, width] : runs_) {
            if (!all_digits_at(record.data() + offset, width)) return true;
        }
        return false;
    }

  private:
    std::vector<files::Field> fields_;
    std::vector<std::pair<std::size_t, std::size_t>> runs_;
};

// What a master file's pass keeps of each record number, in one word, so that a key entry
// costs one look at the table: in the low 56 bits the code as a number (at most 16 digits) or
// what stands there instead, in the high bits what the findings after the key pass need.
struct MasterTable {
    static constexpr std::uint64_t kCodeBits = (std::uint64_t{1} << 56) - 1;
    static constexpr std::uint64_t kEmpty = kCodeBits;  // no record (or not read)
    static constexpr std::uint64_t kDamaged = kCodeBits - 1;
    static constexpr std::uint64_t kNotDigits = kCodeBits - 2;            // a code not all digits
    static constexpr std::uint64_t kReached = std::uint64_t{1} << 56;     // a key entry leads here
    static constexpr std::uint64_t kWrongFlag = std::uint64_t{1} << 57;   // INV-REORDER-FLAG
    static constexpr std::uint64_t kDigitNotes = std::uint64_t{1} << 58;  // a digit field holds
                                                                          // something else
    std::vector<std::uint64_t> entries;                                   // by record number
    std::uint32_t last = 0;    // the highest record number read
    std::optional<Stop> stop;  // where reading failed, if it did

    // Room for record numbers up to `n`.
    void make_room(std::uint64_t n) {
        if (n < entries.size()) return;
        entries.resize(
            static_cast<std::size_t>(std::min<std::uint64_t>(n, files::kMaxRecordNumber) + 1),
            kEmpty);
    }
    std::uint64_t code(std::uint32_t n) const {
        return n < entries.size() ? entries[n] & kCodeBits : kEmpty;
    }
    std::uint64_t flags(std::uint32_t n) const { return entries[n] & ~kCodeBits; }
    void mark(std::uint32_t n, std::uint64_t flag) { entries[n] |= flag; }
};

// The check of one store directory.
class StoreCheck {
  public:
    StoreCheck(const std::string& dir, const std::vector<NewFile>& new_files, Report& report,
               std::ostream& err, bool live)
        : dir_(dir), new_files_(new_files), report_(report), err_(err), live_(live) {}

    // The record file of a store file, not yet open.
    files::RecordFile file_of(const files::FileSpec& file_spec) const {
        return files::make_record_file(file_spec, dir_ + "/" + std::string(file_spec.file_name));
    }

    // Opens a store file for input (an import's new file on its descriptor); a missing or
    // unopenable file is reported.
    bool open(files::RecordFile& file, const files::FileSpec& file_spec, FileSet depends,
              bool missing_is_note = false) {
        const NewFile* new_file = nullptr;
        for (const NewFile& f : new_files_) {
            if (f.file_spec == &file_spec) new_file = &f;
        }
        const files::FileStatus st = new_file ? file.open_descriptor(new_file->descriptor)
                                              : file.open(files::OpenMode::Input);
        if (st.ok()) return true;
        if (st == files::status::kFileMissing && missing_is_note) {
            report_.note(depends, file_spec.file_name, 0, "",
                         "missing: the update program starts from the default parameters "
                         "and writes the file at its first save");
            return false;
        }
        report_.error(depends, file_spec.file_name, 0, "", open_failure_text(st, file.error()));
        return false;
    }

    // The key range [first, end) of a control record when it is good.
    struct Range {
        std::uint32_t first;
        std::uint32_t end;
    };
    std::optional<Range> control_range(const files::FileSpec& file_spec, const files::Field& first,
                                       const files::Field& end) {
        const FileSet me = file_bit(file_spec);
        files::RecordFile file = file_of(file_spec);
        if (!open(file, file_spec, me)) return std::nullopt;
        files::Record<12> record;
        const files::FileStatus st = file.read_next(record.data());
        if (st.first() == '1') {
            report_.error(me, file_spec.file_name, 1, "",
                          "the control record is missing (empty file)");
            return std::nullopt;
        }
        if (!st.ok()) {
            report_.error(me, file_spec.file_name, 1, "", cannot_read(file_spec, st, file.error()));
            return std::nullopt;
        }
        const std::optional<std::uint64_t> f = record.number(first);
        const std::optional<std::uint64_t> e = record.number(end);
        bool good = true;
        if (!f) {
            report_.error(me, file_spec.file_name, 1, first.name,
                          shown(record[first]) + " is not digits");
            good = false;
        } else if (*f == 0) {
            report_.error(me, file_spec.file_name, 1, first.name,
                          "is 000000; key records are counted from 000001");
            good = false;
        }
        if (!e) {
            report_.error(me, file_spec.file_name, 1, end.name,
                          shown(record[end]) + " is not digits");
            good = false;
        } else if (f && *e < *f) {
            report_.error(me, file_spec.file_name, 1, end.name,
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
    // The files one arrangement's findings depend on.
    struct Bits {
        FileSet control, key, master;
        FileSet all() const { return control | key | master; }
    };

    // Checks the key entries in use and the master records of one arrangement: the master file
    // first, keeping its codes, then the key file against them, then the master records'
    // findings in record order.
    void keyed(const Keyed& k) {
        const Bits b{file_bit(k.control), file_bit(k.key), file_bit(k.master)};
        if (!report_.shows(b.all())) return;
        const std::optional<Range> range = control_range(k.control, k.first, k.end);
        files::RecordFile key = file_of(k.key);
        files::RecordFile master = file_of(k.master);
        const bool key_open = open(key, k.key, b.key);
        // A master file that key records in use lead into is needed by them too.
        const bool keys_in_use = range && key_open && range->end > range->first;
        const bool master_open = open(master, k.master, b.master | (keys_in_use ? b.all() : 0));
        MasterTable table;
        if (master_open) master_pass(k, master, table);
        const bool keys_checked = range && key_open;
        if (keys_checked) {
            key_pass(k, b, *range, key, master_open ? &master : nullptr, table);
        } else if (master_open) {
            report_.note(b.all(), k.master.file_name, 0, "",
                         "not compared with its key records: the key range is not known");
        }
        if (master_open) master_findings(k, b, master, table, keys_checked);
    }

    // Reports the empty slots `from` to `to` of a key range.
    void hole(const Keyed& k, const Bits& b, const Range& r, std::uint32_t from, std::uint32_t to) {
        const std::string range_text = " inside the key range " + std::to_string(r.first) + " to " +
                                       std::to_string(r.end - 1) + " of " +
                                       std::string(k.control.file_name);
        if (from == to) {
            report_.error(b.control | b.key, k.key.file_name, from, "", "empty slot" + range_text);
        } else {
            report_.error(b.control | b.key, k.key.file_name, 0, "",
                          "records " + std::to_string(from) + " to " + std::to_string(to) +
                              ": empty slots" + range_text);
        }
    }

    // "cannot read: input/output error (status 30)".
    static std::string cannot_read(const files::FileSpec& file_spec, files::FileStatus st,
                                   int error_number) {
        return "cannot read: " + read_failure_words(st, error_number, file_spec.organization) +
               " (status " + st.str() + ")";
    }
    static std::string stops_here(const files::FileSpec& file_spec, files::FileStatus st,
                                  int error_number) {
        return cannot_read(file_spec, st, error_number) + "; the check stops here";
    }

    // A relative file's bytes past the last slot that six digits can number.
    void past_last(FileSet depends, const files::FileSpec& file_spec,
                   const files::RecordFile& file) {
        const std::string past = past_last_record(size_of(file), file_spec);
        if (!past.empty()) {
            report_.error(depends, file_spec.file_name, 0, "",
                          past + "; no program of the suite reads them");
        }
    }

    // One sequential pass over the master file: the code of each record number, the slots
    // that are damaged, the items whose reorder flag is wrong, the records with digit notes.
    void master_pass(const Keyed& k, files::RecordFile& master, MasterTable& table) {
        const std::uint64_t estimate = estimated_records(master, k.master);
        Progress progress(err_, live_, k.master.file_name, "master records", estimate);
        table.make_room(estimate);
        const NotedFields noted(k.master.fields);
        std::string record(k.master.record_length, ' ');
        const std::size_t width = k.key_code.width;
        const std::optional<Stop> stop =
            read_slots(master, record, progress, [&](std::uint32_t n, files::FileStatus st) {
                table.make_room(n);
                table.last = n;
                if (!st.ok()) {
                    table.entries[n] = MasterTable::kDamaged;
                    return;
                }
                std::uint64_t code = 0;
                table.entries[n] =
                    digits_at(record.data(), width, code) ? code : MasterTable::kNotDigits;
                if (k.inventory &&
                    record[files::INV_REORDER_FLAG.offset] != files::reorder_flag(record)) {
                    table.mark(n, MasterTable::kWrongFlag);
                }
                if (noted.any_not_digits(record)) table.mark(n, MasterTable::kDigitNotes);
            });
        if (stop) table.stop = *stop;
    }

    // One sequential pass over the key file, each key entry in use compared with the table of
    // master codes; a master record is read only for the words of a finding.
    void key_pass(const Keyed& k, const Bits& b, const Range& r, files::RecordFile& key,
                  files::RecordFile* master, MasterTable& table) {
        Progress progress(err_, live_, k.key.file_name, "key records",
                          estimated_records(key, k.key));
        const FileSet in_use_bits = b.control | b.key;
        std::string record(k.key.record_length, ' ');
        std::string master_record(k.master.record_length, ' ');
        const std::size_t width = k.key_code.width;
        std::uint32_t expected = r.first;  // the next record number in use
        std::array<char, 16> previous{};   // the code of the record before, in the range
        std::uint32_t previous_number = 0;
        const std::optional<Stop> stop =
            read_slots(key, record, progress, [&](std::uint32_t n, files::FileStatus st) {
                const bool in_use = n >= r.first && n < r.end;
                if (in_use && n > expected) hole(k, b, r, expected, n - 1);
                if (in_use) expected = n + 1;
                if (!st.ok()) {
                    report_.error(b.key, k.key.file_name, n, "",
                                  "damaged slot (status " + st.str() + ")");
                    return;
                }
                if (!in_use) return;
                const std::string_view code(record.data() + k.key_code.offset, width);
                std::uint64_t value = 0;
                const bool digits = digits_at(code.data(), width, value);
                if (!digits) {
                    report_.error(in_use_bits, k.key.file_name, n, k.key_code.name,
                                  shown(code) + " is not digits");
                }
                const std::string_view before_code(previous.data(), width);
                if (previous_number != 0 && code < before_code) {
                    report_.error(in_use_bits, k.key.file_name, n, k.key_code.name,
                                  shown_digits(code) + " is below the code of record " +
                                      std::to_string(previous_number) + " (" +
                                      shown_digits(before_code) +
                                      "): the key records are not sorted");
                } else if (previous_number != 0 && code == before_code) {
                    report_.error(in_use_bits, k.key.file_name, n, k.key_code.name,
                                  shown_digits(code) + " is also the code of record " +
                                      std::to_string(previous_number));
                }
                std::copy(code.begin(), code.end(), previous.begin());
                previous_number = n;
                const std::string_view recno(record.data() + k.key_recno.offset, k.key_recno.width);
                std::uint64_t recno_value = 0;
                const bool recno_digits = digits_at(recno.data(), recno.size(), recno_value);
                const auto m = static_cast<std::uint32_t>(recno_value);
                if (!recno_digits || m == 0) {
                    report_.error(in_use_bits, k.key.file_name, n, k.key_recno.name,
                                  shown(recno) + " is not a record number");
                    return;
                }
                if (!master) return;
                if (digits && table.code(m) == value) {
                    table.mark(m, MasterTable::kReached);
                    return;
                }
                key_mismatch(k, b, n, m, code, *master, master_record, table);
            });
        if (stop) {
            report_.error(b.key, k.key.file_name, stop->record, "",
                          stops_here(k.key, stop->status, stop->error_number));
        }
        if (expected < r.end) hole(k, b, r, expected, r.end - 1);
        past_last(b.key, k.key, key);
    }

    // A key entry whose master record is not there or holds another code.
    void key_mismatch(const Keyed& k, const Bits& b, std::uint32_t n, std::uint32_t m,
                      std::string_view code, files::RecordFile& master, std::string& master_record,
                      MasterTable& table) {
        const std::string target =
            "points at record " + std::to_string(m) + " of " + std::string(k.master.file_name);
        const std::uint64_t stored = table.code(m);
        if (table.stop && m >= table.stop->record) {
            report_.error(b.all(), k.key.file_name, n, k.key_recno.name,
                          target + ", which cannot be read: " +
                              read_failure_words(table.stop->status, table.stop->error_number,
                                                 k.master.organization) +
                              " (status " + table.stop->status.str() + ")");
            return;
        }
        if (stored == MasterTable::kEmpty) {
            report_.error(b.all(), k.key.file_name, n, k.key_recno.name,
                          target + ", an empty slot");
            return;
        }
        if (stored == MasterTable::kDamaged) {
            report_.error(b.all(), k.key.file_name, n, k.key_recno.name,
                          target + ", which cannot be read: damaged slot (status " +
                              files::status::kDamagedSlot.str() + ")");
            return;
        }
        // Another code, or codes that are not digits: the master record tells which.
        const files::FileStatus ms = master.read(m, master_record);
        if (!ms.ok()) {
            report_.error(b.all(), k.key.file_name, n, k.key_recno.name,
                          target + ", which cannot be read: " +
                              read_failure_words(ms, master.error(), k.master.organization) +
                              " (status " + ms.str() + ")");
            return;
        }
        const std::string_view master_code(master_record.data(), code.size());
        if (master_code == code) {
            table.mark(m, MasterTable::kReached);
            return;
        }
        report_.error(b.all(), k.key.file_name, n, k.key_recno.name,
                      target + ", whose " + std::string(k.master_code) + " is " +
                          shown_digits(master_code) + ", not " + shown_digits(code));
    }

    // The findings of the master records, in record order: damaged slots, records no key
    // reaches, wrong reorder flags, digit fields that hold something else.
    void master_findings(const Keyed& k, const Bits& b, files::RecordFile& master,
                         const MasterTable& table, bool keys_checked) {
        std::string record(k.master.record_length, ' ');
        const NotedFields noted(k.master.fields);
        const std::size_t width = k.key_code.width;
        for (std::uint32_t n = 1; n <= table.last; ++n) {
            const std::uint64_t code = table.code(n);
            const std::uint64_t flags = table.flags(n);
            if (code == MasterTable::kEmpty) continue;
            if (code == MasterTable::kDamaged) {
                report_.error(b.master, k.master.file_name, n, "",
                              "damaged slot (status " + files::status::kDamagedSlot.str() + ")");
                continue;
            }
            const bool unreached = keys_checked && (flags & MasterTable::kReached) == 0;
            if (!unreached && (flags & (MasterTable::kWrongFlag | MasterTable::kDigitNotes)) == 0) {
                continue;
            }
            std::string code_text(width, '0');
            if (code == MasterTable::kNotDigits || (flags & ~MasterTable::kReached) != 0) {
                if (!master.read(n, record).ok()) continue;  // changed under the check
                code_text = shown_digits(std::string_view(record.data(), width));
            } else {
                files::put_digits(code, code_text);
            }
            if (unreached) {
                report_.note(b.all(), k.master.file_name, n, k.master_code,
                             code_text + " is not reached from any key record of " +
                                 std::string(k.key.file_name));
            }
            if (flags & MasterTable::kWrongFlag) reorder_flag(b.master, n, record);
            if (flags & MasterTable::kDigitNotes) {
                digit_notes(b.master, k.master, n, record, noted.fields());
            }
        }
        if (table.stop) {
            report_.error(b.master, k.master.file_name, table.stop->record, "",
                          stops_here(k.master, table.stop->status, table.stop->error_number));
        }
        past_last(b.master, k.master, master);
    }

    // INV-REORDER-FLAG is not what on hand and minimum call for (files::reorder_flag).
    void reorder_flag(FileSet depends, std::uint32_t n, std::string_view record) {
        const std::string_view on_hand =
            record.substr(files::INV_ON_HAND.offset, files::INV_ON_HAND.width);
        const std::string_view minimum =
            record.substr(files::INV_MIN_LIMIT.offset, files::INV_MIN_LIMIT.width);
        const char flag = record[files::INV_REORDER_FLAG.offset];
        const char wanted = files::reorder_flag(record);
        const bool reorder = wanted == '1';
        report_.error(depends, files::INVEN_DAT.file_name, n, files::INV_REORDER_FLAG.name,
                      shown(std::string_view(&flag, 1)) + " should be " + wanted + ": " +
                          std::string(files::INV_ON_HAND.name) + " " + shown_digits(on_hand) +
                          (reorder ? " is not above " : " is above ") +
                          std::string(files::INV_MIN_LIMIT.name) + " " + shown_digits(minimum));
    }

    // A note for each digit field of `fields` that holds something else than digits.
    void digit_notes(FileSet depends, const files::FileSpec& file_spec, std::uint64_t n,
                     std::string_view record, const std::vector<files::Field>& fields) {
        for (const files::Field& f : fields) {
            const std::string_view value = record.substr(f.offset, f.width);
            if (files::all_digits(value)) continue;
            report_.note(
                depends, file_spec.file_name, n, f.name,
                shown(value) + " is not digits" +
                    (carried_through(f) ? "; the update program carries it through unread" : ""));
        }
    }

    // A sequential file that the update program tests for presence: missing or empty is an
    // error. Calls `each(number, record)` for every record.
    template <class Each>
    void sequential(const files::FileSpec& file_spec, Each each) {
        const FileSet me = file_bit(file_spec);
        files::RecordFile file = file_of(file_spec);
        if (!open(file, file_spec, me)) return;
        Progress progress(err_, live_, file_spec.file_name, "records",
                          estimated_records(file, file_spec));
        std::string record(file_spec.record_length, ' ');
        std::uint64_t n = 0;
        for (;;) {
            const files::FileStatus st = file.read_next(record);
            if (st.first() == '1') break;
            ++n;
            progress.step(n);
            if (!st.ok()) {
                report_.error(me, file_spec.file_name, n, "",
                              cannot_read(file_spec, st, file.error()));
                break;
            }
            each(n, record);
        }
        if (n == 0) {
            report_.error(me, file_spec.file_name, 0, "",
                          "is empty: the update program counts it as not present");
        }
    }

    // STAFF.DAT: personal IDs of digits, each on one record only.
    void staff() {
        const FileSet me = file_bit(files::STAFF_DAT);
        if (!report_.shows(me)) return;
        std::array<std::uint64_t, 1000> first{};  // the first record of each ID
        const NotedFields noted(files::kStaffFields);
        sequential(files::STAFF_DAT, [&](std::uint64_t n, const std::string& record) {
            const std::string_view id = std::string_view(record).substr(
                files::STF_PERSONAL_ID.offset, files::STF_PERSONAL_ID.width);
            const std::optional<std::uint64_t> number = files::digits_value(id);
            if (!number) {
                report_.error(me, files::STAFF_DAT.file_name, n, files::STF_PERSONAL_ID.name,
                              shown(id) + " is not digits");
            } else if (first[*number] != 0) {
                report_.error(me, files::STAFF_DAT.file_name, n, files::STF_PERSONAL_ID.name,
                              std::string(id) + " is also the ID of record " +
                                  std::to_string(first[*number]) +
                                  ", the only one the update program finds");
            } else {
                first[*number] = n;
            }
            if (noted.any_not_digits(record)) {
                digit_notes(me, files::STAFF_DAT, n, record, noted.fields());
            }
        });
    }

    // ANALS.DAT: digits in the year and the value the update program reads; a note for the
    // digit fields it carries through.
    void analysis() {
        const FileSet me = file_bit(files::ANALS_DAT);
        if (!report_.shows(me)) return;
        const NotedFields noted(files::kAnalysisFields);
        sequential(files::ANALS_DAT, [&](std::uint64_t n, const std::string& record) {
            for (const files::Field& f : {files::ANL_YEAR, files::ANL_BOY_VALUE}) {
                const std::string_view value = std::string_view(record).substr(f.offset, f.width);
                if (!files::all_digits(value)) {
                    report_.error(me, files::ANALS_DAT.file_name, n, f.name,
                                  shown(value) + " is not digits");
                }
            }
            if (noted.any_not_digits(record)) {
                digit_notes(me, files::ANALS_DAT, n, record, noted.fields());
            }
        });
    }

    // POSPAR.DAT: one record of each type 1 to 7, read before the update program stops.
    void parameters() {
        const files::FileSpec& file_spec = files::POSPAR_DAT;
        const FileSet me = file_bit(file_spec);
        if (!report_.shows(me)) return;
        files::RecordFile file = file_of(file_spec);
        if (!open(file, file_spec, me, true)) return;
        std::array<std::uint64_t, 8> seen{};  // the record of each type
        // The noted digit fields of each record type, made before the records are read.
        std::vector<std::pair<const files::Field*, NotedFields>> noted;
        for (std::span<const files::Field> layout : files::record_layouts(file_spec)) {
            noted.emplace_back(layout.data(), NotedFields(layout));
        }
        std::string record(file_spec.record_length, ' ');
        std::uint64_t n = 0;
        bool stopped = false;  // the update program stops reading after type 7 or a bad type
        for (;;) {
            const files::FileStatus st = file.read_next(record);
            if (st.first() == '1') break;
            ++n;
            if (!st.ok()) {
                report_.error(me, file_spec.file_name, n, "",
                              cannot_read(file_spec, st, file.error()));
                break;
            }
            const files::Field* layout = files::record_fields(file_spec, record).data();
            for (const auto& [fields_of, fields] : noted) {
                if (fields_of == layout && fields.any_not_digits(record)) {
                    digit_notes(me, file_spec, n, record, fields.fields());
                }
            }
            const char type = record[0];
            const std::string_view field = files::PAR_REC_TYPE.name;
            if (stopped) {
                report_.error(me, file_spec.file_name, n, field,
                              "comes after the record where the update program stops reading");
                continue;
            }
            if (type < '1' || type > '7') {
                report_.error(me, file_spec.file_name, n, field,
                              shown(std::string_view(&type, 1)) +
                                  " is not a type 1 to 7; the update program stops reading here");
                stopped = true;
                continue;
            }
            const int t = type - '0';
            if (seen[t] != 0) {
                report_.error(
                    me, file_spec.file_name, n, field,
                    std::string("type ") + type + " is also record " + std::to_string(seen[t]));
            } else {
                seen[t] = n;
            }
            if (t == 7) stopped = true;
        }
        for (int t = 1; t <= 7; ++t) {
            if (seen[t] == 0) {
                report_.error(
                    me, file_spec.file_name, 0, files::PAR_REC_TYPE.name,
                    "no record of type " + std::to_string(t) + " is read by the update program");
            }
        }
    }

    // Every check, in the order of the files.
    void all() {
        keyed({files::VCTRL_DAT, files::VCTL_FIRST_REC, files::VCTL_END_REC, files::VENKEY_DAT,
               files::VKEY_CODE, files::VKEY_RECNO, files::VEND_DAT, files::VEND_CODE.name, false});
        keyed({files::ICTRL_DAT, files::ICTL_FIRST_REC, files::ICTL_END_REC, files::INVKEY_DAT,
               files::IKEY_ITEM_NUMBER, files::IKEY_RECNO, files::INVEN_DAT,
               "INV-CAT/INV-GRP/INV-ELEMENT", true});
        staff();
        parameters();
        analysis();
    }

  private:
    // A code as a message shows it: digits as they are, anything else as glyphs in quotes.
    static std::string shown_digits(std::string_view code) {
        return files::all_digits(code) ? std::string(code) : shown(code);
    }

    std::string dir_;
    const std::vector<NewFile>& new_files_;
    Report& report_;
    std::ostream& err_;
    bool live_;
};

}  // namespace

int check_store(const std::string& dir, std::ostream& out, std::ostream& err, bool live_progress) {
    Report report(out, kAllFiles);
    const std::vector<NewFile> none;
    StoreCheck check(dir, none, report, err, live_progress);
    check.all();
    const auto plural = [](int n, const char* word) {
        return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
    };
    const CheckCounts& c = report.counts();
    if (c.errors == 0) {
        out << "stdata check: " << dir << ": no errors";
        if (c.notes > 0) out << " (" << plural(c.notes, "note") << ")";
        out << '\n';
        return kExitOk;
    }
    out << "stdata check: " << dir << ": " << plural(c.errors, "error") << ", "
        << plural(c.notes, "note") << '\n';
    return kExitFailure;
}

CheckCounts check_new_files(const std::string& dir, const std::vector<NewFile>& new_files,
                            std::ostream& out, std::ostream& err, bool live_progress) {
    FileSet shown = 0;
    for (const NewFile& f : new_files) shown |= file_bit(*f.file_spec);
    Report report(out, shown);
    StoreCheck check(dir, new_files, report, err, live_progress);
    check.all();
    return report.counts();
}

}  // namespace stdata
