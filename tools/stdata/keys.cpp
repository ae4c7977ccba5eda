// Key files and control records made from master files, for make-sample, new and import --keys.
#include "tools/stdata/keys.h"

#include <algorithm>
#include <ostream>

#include "tools/stdata/messages.h"
#include "tools/stdata/new_file.h"
#include "update/files/digits.h"

namespace stdata {

namespace {

// Makes a key file and its control record from a master file. write_keys() reads the master's new
// file, takes each record's code with master_code(), and has sort_codes() order them, refuse
// duplicates and build the control record; key_record() then forms each key record. Problems with
// codes are gathered first, and nothing is put into the key or control file while there are any.
constexpr KeyedFiles kVendorFiles{files::VEND_DAT, files::VENKEY_DAT, files::VCTRL_DAT, "VEND-CODE",
                                  files::VKEY_CODE.width};
constexpr KeyedFiles kItemFiles{files::INVEN_DAT, files::INVKEY_DAT, files::ICTRL_DAT,
                                "INV-CAT/INV-GRP/INV-ELEMENT", files::IKEY_ITEM_NUMBER.width};

// A code as its digits, at the key's width.
std::string code_digits(const KeyedFiles& keyed, std::uint64_t code) {
    std::string digits(keyed.code_width, '0');
    files::put_digits(code, digits);
    return digits;
}

}  // namespace

// Specs are matched by address, so a copy of a master's spec gives nullptr even with equal
// contents.
const KeyedFiles* keyed_files_of(const files::FileSpec& master) {
    if (&master == &files::VEND_DAT) return &kVendorFiles;
    if (&master == &files::INVEN_DAT) return &kItemFiles;
    return nullptr;
}

std::optional<std::uint64_t> master_code(const KeyedFiles& keyed, std::string_view record,
                                         std::string& problem) {
    // The code is the first code_width characters of the record, with nothing before it.
    const std::string_view code = record.substr(0, keyed.code_width);
    if (const std::optional<std::uint64_t> value = files::digits_value(code)) return value;
    problem = std::string(keyed.code_name) + ": \"" + std::string(code) +
              "\" is not digits, and a key is made of digits";
    return std::nullopt;
}

std::optional<std::string> sort_codes(const KeyedFiles& keyed, std::vector<MasterCode>& codes,
                                      std::vector<std::string>& problems) {
    // Sorting puts equal codes side by side, which the loop below relies on. Among equals the
    // lower record number comes first, so a code in records 3 and 8 is reported at record 8, as
    // also that of record 3.
    std::sort(codes.begin(), codes.end(), [](const MasterCode& a, const MasterCode& b) {
        return a.code != b.code ? a.code < b.code : a.number < b.number;
    });
    // The list may come in with problems already in it; only those added here refuse the result.
    const std::size_t before = problems.size();
    for (std::size_t i = 1; i < codes.size(); ++i) {
        if (codes[i].code == codes[i - 1].code) {
            problems.push_back(
                "record " + std::to_string(codes[i].number) + ": " + std::string(keyed.code_name) +
                ": " + code_digits(keyed, codes[i].code) + " is also the code of record " +
                std::to_string(codes[i - 1].number) + "; a key file names each code once");
        }
    }
    // The control record's end is one past the last key record, and six digits.
    if (codes.size() >= files::kMaxRecordNumber) {
        problems.push_back("holds " + std::to_string(codes.size()) +
                           " records; a key file can name " +
                           std::to_string(files::kMaxRecordNumber - 1) +
                           " at most, its control record's end being six digits");
    }
    if (problems.size() != before) return std::nullopt;
    // 250 codes give 1 and 251; an empty master gives 1 and 1, a range with no key records.
    return files::six_digits(1) + files::six_digits(static_cast<std::uint32_t>(codes.size() + 1));
}

std::string key_record(const KeyedFiles& keyed, const MasterCode& code) {
    // The number is the record's place in the master file, not its place among the sorted codes.
    return code_digits(keyed, code.code) + files::six_digits(code.number);
}

std::optional<std::size_t> write_keys(NewStoreFile& master, NewStoreFile& key,
                                      NewStoreFile& control, std::ostream& err) {
    // The master must be one that keyed_files_of() knows, and its records must all be put before
    // this call, since they are read back from its new file.
    const KeyedFiles& keyed = *keyed_files_of(master.file_spec());
    std::vector<std::string> problems;
    std::vector<MasterCode> codes;
    const int fd = master.new_descriptor();
    if (fd < 0) {
        err << master.path() << ": cannot write the new file: "
            << write_failure_text(master.status(), master.error()) << "; nothing written\n";
        return std::nullopt;
    }
    files::RecordFile file = files::make_record_file(keyed.master, master.path());
    files::FileStatus st = file.open_descriptor(fd);
    // Room for a code of every record the file can hold, taken at once: a table grown by
    // doubling would be copied, the old and the new one in memory together.
    if (files::FileStamp stamp; st.ok() && file.stamp(stamp)) {
        codes.reserve(static_cast<std::size_t>(stamp.size) /
                      files::stored_length(keyed.master.organization, keyed.master.record_length));
    }
    std::string record(keyed.master.record_length, ' ');
    // A record with a bad code does not stop the reading, so one run reports every such record.
    while (st.ok() && (st = file.read_next(record)).ok()) {
        std::string problem;
        if (const std::optional<std::uint64_t> code = master_code(keyed, record, problem)) {
            codes.push_back({*code, file.last_record_number()});
        } else {
            problems.push_back("record " + std::to_string(file.last_record_number()) + ": " +
                               problem);
        }
    }
    // The loop ends on a status that is not ok: a first digit of 1 is the end of the file, and
    // anything else, a failed open included, is a failure.
    if (st.first() != '1') {
        err << master.path() << ": cannot read the new file: "
            << read_failure_words(st, file.error(), keyed.master.organization) << " (status "
            << st.str() << "); nothing written\n";
        return std::nullopt;
    }
    std::optional<std::string> control_record;
    // Duplicates are looked for only when every code was digits. Otherwise control_record stays
    // empty, so the one test below covers both kinds of problem.
    if (problems.empty()) control_record = sort_codes(keyed, codes, problems);
    for (const std::string& p : problems) err << master.path() << ": " << p << '\n';
    if (!control_record) {
        err << master.path() << ": no key file made (" << problems.size()
            << (problems.size() == 1 ? " error" : " errors") << "); nothing written\n";
        return std::nullopt;
    }
    st = files::status::kOk;
    for (std::size_t i = 0; i < codes.size() && st.ok(); ++i) {
        // Sorted code i goes to key record i + 1, so the key records run from 1 without gaps, up
        // to one before the control record's end.
        st = key.put(static_cast<std::uint32_t>(i + 1), key_record(keyed, codes[i]));
    }
    // Chosen while st still tells of the key file alone; the put to the control file below
    // overwrites it.
    NewStoreFile& failed = st.ok() ? control : key;
    if (st.ok()) st = control.put(1, *control_record);
    if (!st.ok()) {
        err << failed.path()
            << ": cannot write the new file: " << write_failure_text(st, failed.error())
            << "; nothing written\n";
        return std::nullopt;
    }
    return codes.size();
}

}  // namespace stdata
