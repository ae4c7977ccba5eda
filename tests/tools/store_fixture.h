// Small stores for the data tool's tests: records made field by field and written through the
// record file handler into a temporary directory.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/temp_dir.h"
#include "update/files/record_file.h"
#include "update/files/records.h"

namespace stdata_test {

using Records = std::vector<files::NumberedRecord>;

// A record's bytes as a string.
template <std::size_t L>
std::string bytes_of(const files::Record<L>& r) {
    return std::string(r.bytes.begin(), r.bytes.end());
}

// A vendor record with this code and name.
inline std::string vendor(std::string_view code, std::string_view name) {
    files::VendorRecord r;
    r.set(files::VEND_CODE, code);
    r.set(files::VEND_NAME, name);
    r.set(files::VEND_ADDRESS, "1 MAIN STREET");
    r.set(files::VEND_CITY, "SPRINGDALE");
    r.set(files::VEND_STATE, "AR");
    r.set(files::VEND_ZIP, "727640000");
    r.set(files::VEND_PHONE, "4795550150");
    return bytes_of(r);
}

// A key record: the code and the record number, six digits.
inline std::string key(std::string_view code, std::string_view recno) {
    return std::string(code) + std::string(recno);
}

// An inventory record with this item number (16 digits), on hand, minimum and reorder flag.
inline std::string item(std::string_view number, std::string_view on_hand, std::string_view minimum,
                        std::string_view flag) {
    files::InventoryRecord r;
    for (const files::Field& f : files::kInventoryFields) {
        if (f.form == files::Form::Digits) r.set_number(f, 0);
    }
    r.set(files::INV_CAT, number.substr(0, 4));
    r.set(files::INV_GRP, number.substr(4, 4));
    r.set(files::INV_ELEMENT, number.substr(8, 8));
    r.set(files::INV_VENDOR_CODE, "00000100");
    r.set(files::INV_ON_HAND, on_hand);
    r.set(files::INV_MIN_LIMIT, minimum);
    r.set(files::INV_REORDER_FLAG, flag);
    r.set(files::INV_DESCRIPTION, "WIDGET");
    r.set(files::INV_UNIT_MEASURE, "1");
    r.set(files::INV_CONSIGNMENT, "N");
    return bytes_of(r);
}

// A staff record with this ID and names; all figures +00000000.
inline std::string staff(std::string_view id, std::string_view first, std::string_view last) {
    files::StaffRecord r;
    r.set(files::STF_PERSONAL_ID, id);
    r.set(files::STF_FIRST_NAME, first);
    r.set(files::STF_LAST_NAME, last);
    std::string figures;
    for (std::size_t n = 0; n < files::kStaffFigures; ++n) figures += "+00000000";
    r.set(files::STF_FIGURES, figures);
    return bytes_of(r);
}

// An analysis record of that year (two digits) and beginning-of-year value (9 digits).
inline std::string analysis(std::string_view year, std::string_view value) {
    files::AnalysisRecord r;
    r.set(files::ANL_PREFIX, "01");
    r.set(files::ANL_YEAR, year);
    r.set(files::ANL_BOY_VALUE, value);
    r.set(files::ANL_FIGURE_2, "000000100");
    r.set(files::ANL_FIGURE_3, "000000200");
    r.set(files::ANL_FIGURE_4, "003");
    r.set(files::ANL_FIGURE_5, "0004");
    return bytes_of(r);
}

// The default parameter record of a type.
inline std::string parameter(int type) {
    return bytes_of(files::default_parameter_record(type));
}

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
        s.venkey = numbered(
            {key("00000100", "000002"), key("00000200", "000003"), key("00000300", "000001")});
        s.vctrl = numbered({"000001000004"});
        s.inven = numbered({item("0001000100000002", "0005", "0010", "1"),
                            item("0001000100000001", "0020", "0010", "0")});
        s.invkey = numbered({key("0001000100000001", "000002"), key("0001000100000002", "000001")});
        s.ictrl = numbered({"000001000003"});
        s.staff = numbered(
            {stdata_test::staff("101", "ANNA", "BERG"), stdata_test::staff("102", "CARL", "DAHL")});
        s.pospar = numbered({parameter(1), parameter(2), parameter(3), parameter(4), parameter(5),
                             parameter(6), parameter(7)});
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
