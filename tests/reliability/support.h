// The store the reliability tests work on, made with the store bytes of tests/support: three
// vendors, three items, three staff, a parameter file and an analysis file, and the records of
// their usual shape.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/store_bytes.h"
#include "tests/support/temp_dir.h"
#include "update/files/records.h"

namespace reliability {

// A vendor record of the usual shape with this code (eight digits) and name.
inline std::string vendor(std::string_view code, std::string_view name) {
    return testsupport::vendor_record(code, name, "1 MAIN ST", "SPRINGFIELD", "IL", "627010000",
                                      "2175550199");
}
// An inventory record with this item number (sixteen digits) and description.
inline std::string item(std::string_view number, std::string_view description) {
    return testsupport::inventory_record({.number = std::string(number),
                                          .description = std::string(description),
                                          .reserved_2 = "carried through"});
}
// A staff record with this personal ID and names (the figures all zeros).
inline std::string staff(std::string_view id, std::string_view first, std::string_view last) {
    return testsupport::staff_record(id, first, last, std::string(files::STF_FIGURES.width, '0'));
}
// The seven records of POSPAR.DAT with this company name, as the file holds them.
inline std::string parameter_file(std::string_view company) {
    std::vector<std::string> records;
    for (int type = 1; type <= 7; ++type) {
        files::ParameterRecord r = files::default_parameter_record(type);
        if (type == 1) r.set(files::PAR_PROV_TAX_RATE, "070");
        if (type == 6) r.set(files::PAR_CO_NAME, company);
        if (type == 7) r.set(files::PAR_CO_CITY_STATE_ZIP, "SPRINGFIELD IL");
        records.push_back(testsupport::bytes_of(r));
    }
    return testsupport::lines(records);
}

// Writes the store every program case works on: three vendors, three items, three staff,
// a parameter file and an analysis file with the year 26 on its second line (LF-only lines
// when `short_lines`, so that its rewrite has to replace the file).
inline void write_store(const std::filesystem::path& dir, bool short_lines = false) {
    testsupport::write_vendor_store(
        dir, {vendor("00000001", "ONE"), vendor("00000002", "TWO"), vendor("00000003", "THREE")});
    testsupport::write_inventory_store(
        dir, {item("0001000200000001", "ITEM ONE"), item("0001000200000002", "ITEM TWO"),
              item("0001000200000003", "ITEM THREE")});
    testsupport::write_file(
        dir / "STAFF.DAT",
        staff("001", "ANN", "AX") + staff("002", "BOB", "BY") + staff("003", "CY", "CZ"));
    testsupport::write_file(dir / "POSPAR.DAT", parameter_file("OLD NAME"));
    const auto year = [](std::string_view yy, std::string_view value) {
        return testsupport::analysis_record({.year = std::string(yy),
                                             .boy_value = std::string(value),
                                             .filler = std::string(files::ANL_FILLER.width, '0')});
    };
    testsupport::write_file(
        dir / "ANALS.DAT",
        short_lines ? "0125000001000\n0126000002000\n"
                    : testsupport::lines({year("25", "000001000"), year("26", "000002000")}));
}

// The keys of the parameter save with a new company name.
inline const std::string kParameterSave =
    "P\r" + std::string(12, '\t') + "E\r" + "\tNEW NAME\t\t\t\tE\r";

}  // namespace reliability
