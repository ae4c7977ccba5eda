// Small stores for the data tool's tests: records made field by field (tests/support/store_bytes.h)
// and written through the record file handler into a temporary directory.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/store_bytes.h"
#include "tests/support/temp_dir.h"
#include "update/files/record_file.h"
#include "update/files/records.h"

namespace stdata_test {

using Records = std::vector<files::NumberedRecord>;

// A vendor record with this code and name.
inline std::string vendor(std::string_view code, std::string_view name) {
    return testsupport::vendor_record(code, name, "1 MAIN STREET", "SPRINGDALE", "AR", "727640000",
                                      "4795550150", "");
}

// An inventory record with this item number (16 digits), on hand, minimum and reorder flag;
// every other number zeros.
inline std::string item(std::string_view number, std::string_view on_hand, std::string_view minimum,
                        std::string_view flag) {
    return testsupport::inventory_record({.number = std::string(number),
                                          .vendor = "00000100",
                                          .stock_limit = "0000",
                                          .on_hand = std::string(on_hand),
                                          .min_limit = std::string(minimum),
                                          .reorder = std::string(flag),
                                          .cost = "0000000",
                                          .price = "0000000",
                                          .description = "WIDGET",
                                          .sold_to_date = "0000",
                                          .sold_this_year = "0000",
                                          .unit = "1",
                                          .reserved_1 = "",
                                          .consignment = "N",
                                          .reserved_2 = ""});
}

// A staff record with this ID and names; all figures +00000000.
inline std::string staff(std::string_view id, std::string_view first, std::string_view last) {
    std::string figures;
    for (std::size_t n = 0; n < files::kStaffFigures; ++n) figures += "+00000000";
    return testsupport::staff_record(id, first, last, figures);
}

// An analysis record of that year (two digits) and beginning-of-year value (9 digits).
inline std::string analysis(std::string_view year, std::string_view value) {
    return testsupport::analysis_record({.year = std::string(year),
                                         .boy_value = std::string(value),
                                         .figure_2 = "000000100",
                                         .figure_3 = "000000200",
                                         .figure_4 = "003",
                                         .figure_5 = "0004"});
}

using testsupport::key_entry;
using testsupport::parameter_record;

// Records numbered 1, 2, ... from their bytes.
inline Records numbered(const std::vector<std::string>& bytes) {
    Records out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out.push_back({static_cast<std::uint32_t>(i + 1), bytes[i]});
    }
    return out;
}

// The nine files of a store as records.
struct Store {
    Records vend, venkey, vctrl, inven, invkey, ictrl, staff, pospar, anals;

    // A good store: three vendors and two items out of code order, keys sorted, two staff,
    // the seven parameter records, two analysis years.
    static Store good() {
        Store s;
        s.vend = numbered({vendor("00000300", "THIRD"), vendor("00000100", "FIRST"),
                           vendor("00000200", "SECOND")});
        s.venkey = numbered({key_entry("00000100", "000002"), key_entry("00000200", "000003"),
                             key_entry("00000300", "000001")});
        s.vctrl = numbered({"000001000004"});
        s.inven = numbered({item("0001000100000002", "0005", "0010", "1"),
                            item("0001000100000001", "0020", "0010", "0")});
        s.invkey = numbered(
            {key_entry("0001000100000001", "000002"), key_entry("0001000100000002", "000001")});
        s.ictrl = numbered({"000001000003"});
        s.staff = numbered(
            {stdata_test::staff("101", "ANNA", "BERG"), stdata_test::staff("102", "CARL", "DAHL")});
        s.pospar = numbered({parameter_record(1), parameter_record(2), parameter_record(3),
                             parameter_record(4), parameter_record(5), parameter_record(6),
                             parameter_record(7)});
        s.anals = numbered({analysis("25", "000001000"), analysis("26", "000002000")});
        return s;
    }

    // Writes every file into the directory.
    void write(const std::filesystem::path& dir) const {
        const std::pair<const files::FileSpec*, const Records*> all[] = {
            {&files::VEND_DAT, &vend},     {&files::VENKEY_DAT, &venkey},
            {&files::VCTRL_DAT, &vctrl},   {&files::INVEN_DAT, &inven},
            {&files::INVKEY_DAT, &invkey}, {&files::ICTRL_DAT, &ictrl},
            {&files::STAFF_DAT, &staff},   {&files::POSPAR_DAT, &pospar},
            {&files::ANALS_DAT, &anals}};
        for (const auto& [file_spec, records] : all) write_file(dir, *file_spec, *records);
    }

    // Writes one file through the record file handler.
    static void write_file(const std::filesystem::path& dir, const files::FileSpec& file_spec,
                           const Records& records) {
        files::replace_file(file_spec, (dir / file_spec.file_name).string(), records);
    }
};

}  // namespace stdata_test
