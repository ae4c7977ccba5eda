// The checks of the keyed trios (a control record, its key file and its master file: VCTRL.DAT,
// VENKEY.DAT, VEND.DAT and ICTRL.DAT, INVKEY.DAT, INVEN.DAT). A master file's pass keeps the
// code of each record number (eight bytes a record, 8 MB at the most), and the key file's pass
// compares each key entry with that table, so no master record is read at random unless
// something is wrong. Nothing is allocated per record while nothing is wrong.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/stdata/check_parts.h"
#include "tools/stdata/messages.h"
#include "tools/stdata/text.h"
#include "tools/stdata/words.h"
#include "update/files/digits.h"

namespace stdata {

namespace {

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

// The check of one keyed trio after another.
class KeyedCheck {
  public:
    using Range = files::ControlRange;
    explicit KeyedCheck(CheckContext& context) : c_(context) {}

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

    // The key range [first, end) of a control record when it is good (files::control_range,
    // as the update program reads it); each thing wrong with it is reported.
    std::optional<files::ControlRange> control_range(const files::FileSpec& file_spec,
                                                     const files::Field& first,
                                                     const files::Field& end) {
        const FileSet me = file_bit(file_spec);
        files::RecordFile file = c_.file_of(file_spec);
        if (!c_.open(file, file_spec, me)) return std::nullopt;
        files::Record<12> record;
        const files::FileStatus st = file.read_next(record.data());
        if (st.first() == '1') {
            c_.report.error(me, file_spec.file_name, 1, "",
                            "the control record is missing (empty file)");
            return std::nullopt;
        }
        if (!st.ok()) {
            c_.report.error(me, file_spec.file_name, 1, "",
                            cannot_read(file_spec, st, file.error()));
            return std::nullopt;
        }
        const files::ControlRange range = files::control_range(record[first], record[end]);
        if (range.first_not_digits) {
            c_.report.error(me, file_spec.file_name, 1, first.name,
                            shown(record[first]) + " is not digits");
        } else if (range.first_zero) {
            c_.report.error(me, file_spec.file_name, 1, first.name,
                            "is 000000; key records are counted from 000001");
        }
        if (range.end_not_digits) {
            c_.report.error(me, file_spec.file_name, 1, end.name,
                            shown(record[end]) + " is not digits");
        } else if (range.end_below_first) {
            c_.report.error(me, file_spec.file_name, 1, end.name,
                            std::string(record[end]) + " is below " + std::string(first.name) +
                                " " + std::string(record[first]));
        }
        if (!range.good()) return std::nullopt;
        return range;
    }

    // Checks the key entries in use and the master records of one arrangement: the master file
    // first, keeping its codes, then the key file against them, then the master records'
    // findings in record order.
    void keyed(const Keyed& k) {
        const Bits b{file_bit(k.control), file_bit(k.key), file_bit(k.master)};
        if (!c_.report.shows(b.all())) return;
        const std::optional<Range> range = control_range(k.control, k.first, k.end);
        files::RecordFile key = c_.file_of(k.key);
        files::RecordFile master = c_.file_of(k.master);
        const bool key_open = c_.open(key, k.key, b.key);
        // A master file that key records in use lead into is needed by them too.
        const bool keys_in_use = range && key_open && range->end > range->first;
        const bool master_open = c_.open(master, k.master, b.master | (keys_in_use ? b.all() : 0));
        MasterTable table;
        if (master_open) master_pass(k, master, table);
        const bool keys_checked = range && key_open;
        if (keys_checked) {
            key_pass(k, b, *range, key, master_open ? &master : nullptr, table);
        } else if (master_open) {
            c_.report.note(b.all(), k.master.file_name, 0, "",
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
            c_.report.error(b.control | b.key, k.key.file_name, from, "",
                            "empty slot" + range_text);
        } else {
            c_.report.error(b.control | b.key, k.key.file_name, 0, "",
                            "records " + std::to_string(from) + " to " + std::to_string(to) +
                                ": empty slots" + range_text);
        }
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
            c_.report.error(depends, file_spec.file_name, 0, "",
                            past + "; no program of the suite reads them");
        }
    }

    // One sequential pass over the master file: the code of each record number, the slots
    // that are damaged, the items whose reorder flag is wrong, the records with digit notes.
    void master_pass(const Keyed& k, files::RecordFile& master, MasterTable& table) {
        const std::uint64_t estimate = estimated_records(master, k.master);
        Progress progress(c_.err, c_.live, k.master.file_name, "master records", estimate);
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
        Progress progress(c_.err, c_.live, k.key.file_name, "key records",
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
                    c_.report.error(b.key, k.key.file_name, n, "",
                                    "damaged slot (status " + st.str() + ")");
                    return;
                }
                if (!in_use) return;
                const std::string_view code(record.data() + k.key_code.offset, width);
                std::uint64_t value = 0;
                const bool digits = digits_at(code.data(), width, value);
                if (!digits) {
                    c_.report.error(in_use_bits, k.key.file_name, n, k.key_code.name,
                                    shown(code) + " is not digits");
                }
                const std::string_view before_code(previous.data(), width);
                if (previous_number != 0 && code < before_code) {
                    c_.report.error(in_use_bits, k.key.file_name, n, k.key_code.name,
                                    shown_digits(code) + " is below the code of record " +
                                        std::to_string(previous_number) + " (" +
                                        shown_digits(before_code) +
                                        "): the key records are not sorted");
                } else if (previous_number != 0 && code == before_code) {
                    c_.report.error(in_use_bits, k.key.file_name, n, k.key_code.name,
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
                    c_.report.error(in_use_bits, k.key.file_name, n, k.key_recno.name,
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
            c_.report.error(b.key, k.key.file_name, stop->record, "",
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
            c_.report.error(b.all(), k.key.file_name, n, k.key_recno.name,
                            target + ", which cannot be read: " +
                                read_failure_words(table.stop->status, table.stop->error_number,
                                                   k.master.organization) +
                                " (status " + table.stop->status.str() + ")");
            return;
        }
        if (stored == MasterTable::kEmpty) {
            c_.report.error(b.all(), k.key.file_name, n, k.key_recno.name,
                            target + ", an empty slot");
            return;
        }
        if (stored == MasterTable::kDamaged) {
            c_.report.error(b.all(), k.key.file_name, n, k.key_recno.name,
                            target + ", which cannot be read: damaged slot (status " +
                                files::status::kDamagedSlot.str() + ")");
            return;
        }
        // Another code, or codes that are not digits: the master record tells which.
        const files::FileStatus ms = master.read(m, master_record);
        if (!ms.ok()) {
            c_.report.error(b.all(), k.key.file_name, n, k.key_recno.name,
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
        c_.report.error(b.all(), k.key.file_name, n, k.key_recno.name,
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
                c_.report.error(b.master, k.master.file_name, n, "",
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
                c_.report.note(b.all(), k.master.file_name, n, k.master_code,
                               code_text + " is not reached from any key record of " +
                                   std::string(k.key.file_name));
            }
            if (flags & MasterTable::kWrongFlag) reorder_flag(b.master, n, record);
            if (flags & MasterTable::kDigitNotes) {
                digit_notes(c_.report, b.master, k.master, n, record, noted.fields());
            }
        }
        if (table.stop) {
            c_.report.error(b.master, k.master.file_name, table.stop->record, "",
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
        c_.report.error(depends, files::INVEN_DAT.file_name, n, files::INV_REORDER_FLAG.name,
                        shown(std::string_view(&flag, 1)) + " should be " + wanted + ": " +
                            std::string(files::INV_ON_HAND.name) + " " + shown_digits(on_hand) +
                            (reorder ? " is not above " : " is above ") +
                            std::string(files::INV_MIN_LIMIT.name) + " " + shown_digits(minimum));
    }

  private:
    CheckContext& c_;
};

}  // namespace

void check_keyed_trios(CheckContext& context) {
    KeyedCheck check(context);
    check.keyed({files::VCTRL_DAT, files::VCTL_FIRST_REC, files::VCTL_END_REC, files::VENKEY_DAT,
                 files::VKEY_CODE, files::VKEY_RECNO, files::VEND_DAT, files::VEND_CODE.name,
                 false});
    check.keyed({files::ICTRL_DAT, files::ICTL_FIRST_REC, files::ICTL_END_REC, files::INVKEY_DAT,
                 files::IKEY_ITEM_NUMBER, files::IKEY_RECNO, files::INVEN_DAT,
                 "INV-CAT/INV-GRP/INV-ELEMENT", true});
}

}  // namespace stdata
