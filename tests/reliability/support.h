// What the reliability tests share: running a piece of a test in a forked child (under a file
// size limit, as an unprivileged user, in a mount namespace of its own) and reading back what
// it reported, store files in the on-disk formats, the in-memory console that feeds keys as
// the program asks for them, and the memory the process holds.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/display.h"
#include "platform/memory_console.h"
#include "tests/support/child.h"
#include "update/files/records.h"
#include "update/frame.h"

namespace reliability {

using testsupport::ChildResult;
using testsupport::ChildSetup;
using testsupport::in_child;

// The bytes of a file ("" when it is missing).
inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in a directory, sorted, "." and ".." left out.
inline std::vector<std::string> directory_names(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Every file of a directory by name with its bytes, to see afterwards that nothing changed.
inline std::map<std::string, std::string> directory_bytes(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const std::string& name : directory_names(dir)) files[name] = read_file(dir + "/" + name);
    return files;
}

// A record of a layout with the fields given (each cut or blank-filled to its width); the
// other fields keep the record's blanks.
template <typename R>
std::string record_of(
    std::initializer_list<std::pair<const files::Field*, std::string_view>> fields) {
    R r;
    for (const auto& [field, value] : fields) r.set(*field, value);
    return std::string(r.bytes.data(), r.bytes.size());
}

// A relative file whose slot n holds records[n-1] ("" for an empty slot).
inline std::string relative_file(std::size_t length, const std::vector<std::string>& records) {
    std::string out;
    for (const std::string& r : records)
        out += r.empty() ? std::string(length + 2, '\0') : r + "\r\n";
    return out;
}
// Line-sequential records, each ended by CR LF.
inline std::string lines(const std::vector<std::string>& records) {
    std::string out;
    for (const std::string& r : records) out += r + "\r\n";
    return out;
}

// A vendor record of the usual shape with this code (eight digits) and name.
inline std::string vendor(std::string_view code, std::string_view name) {
    using namespace files;
    return record_of<VendorRecord>({{&VEND_CODE, code},
                                    {&VEND_NAME, name},
                                    {&VEND_ADDRESS, "1 MAIN ST"},
                                    {&VEND_CITY, "SPRINGFIELD"},
                                    {&VEND_STATE, "IL"},
                                    {&VEND_ZIP, "627010000"},
                                    {&VEND_PHONE, "2175550199"},
                                    {&VEND_RESERVED, "RSV-01"}});
}
// An inventory record with this item number (sixteen digits) and description.
inline std::string item(std::string_view number, std::string_view description) {
    using namespace files;
    return record_of<InventoryRecord>({{&INV_CAT, number.substr(0, 4)},
                                       {&INV_GRP, number.substr(4, 4)},
                                       {&INV_ELEMENT, number.substr(8, 8)},
                                       {&INV_VENDOR_CODE, "00004711"},
                                       {&INV_STOCK_LIMIT, "0100"},
                                       {&INV_ON_HAND, "0050"},
                                       {&INV_MIN_LIMIT, "0010"},
                                       {&INV_REORDER_FLAG, "0"},
                                       {&INV_UNIT_COST, "0001250"},
                                       {&INV_RETAIL_PRICE, "0002999"},
                                       {&INV_DESCRIPTION, description},
                                       {&INV_SOLD_TO_DATE, "0042"},
                                       {&INV_SOLD_THIS_YEAR, "0007"},
                                       {&INV_UNIT_MEASURE, "1"},
                                       {&INV_RESERVED_1, "X"},
                                       {&INV_CONSIGNMENT, "N"},
                                       {&INV_RESERVED_2, "carried through"}});
}
// A staff record with this personal ID and names (the figures all zeros).
inline std::string staff(std::string_view id, std::string_view first, std::string_view last) {
    using namespace files;
    return record_of<StaffRecord>({{&STF_PERSONAL_ID, id},
                                   {&STF_FIRST_NAME, first},
                                   {&STF_LAST_NAME, last},
                                   {&STF_FIGURES, std::string(108, '0')},
                                   {&STF_FILLER, "  "}});
}
// The seven records of POSPAR.DAT with this company name, as the file holds them.
inline std::string parameter_file(std::string_view company) {
    std::vector<std::string> records;
    for (int type = 1; type <= 7; ++type) {
        files::ParameterRecord r = files::default_parameter_record(type);
        if (type == 1) r.set(files::PAR_PROV_TAX_RATE, "070");
        if (type == 6) r.set(files::PAR_CO_NAME, company);
        if (type == 7) r.set(files::PAR_CO_CITY_STATE_ZIP, "SPRINGFIELD IL");
        records.emplace_back(r.bytes.data(), r.bytes.size());
    }
    return lines(records);
}

// Writes a file with exactly these bytes.
inline void write_file(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The six-digit form of a record number.
inline std::string six_digits(std::size_t n) {
    std::string text = std::to_string(n % 1000000);
    return std::string(6 - text.size(), '0') + text;
}

// Writes the three vendor files of a store of `vendors` (in code order; key records 1..n in
// use, key n pointing at vendor record n).
inline void write_vendor_store(const std::string& dir, const std::vector<std::string>& vendors) {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < vendors.size(); ++i)
        keys.push_back(vendors[i].substr(0, 8) + six_digits(i + 1));
    write_file(dir + "/VEND.DAT", relative_file(100, vendors));
    write_file(dir + "/VENKEY.DAT", relative_file(14, keys));
    write_file(dir + "/VCTRL.DAT", "000001" + six_digits(vendors.size() + 1) + "\r\n");
}
// The same for the three inventory files.
inline void write_inventory_store(const std::string& dir, const std::vector<std::string>& items) {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < items.size(); ++i)
        keys.push_back(items[i].substr(0, 16) + six_digits(i + 1));
    write_file(dir + "/INVEN.DAT", relative_file(119, items));
    write_file(dir + "/INVKEY.DAT", relative_file(22, keys));
    write_file(dir + "/ICTRL.DAT", "000001" + six_digits(items.size() + 1) + "\r\n");
}

// Writes the store every program case works on: three vendors, three items, three staff,
// a parameter file and an analysis file with the year 26 on its second line (LF-only lines
// when `short_lines`, so that its rewrite has to replace the file).
inline void write_store(const std::string& dir, bool short_lines = false) {
    write_vendor_store(
        dir, {vendor("00000001", "ONE"), vendor("00000002", "TWO"), vendor("00000003", "THREE")});
    write_inventory_store(
        dir, {item("0001000200000001", "ITEM ONE"), item("0001000200000002", "ITEM TWO"),
              item("0001000200000003", "ITEM THREE")});
    write_file(dir + "/STAFF.DAT",
               staff("001", "ANN", "AX") + staff("002", "BOB", "BY") + staff("003", "CY", "CZ"));
    write_file(dir + "/POSPAR.DAT", parameter_file("OLD NAME"));
    const std::string y25 = "0125000001000" + std::string(67, '0');
    const std::string y26 = "0126000002000" + std::string(67, '0');
    write_file(dir + "/ANALS.DAT",
               short_lines ? "0125000001000\n0126000002000\n" : lines({y25, y26}));
}

// The keys of the parameter save with a new company name.
inline const std::string kParameterSave =
    "P\r" + std::string(12, '\t') + "E\r" + "\tNEW NAME\t\t\t\tE\r";

// The resident memory of this process in kB (VmRSS of /proc/self/status).
inline long resident_kb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}

// The in-memory console whose key script is refilled by `next` each time the program has
// read every key typed so far; `next` returns false when there is nothing more to type.
class FeedingConsole : public pc::MemoryConsole {
  public:
    FeedingConsole(pc::TextDisplay& display, std::function<bool(FeedingConsole&)> next)
        : MemoryConsole(display), next_(std::move(next)) {}
    int read_key() override {
        if (keys_left() == 0 && !done_) done_ = !next_(*this);
        return MemoryConsole::read_key();
    }

  private:
    std::function<bool(FeedingConsole&)> next_;
    bool done_ = false;
};

// The in-memory console that keeps every screen the program waited for a key on.
class RecordingConsole : public pc::MemoryConsole {
  public:
    using MemoryConsole::MemoryConsole;
    int read_key() override {
        flush();
        std::string screen = screen_text();
        if (screens.empty() || screens.back() != screen) screens.push_back(std::move(screen));
        return MemoryConsole::read_key();
    }
    // True when some screen shown held `text`.
    bool showed(std::string_view text) const {
        for (const std::string& screen : screens) {
            if (screen.find(text) != std::string::npos) return true;
        }
        return false;
    }
    // Every screen, one after the other, for a failure message.
    std::string all_screens() const {
        std::string out;
        for (const std::string& screen : screens) out += screen + "----\n";
        return out;
    }
    std::vector<std::string> screens;
};

// Runs stupdt in-process on `console` in the current directory with a fixed date.
inline int run_stupdt(pc::Console& console) {
    stupdt::RunOptions options;
    options.today = "261222";
    return stupdt::run(console, options);
}

}  // namespace reliability
