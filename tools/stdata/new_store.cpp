// New stores: which folders may take one, the key files made from the masters, the files
// written, and `stdata new`, which makes an empty store, checks it and says what to do next.
#include "tools/stdata/new_store.h"

#include <ctime>
#include <filesystem>
#include <ostream>
#include <sstream>

#include "tools/stdata/commands.h"
#include "tools/stdata/keys.h"
#include "tools/stdata/messages.h"
#include "tools/stdata/stdata.h"
#include "update/files/digits.h"

namespace stdata {

namespace {

// The key file and control record of one master file's records (all good codes).
void add_keys_of(StoreContents& store, const std::vector<files::NumberedRecord>& masters,
                 const KeyedFiles& keyed) {
    std::vector<MasterCode> codes;
    std::vector<std::string> problems;
    for (const files::NumberedRecord& m : masters) {
        std::string problem;
        // A record whose code is not digits gets no key, and the problem text is dropped here, so
        // callers must pass records with good codes.
        if (const auto code = master_code(keyed, m.bytes, problem)) {
            codes.push_back({*code, m.number});
        }
    }
    // Sorts codes in place, and the loop below relies on that order: codes 30 in record 1 and 10
    // in record 2 give key record 1 for code 10, naming record 2, and key record 2 for code 30,
    // naming record 1. With no masters the key file stays empty and the control record is 000001
    // twice.
    const std::optional<std::string> control_record = sort_codes(keyed, codes, problems);
    std::vector<files::NumberedRecord> key_records;
    std::vector<files::NumberedRecord> control;
    if (control_record) {
        for (std::size_t i = 0; i < codes.size(); ++i) {
            key_records.push_back({static_cast<std::uint32_t>(i + 1), key_record(keyed, codes[i])});
        }
        control.push_back({1, *control_record});
    }
    store.emplace_back(&keyed.key, std::move(key_records));
    store.emplace_back(&keyed.control, std::move(control));
}

// The staff record of a new store: ID 001, no name, its twelve figures +00000000.
std::string first_staff_record() {
    std::string record(files::STAFF_DAT.record_length, ' ');
    record.replace(files::STF_PERSONAL_ID.offset, files::STF_PERSONAL_ID.width, "001");
    for (std::size_t n = 0; n < files::kStaffFigures; ++n) {
        const files::Field figure = files::staff_figure(n);
        // The sign takes the first character of the width and zeros the rest, so a 9-character
        // figure becomes +00000000.
        record.replace(figure.offset, figure.width, "+" + std::string(figure.width - 1, '0'));
    }
    return record;
}

// The analysis record of a year: its digit fields zeros, the filler blank.
std::string analysis_record(int year) {
    std::string record(files::ANALS_DAT.record_length, ' ');
    for (const files::Field& f : files::kAnalysisFields) {
        if (f.form == files::Form::Digits) record.replace(f.offset, f.width, f.width, '0');
    }
    // The year goes in after the loop, so that the zeros cannot overwrite it.
    record.replace(files::ANL_YEAR.offset, files::ANL_YEAR.width, two_digits(year));
    return record;
}

// What to do next in a new store, in the words of its folder.
std::string next_steps(const std::string& dir) {
    std::ostringstream s;
    s << "Next:\n"
      << "  - the parameters (tax rates, quarter dates, the company lines on receipts): the\n"
      << "    update program's (P), or export, edit and import " << dir << "/POSPAR.DAT;\n"
      << "  - vendors: a CSV with the header line that\n"
      << "        stdata export " << dir << "/VEND.DAT --csv\n"
      << "    prints and one line per vendor (RECORD-NUMBER 1, 2, ...), then\n"
      << "        stdata import " << dir << "/VEND.DAT=VEND.csv --keys\n"
      << "  - items the same way, into " << dir << "/INVEN.DAT with --keys;\n"
      << "  - staff: give staff 001 a name (update program, (S)), more staff by a STAFF.csv;\n"
      << "  - the menu: cd " << dir
      << " && ln -sf \"$(dirname \"$(command -v stmenu)\")\"/st*.exe ."
      << " && stmenu\n"
      << "The recipes: \"A store of your own\" in docs/stdata.md of the suite's documentation\n"
      << "(/usr/share/doc/zorva with the package); stdata help import; man stdata.\n";
    return s.str();
}

}  // namespace

std::tm local_today() {
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    ::localtime_r(&now, &today);
    return today;
}

std::string two_digits(int year) {
    // The remainder of a negative year is negative in C++; adding 100 and reducing again brings it
    // into 0 to 99, so -1 gives 99. A year such as 2005 keeps its leading zero as 05.
    const int yy = ((year % 100) + 100) % 100;
    return std::string(1, static_cast<char>('0' + yy / 10)) + static_cast<char>('0' + yy % 10);
}

std::string new_store_refusal(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Links are followed here, so a link to a folder is accepted. A path that does not exist
    // passes too, since write_new_store makes the folder.
    const fs::file_status dir_status = fs::status(dir, ec);
    if (fs::exists(dir_status) && !fs::is_directory(dir_status)) return dir + ": not a folder";
    std::string present;
    for (const files::FileSpec* file_spec : files::kStoreFiles) {
        // symlink_status looks at the link itself, so even a link that points nowhere counts as a
        // store file being present.
        if (fs::exists(fs::symlink_status(fs::path(dir) / file_spec->file_name, ec))) {
            present += (present.empty() ? "" : ", ") + std::string(file_spec->file_name);
        }
    }
    if (!present.empty()) return dir + " already holds store files (" + present + ")";
    return "";
}

void add_key_files(StoreContents& store) {
    // The count is taken before the loop because add_keys_of appends to store; the key and control
    // files it adds are not visited.
    const std::size_t masters = store.size();
    for (std::size_t i = 0; i < masters; ++i) {
        if (const KeyedFiles* keyed = keyed_files_of(*store[i].first)) {
            // Passes a copy of the records: appending to store can move its elements, and a
            // reference into store[i] would then dangle.
            add_keys_of(store, std::vector(store[i].second), *keyed);
        }
    }
}

bool write_new_store(const std::string& dir, const StoreContents& store, std::string_view what,
                     std::ostream& err) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Makes missing parent folders as well, and reports no error when the folder is already there.
    fs::create_directories(dir, ec);
    if (ec) {
        err << "stdata: " << dir << ": cannot make the folder: " << system_words(ec.value())
            << "; nothing written\n";
        return false;
    }
    std::vector<std::string> written;
    for (const auto& [file_spec, records] : store) {
        const std::string path = dir + "/" + std::string(file_spec->file_name);
        const files::FileStatus st = files::replace_file(*file_spec, path, records);
        if (!st.ok()) {
            err << "stdata: " << path << ": cannot write: " << write_failure_text(st, 0) << "; the "
                << what << " is not made\n";
            // Takes back the files completed before the failure, which new_store_refusal would
            // otherwise name at the next try. The folder stays. Passing ec keeps a failed removal
            // from throwing.
            for (const std::string& p : written) fs::remove(p, ec);
            return false;
        }
        written.push_back(path);
    }
    return true;
}

StoreContents empty_store(int this_year) {
    StoreContents store;
    store.emplace_back(&files::VEND_DAT, std::vector<files::NumberedRecord>{});
    store.emplace_back(&files::INVEN_DAT, std::vector<files::NumberedRecord>{});
    // Has to follow both master files, as it makes keys only for what store already holds. It adds
    // four files here, which with the two masters and the three files below makes nine.
    add_key_files(store);
    store.emplace_back(&files::STAFF_DAT,
                       std::vector<files::NumberedRecord>{{1, first_staff_record()}});
    std::vector<files::NumberedRecord> parameters;
    // The parameter type doubles as the record number, so type 3 is stored as record 3.
    for (int type = 1; type <= 7; ++type) {
        const files::ParameterRecord held = files::default_parameter_record(type);
        parameters.push_back({static_cast<std::uint32_t>(type),
                              std::string(held.data().begin(), held.data().end())});
    }
    store.emplace_back(&files::POSPAR_DAT, std::move(parameters));
    store.emplace_back(&files::ANALS_DAT,
                       std::vector<files::NumberedRecord>{{1, analysis_record(this_year)}});
    return store;
}

int new_store_command(const Invocation& call) {
    if (call.operands.size() != 1) return call.usage("one directory is needed");
    const std::string dir(call.operands[0]);
    // This test must come before any writing: write_new_store does not look for existing store
    // files itself, and replace_file would put empty ones in their place.
    if (const std::string refusal = new_store_refusal(dir); !refusal.empty()) {
        call.err << "stdata: " << refusal << "; nothing written\n";
        return kExitFailure;
    }
    // tm_year counts from 1900, so 126 stands for 2026.
    const int this_year = 1900 + local_today().tm_year;
    if (!write_new_store(dir, empty_store(this_year), "new store", call.err)) return kExitFailure;
    call.out << "stdata: new store made in " << dir << "\n"
             << "It holds no vendors and no items yet, staff 001 without a name, the default\n"
             << "parameters and the analysis record of " << this_year << ".\n";
    // Checks the files as they now are on disk. When the check fails the command ends with a
    // failure and without the next steps, but the new files stay in the folder.
    if (check_store(dir, call.out, call.err, false) != kExitOk) return kExitFailure;
    call.out << next_steps(dir);
    return kExitOk;
}

}  // namespace stdata
