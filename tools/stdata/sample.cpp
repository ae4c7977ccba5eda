// stdata make-sample: the sample store, written from the built-in sample data through the record
// file handler, with key files sorted, control records right and analysis years from the date.
#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tools/stdata/messages.h"
#include "tools/stdata/sample_data.h"
#include "tools/stdata/stdata.h"

namespace stdata {

namespace {

// The key records of a master file (code first, `code_width` characters), sorted by code, and
// the control record "000001" + one past the last key record.
struct Keys {
    std::vector<files::NumberedRecord> records;
    files::NumberedRecord control;
};
Keys make_keys(const std::vector<files::NumberedRecord>& masters, std::size_t code_width) {
    std::vector<std::pair<std::string, std::uint32_t>> codes;
    for (const files::NumberedRecord& m : masters) {
        codes.emplace_back(m.bytes.substr(0, code_width), m.number);
    }
    std::sort(codes.begin(), codes.end());
    Keys keys;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        keys.records.push_back({static_cast<std::uint32_t>(i + 1),
                                codes[i].first + files::six_digits(codes[i].second)});
    }
    keys.control = {
        1, files::six_digits(1) + files::six_digits(static_cast<std::uint32_t>(codes.size() + 1))};
    return keys;
}

// The two digits of a year.
std::string two_digits(int year) {
    const int yy = ((year % 100) + 100) % 100;
    return std::string(1, static_cast<char>('0' + yy / 10)) + static_cast<char>('0' + yy % 10);
}

}  // namespace

int make_sample(const std::string& dir, const std::tm& today, std::ostream& err) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status dir_status = fs::status(dir, ec);
    if (fs::exists(dir_status) && !fs::is_directory(dir_status)) {
        err << "stdata: " << dir << ": not a folder; nothing written\n";
        return kExitFailure;
    }
    std::vector<std::string> present;
    for (const files::FileSpec* file_spec : files::kStoreFiles) {
        if (fs::exists(fs::symlink_status(fs::path(dir) / file_spec->file_name, ec))) {
            present.emplace_back(file_spec->file_name);
        }
    }
    if (!present.empty()) {
        err << "stdata: " << dir << " already holds store files (";
        for (std::size_t i = 0; i < present.size(); ++i) err << (i ? ", " : "") << present[i];
        err << "); nothing written\n";
        return kExitFailure;
    }

    // The records of every file, from the built-in CSV; the key files are made from the masters.
    std::vector<std::pair<const files::FileSpec*, std::vector<files::NumberedRecord>>> store;
    store.reserve(files::kStoreFiles.size());  // the references below stay good
    for (const files::FileSpec* file_spec : {&files::VEND_DAT, &files::INVEN_DAT, &files::STAFF_DAT,
                                             &files::POSPAR_DAT, &files::ANALS_DAT}) {
        const std::string name =
            std::string(file_spec->file_name.substr(0, file_spec->file_name.find('.'))) + ".csv";
        const ParsedFile parsed = parse_import(*file_spec, sample_csv(name));
        if (!parsed.errors.empty()) {
            for (const std::string& e : parsed.errors)
                err << "sample/" << name << ": " << e << '\n';
            return kExitFailure;
        }
        store.emplace_back(file_spec, parsed.records);
    }
    std::vector<files::NumberedRecord>& vendors = store[0].second;
    std::vector<files::NumberedRecord>& items = store[1].second;
    std::vector<files::NumberedRecord>& analysis = store[4].second;
    const int this_year = 1900 + today.tm_year;
    // Reorder flags as the update program sets them.
    for (files::NumberedRecord& item : items) {
        item.bytes[files::INV_REORDER_FLAG.offset] = files::reorder_flag(item.bytes);
    }
    // The last analysis record is this year's, each one before it a year earlier.
    for (std::size_t i = 0; i < analysis.size(); ++i) {
        const int year = this_year - static_cast<int>(analysis.size() - 1 - i);
        analysis[i].bytes.replace(files::ANL_YEAR.offset, files::ANL_YEAR.width, two_digits(year));
    }
    // The quarters are those of this year.
    for (files::NumberedRecord& p : store[3].second) {
        if (p.bytes[0] < '2' || p.bytes[0] > '5') continue;
        for (const files::Field& f : {files::PAR_QTR_BEGIN_DATE, files::PAR_QTR_END_DATE}) {
            p.bytes.replace(f.offset, 2, two_digits(this_year));
        }
    }
    const Keys vendor_keys = make_keys(vendors, files::VKEY_CODE.width);
    const Keys item_keys = make_keys(items, files::IKEY_ITEM_NUMBER.width);
    store.emplace_back(&files::VENKEY_DAT, vendor_keys.records);
    store.emplace_back(&files::VCTRL_DAT, std::vector{vendor_keys.control});
    store.emplace_back(&files::INVKEY_DAT, item_keys.records);
    store.emplace_back(&files::ICTRL_DAT, std::vector{item_keys.control});

    fs::create_directories(dir, ec);
    if (ec) {
        err << "stdata: " << dir << ": cannot make the folder: " << system_words(ec.value())
            << "; nothing written\n";
        return kExitFailure;
    }
    std::vector<std::string> written;
    for (const auto& [file_spec, records] : store) {
        const std::string path = dir + "/" + std::string(file_spec->file_name);
        const files::FileStatus st = files::replace_file(*file_spec, path, records);
        if (!st.ok()) {
            err << "stdata: " << path << ": cannot write: " << write_failure_text(st, 0)
                << "; the sample store is not made\n";
            for (const std::string& p : written) fs::remove(p, ec);
            return kExitFailure;
        }
        written.push_back(path);
    }
    err << "stdata: sample store made in " << dir << " (" << vendors.size() << " vendors, "
        << items.size() << " items, " << store[2].second.size() << " staff)\n";
    return kExitOk;
}

}  // namespace stdata
