// stdata make-sample: the sample store, written from the built-in sample data through the record
// file handler, with key files sorted, control records right and analysis years from the date.
#include <ostream>
#include <string>
#include <vector>

#include "tools/stdata/new_store.h"
#include "tools/stdata/sample_data.h"
#include "tools/stdata/stdata.h"

namespace stdata {

int make_sample(const std::string& dir, const std::tm& today, std::ostream& err) {
    if (const std::string refusal = new_store_refusal(dir); !refusal.empty()) {
        err << "stdata: " << refusal << "; nothing written\n";
        return kExitFailure;
    }

    // The records of every file, from the built-in CSV; the key files are made from the masters.
    StoreContents store;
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
    add_key_files(store);
    if (!write_new_store(dir, store, "sample store", err)) return kExitFailure;
    err << "stdata: sample store made in " << dir << " (" << vendors.size() << " vendors, "
        << items.size() << " items, " << store[2].second.size() << " staff)\n";
    return kExitOk;
}

}  // namespace stdata
