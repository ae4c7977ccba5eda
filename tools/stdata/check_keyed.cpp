// The checks of the keyed trios (a control record, its key file and its master file: VCTRL.DAT,
// VENKEY.DAT, VEND.DAT and ICTRL.DAT, INVKEY.DAT, INVEN.DAT), the two at once on two threads
// where the process has two processors, and a large master file's pass in two halves at once
// where it has a third. Each file is read in large blocks and its records used
// where they lie (check_pass.h). A master file's pass keeps the code of each record number (4 or
// 8 bytes a record), and the key file's pass compares each key entry with that table, so no
// master record is read at random unless something is wrong. Each item's vendor
// code is looked up among the vendor codes of VENKEY.DAT. Nothing is allocated per record while
// nothing is wrong.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "tools/stdata/check_parts.h"
#include "tools/stdata/check_pass.h"
#include "tools/stdata/messages.h"
#include "tools/stdata/second_thread.h"
#include "tools/stdata/text.h"
#include "tools/stdata/words.h"
#include "update/files/digits.h"

namespace stdata {

// The table of a master file made from the records an import parses, as its pass over the
// file would make it.
struct MasterRecords::Kept {
    explicit Kept(const files::FileSpec& master) : noted(master.fields) {}
    NotedFields noted;
    VendorTable table;
};

namespace {

// What the table of a master file keeps of its record `n` (`st` 30: a damaged slot), with each
// item's vendor code looked up among `vendors` when they are known.
// What the table of a master file keeps of a record from its bytes alone: its code and
// whether a digit field holds something else.
template <class Keyed, class Table>
typename Table::Entry master_entry(const Keyed& k, const NotedFields& noted, const char* record) {
    std::uint64_t code = 0;
    typename Table::Entry entry =
        digits_at(record, k.key_code.width, code) ? Table::code_entry(code) : Table::kNotDigits;
    if (noted.any_not_digits(std::string_view(record, k.master.record_length))) {
        entry |= Table::kDigitNotes;
    }
    return entry;
}

// (The caller notes the highest record number taken: the two halves of a split pass each note
// their own.)
template <class Keyed, class Table>
void take_master_record(const Keyed& k, const NotedFields& noted, const VendorCodes* vendors,
                        Table& table, std::uint32_t n, files::FileStatus st, const char* record) {
    table.make_room(n);
    if (!st.ok()) {
        table.entries[n] = Table::kDamaged;
        return;
    }
    table.entries[n] = master_entry<Keyed, Table>(k, noted, record);
    const std::string_view bytes(record, k.master.record_length);
    if (k.inventory) {
        if (bytes[files::INV_REORDER_FLAG.offset] != files::reorder_flag(bytes)) {
            table.mark(n, Table::kWrongFlag);
        }
        std::uint64_t vendor = 0;
        if (vendors &&
            digits_at(record + files::INV_VENDOR_CODE.offset, files::INV_VENDOR_CODE.width,
                      vendor) &&
            !vendors->has(vendor)) {
            table.mark(n, Table::kNoVendor);
        }
    }
}

// The check of one keyed trio, its master codes kept in a `Table`.
template <class Table>
class KeyedCheck {
  public:
    using Range = files::ControlRange;
    // With `vendors`, each item's vendor code is looked up among them.
    KeyedCheck(CheckContext& context, const VendorCodes* vendors = nullptr)
        : c_(context), vendors_(vendors) {}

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
        Table table;
        if (master_open && !take_prebuilt(k, table)) master_pass(k, master, table);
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
    // that are damaged, the items whose reorder flag is wrong, the records with digit notes. A
    // large file is read in parts at once (CheckContext::master_parts): the table is then as the
    // pass of one thread leaves it.
    void master_pass(const Keyed& k, files::RecordFile& master, Table& table) {
        const std::uint64_t estimate = estimated_records(master, k.master);
        Progress progress(c_.err, c_.live, k.master.file_name, "master records", estimate);
        const NotedFields noted(k.master.fields);
        const auto pass = [&](auto& shown, PassPart part, std::uint32_t& last) {
            return each_slot(
                master, k.master.record_length, shown,
                [&](std::uint32_t n, files::FileStatus st, const char* record) {
                    take_master(k, noted, table, n, st, record);
                    last = n;
                },
                [&](const char* ahead) {
                    std::uint64_t vendor = 0;
                    if (vendors_ && digits_at(ahead + files::INV_VENDOR_CODE.offset,
                                              files::INV_VENDOR_CODE.width, vendor)) {
                        vendors_->prefetch(vendor);
                    }
                },
                part);
        };
        const std::size_t parts = estimate < kSplitPassRecords ? 1 : c_.master_parts;
        if (parts <= 1) {
            table.make_room(estimate);
            std::uint32_t last = 0;
            const std::optional<Stop> stop = pass(progress, {}, last);
            table.last = std::max(table.last, last);
            if (stop) table.stop = *stop;
            return;
        }
        // The slots the file holds as the pass starts, and one cut short after them: the table
        // has room for them all, so no part makes it grow under another. Part i reads from
        // bounds[i] to bounds[i + 1], in blocks of its share of one pass's block.
        const auto end = static_cast<std::uint32_t>(estimate + 2);
        table.make_room(end - 1);
        std::vector<std::uint32_t> bounds;
        for (std::size_t i = 0; i < parts; ++i) {
            bounds.push_back(static_cast<std::uint32_t>(1 + estimate * i / parts));
        }
        bounds.push_back(end);
        const std::size_t block = kBlockBytes / parts;
        std::vector<std::uint32_t> lasts(parts, 0);
        std::vector<std::optional<Stop>> stops(parts);
        SplitProgress split(progress, parts - 1);
        std::vector<SplitProgress::Other> others(parts - 1, SplitProgress::Other{split});
        std::vector<std::thread> threads;
        for (std::size_t i = 1; i < parts; ++i) {
            threads.emplace_back([&, i] {
                stops[i] = pass(others[i - 1], {bounds[i], bounds[i + 1], block}, lasts[i]);
                others[i - 1].end();
            });
        }
        SplitProgress::First first{split};
        stops[0] = pass(first, {bounds[0], bounds[1], block}, lasts[0]);
        split.wait_for_others();
        for (std::thread& t : threads) t.join();
        // One thread's pass ends at the first stop: what the parts after it took is not known.
        std::uint32_t last = 0;
        for (std::size_t i = 0; i < parts; ++i) {
            last = std::max(last, lasts[i]);
            if (!stops[i]) continue;
            std::fill(table.entries.begin() + bounds[i + 1], table.entries.end(), Table::kEmpty);
            table.stop = *stops[i];
            break;
        }
        table.last = std::max(table.last, last);
    }

    // Takes the table of the master file that an import made from the records it parsed (the
    // vendor master's); false when there is none.
    bool take_prebuilt(const Keyed& k, Table& table) {
        if constexpr (std::is_same_v<Table, VendorTable>) {
            for (const NewFile& f : c_.new_files) {
                if (f.file_spec == &k.master && f.master) {
                    table = std::move(f.master->kept().table);
                    return true;
                }
            }
        }
        return false;
    }

    // What the table keeps of master record `n` (`st` 30: a damaged slot).
    void take_master(const Keyed& k, const NotedFields& noted, Table& table, std::uint32_t n,
                     files::FileStatus st, const char* record) {
        take_master_record(k, noted, vendors_, table, n, st, record);
    }

    // One sequential pass over the key file, each key entry in use compared with the table of
    // master codes; a master record is read only for the words of a finding.
    void key_pass(const Keyed& k, const Bits& b, const Range& r, files::RecordFile& key,
                  files::RecordFile* master, Table& table) {
        Progress progress(c_.err, c_.live, k.key.file_name, "key records",
                          estimated_records(key, k.key));
        const FileSet in_use_bits = b.control | b.key;
        std::string master_record(k.master.record_length, ' ');
        const std::size_t width = k.key_code.width;
        std::uint32_t expected = r.first;  // the next record number in use
        std::array<char, 16> previous{};   // the code of the record before, in the range
        std::uint32_t previous_number = 0;
        bool previous_digits = false;  // and its value when it is digits
        std::uint64_t previous_value = 0;
        const std::optional<Stop> stop = each_slot(
            key, k.key.record_length, progress,
            [&](std::uint32_t n, files::FileStatus st, const char* record) {
                const bool in_use = n >= r.first && n < r.end;
                if (in_use && n > expected) hole(k, b, r, expected, n - 1);
                if (in_use) expected = n + 1;
                if (!st.ok()) {
                    c_.report.error(b.key, k.key.file_name, n, "",
                                    "damaged slot (status " + st.str() + ")");
                    return;
                }
                if (!in_use) return;
                const std::string_view code(record + k.key_code.offset, width);
                std::uint64_t value = 0;
                const bool digits = digits_at(code.data(), width, value);
                if (!digits) {
                    c_.report.error(in_use_bits, k.key.file_name, n, k.key_code.name,
                                    shown(code) + " is not digits");
                }
                const std::string_view before_code(previous.data(), width);
                // Codes of digits of one width are in the order of their values.
                const bool below =
                    digits && previous_digits ? value < previous_value : code < before_code;
                const bool same =
                    digits && previous_digits ? value == previous_value : code == before_code;
                if (previous_number != 0 && below) {
                    c_.report.error(in_use_bits, k.key.file_name, n, k.key_code.name,
                                    shown_digits(code) + " is below the code of record " +
                                        std::to_string(previous_number) + " (" +
                                        shown_digits(before_code) +
                                        "): the key records are not sorted");
                } else if (previous_number != 0 && same) {
                    c_.report.error(in_use_bits, k.key.file_name, n, k.key_code.name,
                                    shown_digits(code) + " is also the code of record " +
                                        std::to_string(previous_number));
                }
                std::copy(code.begin(), code.end(), previous.begin());
                previous_digits = digits;
                previous_value = value;
                previous_number = n;
                const std::string_view recno(record + k.key_recno.offset, k.key_recno.width);
                std::uint64_t recno_value = 0;
                const bool recno_digits = recno_at(k, record, recno_value);
                const auto m = static_cast<std::uint32_t>(recno_value);
                if (!recno_digits || m == 0) {
                    c_.report.error(in_use_bits, k.key.file_name, n, k.key_recno.name,
                                    shown(recno) + " is not a record number");
                    return;
                }
                if (!master) return;
                if (digits && table.code(m) == value) {
                    table.mark(m, Table::kReached);
                    return;
                }
                key_mismatch(k, b, n, m, code, *master, master_record, table);
            },
            [&](const char* ahead) {
                std::uint64_t m = 0;
                if (recno_at(k, ahead, m)) table.prefetch(static_cast<std::uint32_t>(m));
            });
        if (stop) {
            c_.report.error(b.key, k.key.file_name, stop->record, "",
                            stops_here(k.key, stop->status, stop->error_number));
        }
        if (expected < r.end) hole(k, b, r, expected, r.end - 1);
        past_last(b.key, k.key, key);
    }

    // The record number of a key record (`slot`, its L + 2 bytes) as a number, when it is six
    // digits. The six and the two bytes after them are read as one word where the slot has them.
    static bool recno_at(const Keyed& k, const char* slot, std::uint64_t& value) {
        static_assert(files::kRecordNumberWidth == 6);
        const char* p = slot + k.key_recno.offset;
        if (k.key_recno.offset + 8 > files::slot_length(k.key.record_length)) {
            return digits_at(p, k.key_recno.width, value);
        }
        // "RRRRRR??" as "00RRRRRR": the six digits in the word's last six bytes.
        const std::uint64_t w = (word_at(p) << 16) | 0x3030;
        if (!eight_digits(w)) return false;
        value = eight_digits_value(w);
        return true;
    }

    // A key entry whose master record is not there or holds another code.
    void key_mismatch(const Keyed& k, const Bits& b, std::uint32_t n, std::uint32_t m,
                      std::string_view code, files::RecordFile& master, std::string& master_record,
                      Table& table) {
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
        if (stored == Table::kEmpty) {
            c_.report.error(b.all(), k.key.file_name, n, k.key_recno.name,
                            target + ", an empty slot");
            return;
        }
        if (stored == Table::kDamaged) {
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
            table.mark(m, Table::kReached);
            return;
        }
        c_.report.error(b.all(), k.key.file_name, n, k.key_recno.name,
                        target + ", whose " + std::string(k.master_code) + " is " +
                            shown_digits(master_code) + ", not " + shown_digits(code));
    }

    // The findings of the master records, in record order: damaged slots, records no key
    // reaches, wrong reorder flags, digit fields that hold something else.
    void master_findings(const Keyed& k, const Bits& b, files::RecordFile& master,
                         const Table& table, bool keys_checked) {
        std::string record(k.master.record_length, ' ');
        const NotedFields noted(k.master.fields);
        const std::size_t width = k.key_code.width;
        for (std::uint32_t n = 1; n <= table.last; ++n) {
            const std::uint64_t code = table.code(n);
            const std::uint64_t flags = table.flags(n);
            if (code == Table::kEmpty) continue;
            if (code == Table::kDamaged) {
                c_.report.error(b.master, k.master.file_name, n, "",
                                "damaged slot (status " + files::status::kDamagedSlot.str() + ")");
                continue;
            }
            const bool unreached = keys_checked && (flags & Table::kReached) == 0;
            if (!unreached &&
                (flags & (Table::kWrongFlag | Table::kDigitNotes | Table::kNoVendor)) == 0) {
                continue;
            }
            std::string code_text(width, '0');
            if (code == Table::kNotDigits || (flags & ~Table::kReached) != 0) {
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
            if (flags & Table::kWrongFlag) reorder_flag(b.master, n, record);
            if (flags & Table::kDigitNotes) {
                digit_notes(c_.report, b.master, k.master, n, record, noted.fields());
            }
            if (flags & Table::kNoVendor) no_vendor(n, record);
        }
        if (table.stop) {
            c_.report.error(b.master, k.master.file_name, table.stop->record, "",
                            stops_here(k.master, table.stop->status, table.stop->error_number));
        }
        past_last(b.master, k.master, master);
    }

    // An item whose INV-VENDOR-CODE is the code of no vendor that the update program finds.
    void no_vendor(std::uint32_t n, std::string_view record) {
        const FileSet depends =
            file_bit(files::INVEN_DAT) | file_bit(files::VENKEY_DAT) | file_bit(files::VCTRL_DAT);
        c_.report.note(depends, files::INVEN_DAT.file_name, n, files::INV_VENDOR_CODE.name,
                       std::string(record.substr(files::INV_VENDOR_CODE.offset,
                                                 files::INV_VENDOR_CODE.width)) +
                           " names no vendor: no key record in use of VENKEY.DAT holds it");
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
    const VendorCodes* vendors_;
};

// The two keyed trios.
const KeyedCheck<VendorTable>::Keyed kVendorTrio{
    files::VCTRL_DAT,  files::VCTL_FIRST_REC, files::VCTL_END_REC,
    files::VENKEY_DAT, files::VKEY_CODE,      files::VKEY_RECNO,
    files::VEND_DAT,   files::VEND_CODE.name, false};
const KeyedCheck<ItemTable>::Keyed kItemTrio{
    files::ICTRL_DAT,  files::ICTL_FIRST_REC,         files::ICTL_END_REC,
    files::INVKEY_DAT, files::IKEY_ITEM_NUMBER,       files::IKEY_RECNO,
    files::INVEN_DAT,  "INV-CAT/INV-GRP/INV-ELEMENT", true};

}  // namespace

MasterRecords::MasterRecords(const files::FileSpec& master)
    : kept_(std::make_unique<Kept>(master)) {}

MasterRecords::~MasterRecords() = default;

bool MasterRecords::keeps(const files::FileSpec& file_spec) {
    // An item's findings also need the vendor codes of the new store, which are not known while
    // INVEN.DAT is parsed: the check reads INVEN.DAT itself.
    return &file_spec == &files::VEND_DAT;
}

void MasterRecords::take(std::uint32_t number, std::span<const char> record) {
    if (number < 1 || number > files::kMaxRecordNumber) return;
    take_master_record(kVendorTrio, kept_->noted, nullptr, kept_->table, number, files::status::kOk,
                       record.data());
    kept_->table.last = std::max(kept_->table.last, number);
}

std::uint64_t MasterRecords::entry_of(std::span<const char> record) const {
    return master_entry<KeyedCheck<VendorTable>::Keyed, VendorTable>(kVendorTrio, kept_->noted,
                                                                     record.data());
}

void MasterRecords::take_entries(std::uint32_t first, std::span<const std::uint64_t> entries) {
    if (entries.empty() || first < 1 || first + entries.size() - 1 > files::kMaxRecordNumber) {
        return;
    }
    VendorTable& table = kept_->table;
    const auto last = static_cast<std::uint32_t>(first + entries.size() - 1);
    table.make_room(last);
    table.last = std::max(table.last, last);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        table.entries[first + i] = static_cast<VendorTable::Entry>(entries[i]);
    }
}

namespace {

// Reads the vendor codes of the key records in use of VENKEY.DAT into `codes`, quietly (the
// vendor trio's own check reports what is wrong there); nothing is known when the control
// record or the key file cannot be read.
void read_vendor_codes(CheckContext& c, VendorCodes& codes) {
    files::RecordFile control = c.file_of(files::VCTRL_DAT);
    files::RecordFile key = c.file_of(files::VENKEY_DAT);
    if (!c.open_quietly(control, files::VCTRL_DAT) || !c.open_quietly(key, files::VENKEY_DAT)) {
        return;
    }
    files::VendorControlRecord record;
    if (!control.read_next(record.data()).ok()) return;
    const files::ControlRange r =
        files::control_range(record[files::VCTL_FIRST_REC], record[files::VCTL_END_REC]);
    if (!r.good()) return;
    std::ostringstream none;
    Progress quiet(none, false, "", "", 0);
    const std::optional<Stop> stop = each_slot(
        key, files::VENKEY_DAT.record_length, quiet,
        [&](std::uint32_t n, files::FileStatus st, const char* bytes) {
            std::uint64_t code = 0;
            if (st.ok() && n >= r.first && n < r.end &&
                digits_at(bytes + files::VKEY_CODE.offset, files::VKEY_CODE.width, code)) {
                codes.add(code);
            }
        });
    if (!stop) codes.known();
}

// The item trio's check, with each item's vendor code looked up among the vendors when its
// findings are shown.
void check_items(CheckContext& c) {
    const FileSet vendor_bits =
        file_bit(files::INVEN_DAT) | file_bit(files::VENKEY_DAT) | file_bit(files::VCTRL_DAT);
    // Only where the item trio is checked at all (an import of vendor files alone leaves the
    // items alone).
    const FileSet item_bits =
        file_bit(files::ICTRL_DAT) | file_bit(files::INVKEY_DAT) | file_bit(files::INVEN_DAT);
    VendorCodes vendors;
    if (c.report.shows(vendor_bits) && c.report.shows(item_bits)) read_vendor_codes(c, vendors);
    KeyedCheck<ItemTable>(c, vendors.ready() ? &vendors : nullptr).keyed(kItemTrio);
}

// True when a master file holds enough records for a thread of its own to gain time: for a
// small store a thread would only add its start.
bool large(const CheckContext& c, const files::FileSpec& master) {
    files::RecordFile file = c.file_of(master);
    return c.open_quietly(file, master) && estimated_records(file, master) >= kSplitPassRecords;
}

}  // namespace

void check_keyed_trios(CheckContext& c) {
    const auto shows = [&](const files::FileSpec& control, const files::FileSpec& key,
                           const files::FileSpec& master) {
        return c.report.shows(file_bit(control) | file_bit(key) | file_bit(master));
    };
    // A second thread only where both trios have findings to show (an import of one file
    // checks one trio) and one of them is large enough to gain from it.
    if (!two_processors() || !shows(files::VCTRL_DAT, files::VENKEY_DAT, files::VEND_DAT) ||
        !shows(files::ICTRL_DAT, files::INVKEY_DAT, files::INVEN_DAT) ||
        (!large(c, files::VEND_DAT) && !large(c, files::INVEN_DAT))) {
        KeyedCheck<VendorTable>(c).keyed(kVendorTrio);
        check_items(c);
        return;
    }
    // The item trio on a thread of its own, its findings and progress lines held until the
    // vendor trio's are out, so that the report reads as the one-thread check's.
    std::ostringstream item_out, item_err;
    Report item_report(item_out, c.report.shown());
    CheckContext items{c.dir, c.new_files, item_report, item_err, c.live};
    // The processors beside the two trios' threads go to the item master's pass, the longer
    // one (it looks up each item's vendor, and the item trio reads VENKEY.DAT first as well).
    items.master_parts = std::clamp<std::size_t>(processors() - 1, 1, 3);
    c.master_parts = 1;
    std::thread item_thread([&] { check_items(items); });
    KeyedCheck<VendorTable>(c).keyed(kVendorTrio);
    item_thread.join();
    c.report.take(item_report, item_out.str());
    c.err << item_err.str();
}

}  // namespace stdata
