// The record layouts of the store's nine data files and the store's rules beside them: every
// field by name, offset and width, the file names and organisations, the key range of a control
// record, the record types of POSPAR.DAT and the reorder flag of an item. A record is held whole;
// only the named fields a screen changes are changed, every other byte goes back as it was read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "update/files/digits.h"
#include "update/files/record_file.h"

namespace files {

// How a field's characters are to be read.
enum class Form {
    Digits,   // unsigned ASCII digits, right-aligned, zero-filled (maybe with implied decimals)
    Text,     // left-aligned, space-filled
    Signed,   // a sign character followed by digits
    Carried,  // not interpreted: read and written back unchanged
};

struct Field {
    std::string_view name;
    std::size_t offset;
    std::size_t width;
    Form form;
    int decimals = 0;  // implied decimals of a Digits field
};

// True when the fields, in their order, cover bytes 0 to `length` of a record exactly: each
// field starts where the one before it ends, none is empty, and the last ends at `length`.
constexpr bool fields_tile(std::span<const Field> fields, std::size_t length) {
    std::size_t at = 0;
    for (const Field& f : fields) {
        if (f.offset != at || f.width == 0) return false;
        at += f.width;
    }
    return at == length;
}

// A fixed-length record: `L` bytes, blank when made.
template <std::size_t L>
struct Record {
    static constexpr std::size_t kLength = L;
    std::array<char, L> bytes;

    Record() { bytes.fill(' '); }

    // The field's characters as stored.
    std::string_view operator[](const Field& f) const {
        return std::string_view(bytes.data() + f.offset, f.width);
    }
    // Stores `value` left-aligned in the field, cut or filled with spaces to its width.
    void set(const Field& f, std::string_view value) {
        for (std::size_t i = 0; i < f.width; ++i) {
            bytes[f.offset + i] = i < value.size() ? value[i] : ' ';
        }
    }
    // Stores a number as the field's width of zero-filled digits (the low digits if too long).
    void set_number(const Field& f, std::uint64_t value) {
        put_digits(value, std::span<char>(bytes.data() + f.offset, f.width));
    }
    // The field read as a number, when every character is a digit.
    std::optional<std::uint64_t> number(const Field& f) const { return digits_value((*this)[f]); }
    std::span<char> data() { return bytes; }
    std::span<const char> data() const { return bytes; }
};

// ---- VEND.DAT (VENDOR-FILE), relative, 100 characters ----
inline constexpr Field VEND_CODE{"VEND-CODE", 0, 8, Form::Digits};
inline constexpr Field VEND_NAME{"VEND-NAME", 8, 20, Form::Text};
inline constexpr Field VEND_ADDRESS{"VEND-ADDRESS", 28, 30, Form::Text};
inline constexpr Field VEND_CITY{"VEND-CITY", 58, 15, Form::Text};
inline constexpr Field VEND_STATE{"VEND-STATE", 73, 2, Form::Text};
inline constexpr Field VEND_ZIP{"VEND-ZIP", 75, 9, Form::Digits};
inline constexpr Field VEND_PHONE{"VEND-PHONE", 84, 10, Form::Digits};
inline constexpr Field VEND_RESERVED{"VEND-RESERVED", 94, 6, Form::Carried};
inline constexpr std::array kVendorFields{VEND_CODE,  VEND_NAME, VEND_ADDRESS, VEND_CITY,
                                          VEND_STATE, VEND_ZIP,  VEND_PHONE,   VEND_RESERVED};
struct VendorRecord : Record<100> {};
static_assert(fields_tile(kVendorFields, 100));

// ---- The control records (VCTRL.DAT, ICTRL.DAT) ----
// What a control record's FIRST-REC and END-REC say: key records FIRST-REC to END-REC - 1 of
// the key file are in use. The record is good when both are six digits, FIRST-REC is at least
// 000001 and END-REC not below it (END-REC equal to FIRST-REC: no key record in use); a
// damaged record gives the update program an empty key range.
struct ControlRange {
    std::uint32_t first = 0;  // FIRST-REC
    std::uint32_t end = 0;    // END-REC, one past the last key record in use
    bool first_not_digits = false;
    bool first_zero = false;
    bool end_not_digits = false;
    bool end_below_first = false;
    bool good() const {
        return !first_not_digits && !first_zero && !end_not_digits && !end_below_first;
    }
};
ControlRange control_range(std::string_view first_rec, std::string_view end_rec);

// ---- VENKEY.DAT (VENKEY-FILE), relative, 14 characters ----
inline constexpr Field VKEY_CODE{"VKEY-CODE", 0, 8, Form::Digits};
inline constexpr Field VKEY_RECNO{"VKEY-RECNO", 8, 6, Form::Digits};
inline constexpr std::array kVendorKeyFields{VKEY_CODE, VKEY_RECNO};
struct VendorKeyRecord : Record<14> {};
static_assert(fields_tile(kVendorKeyFields, 14));

// ---- VCTRL.DAT (VCTRL-FILE), line sequential, 12 characters ----
inline constexpr Field VCTL_FIRST_REC{"VCTL-FIRST-REC", 0, 6, Form::Digits};
inline constexpr Field VCTL_END_REC{"VCTL-END-REC", 6, 6, Form::Digits};
inline constexpr std::array kVendorControlFields{VCTL_FIRST_REC, VCTL_END_REC};
struct VendorControlRecord : Record<12> {};
static_assert(fields_tile(kVendorControlFields, 12));

// ---- INVEN.DAT (INVEN-FILE), relative, 119 characters ----
inline constexpr Field INV_CAT{"INV-CAT", 0, 4, Form::Digits};
inline constexpr Field INV_GRP{"INV-GRP", 4, 4, Form::Digits};
inline constexpr Field INV_ELEMENT{"INV-ELEMENT", 8, 8, Form::Digits};
inline constexpr Field INV_VENDOR_CODE{"INV-VENDOR-CODE", 16, 8, Form::Digits};
inline constexpr Field INV_STOCK_LIMIT{"INV-STOCK-LIMIT", 24, 4, Form::Digits};
inline constexpr Field INV_ON_HAND{"INV-ON-HAND", 28, 4, Form::Digits};
inline constexpr Field INV_MIN_LIMIT{"INV-MIN-LIMIT", 32, 4, Form::Digits};
inline constexpr Field INV_REORDER_FLAG{"INV-REORDER-FLAG", 36, 1, Form::Digits};
inline constexpr Field INV_UNIT_COST{"INV-UNIT-COST", 37, 7, Form::Digits, 2};
inline constexpr Field INV_RETAIL_PRICE{"INV-RETAIL-PRICE", 44, 7, Form::Digits, 2};
inline constexpr Field INV_DESCRIPTION{"INV-DESCRIPTION", 51, 16, Form::Text};
inline constexpr Field INV_SOLD_TO_DATE{"INV-SOLD-TO-DATE", 67, 4, Form::Digits};
inline constexpr Field INV_SOLD_THIS_YEAR{"INV-SOLD-THIS-YEAR", 71, 4, Form::Digits};
inline constexpr Field INV_UNIT_MEASURE{"INV-UNIT-MEASURE", 75, 1, Form::Digits};
inline constexpr Field INV_RESERVED_1{"INV-RESERVED-1", 76, 1, Form::Carried};
inline constexpr Field INV_CONSIGNMENT{"INV-CONSIGNMENT", 77, 1, Form::Text};
inline constexpr Field INV_RESERVED_2{"INV-RESERVED-2", 78, 41, Form::Carried};
inline constexpr std::array kInventoryFields{
    INV_CAT,         INV_GRP,          INV_ELEMENT,        INV_VENDOR_CODE,  INV_STOCK_LIMIT,
    INV_ON_HAND,     INV_MIN_LIMIT,    INV_REORDER_FLAG,   INV_UNIT_COST,    INV_RETAIL_PRICE,
    INV_DESCRIPTION, INV_SOLD_TO_DATE, INV_SOLD_THIS_YEAR, INV_UNIT_MEASURE, INV_RESERVED_1,
    INV_CONSIGNMENT, INV_RESERVED_2};
struct InventoryRecord : Record<119> {};
static_assert(fields_tile(kInventoryFields, 119));
// The INV-REORDER-FLAG an item's record calls for: '1' when INV-ON-HAND is not above
// INV-MIN-LIMIT, else '0'. The two fields are compared as characters, which for zero-filled
// digits is the numeric order.
char reorder_flag(std::span<const char> item);

// ---- INVKEY.DAT (INVKEY-FILE), relative, 22 characters ----
inline constexpr Field IKEY_ITEM_NUMBER{"IKEY-ITEM-NUMBER", 0, 16, Form::Digits};
inline constexpr Field IKEY_RECNO{"IKEY-RECNO", 16, 6, Form::Digits};
inline constexpr std::array kInventoryKeyFields{IKEY_ITEM_NUMBER, IKEY_RECNO};
struct InventoryKeyRecord : Record<22> {};
static_assert(fields_tile(kInventoryKeyFields, 22));

// ---- ICTRL.DAT (ICTRL-FILE), line sequential, 12 characters ----
inline constexpr Field ICTL_FIRST_REC{"ICTL-FIRST-REC", 0, 6, Form::Digits};
inline constexpr Field ICTL_END_REC{"ICTL-END-REC", 6, 6, Form::Digits};
inline constexpr std::array kInventoryControlFields{ICTL_FIRST_REC, ICTL_END_REC};
struct InventoryControlRecord : Record<12> {};
static_assert(fields_tile(kInventoryControlFields, 12));

// ---- STAFF.DAT (STAFF-FILE), record sequential, 140 characters ----
inline constexpr Field STF_PERSONAL_ID{"STF-PERSONAL-ID", 0, 3, Form::Digits};
inline constexpr Field STF_FIRST_NAME{"STF-FIRST-NAME", 3, 12, Form::Text};
inline constexpr Field STF_LAST_NAME{"STF-LAST-NAME", 15, 15, Form::Text};
// Twelve signed figures, each a sign character and 8 digits.
inline constexpr std::size_t kStaffFigures = 12;
inline constexpr std::size_t kStaffFigureWidth = 9;
inline constexpr Field STF_FIGURES{"STF-FIGURES", 30, 108, Form::Carried};
inline constexpr Field STF_FILLER{"STF-FILLER", 138, 2, Form::Carried};
// The n-th staff figure (0..11).
constexpr Field staff_figure(std::size_t n) {
    return Field{"STF-FIGURE", 30 + n * kStaffFigureWidth, kStaffFigureWidth, Form::Signed};
}
inline constexpr std::array kStaffFields{STF_PERSONAL_ID, STF_FIRST_NAME, STF_LAST_NAME,
                                         STF_FIGURES, STF_FILLER};
struct StaffRecord : Record<140> {};
static_assert(fields_tile(kStaffFields, 140));
// The twelve figures, one after another, fill STF-FIGURES exactly.
constexpr bool staff_figures_tile() {
    std::size_t at = STF_FIGURES.offset;
    for (std::size_t n = 0; n < kStaffFigures; ++n) {
        if (staff_figure(n).offset != at) return false;
        at += staff_figure(n).width;
    }
    return at == STF_FIGURES.offset + STF_FIGURES.width;
}
static_assert(staff_figures_tile());

// ---- POSPAR.DAT (POSPAR-FILE), line sequential, 80 characters, types 1 to 7 ----
inline constexpr Field PAR_REC_TYPE{"PAR-REC-TYPE", 0, 1, Form::Digits};
// Type 1
inline constexpr Field PAR_PROV_TAX_RATE{"PAR-PROV-TAX-RATE", 1, 3, Form::Digits, 3};
inline constexpr Field PAR_GST_RATE{"PAR-GST-RATE", 4, 3, Form::Digits, 3};
inline constexpr Field PAR_RECEIPT_COPIES{"PAR-RECEIPT-COPIES", 7, 1, Form::Digits};
inline constexpr Field PAR_RATES_FILLER{"PAR-FILLER", 8, 72, Form::Carried};
// Types 2 to 5 (quarters 1 to 4)
inline constexpr Field PAR_QTR_FIGURE_1{"PAR-QTR-FIGURE-1", 1, 8, Form::Digits};
inline constexpr Field PAR_QTR_FIGURE_2{"PAR-QTR-FIGURE-2", 9, 8, Form::Digits};
inline constexpr Field PAR_QTR_FIGURE_3{"PAR-QTR-FIGURE-3", 17, 8, Form::Digits};
inline constexpr Field PAR_QTR_BEGIN_DATE{"PAR-QTR-BEGIN-DATE", 25, 6, Form::Digits};
inline constexpr Field PAR_QTR_END_DATE{"PAR-QTR-END-DATE", 31, 6, Form::Digits};
inline constexpr Field PAR_QTR_FILLER{"PAR-FILLER", 37, 43, Form::Carried};
// Type 6
inline constexpr Field PAR_CO_NAME{"PAR-CO-NAME", 1, 39, Form::Text};
inline constexpr Field PAR_CO_ADDRESS{"PAR-CO-ADDRESS", 40, 39, Form::Text};
inline constexpr Field PAR_CO_FILLER_6{"PAR-FILLER", 79, 1, Form::Carried};
// Type 7
inline constexpr Field PAR_CO_CITY_STATE_ZIP{"PAR-CO-CITY-STATE-ZIP", 1, 40, Form::Text};
inline constexpr Field PAR_CO_PHONE{"PAR-CO-PHONE", 41, 14, Form::Text};
inline constexpr Field PAR_CO_FILLER_7{"PAR-FILLER", 55, 25, Form::Carried};
inline constexpr std::array kParameterRatesFields{PAR_REC_TYPE, PAR_PROV_TAX_RATE, PAR_GST_RATE,
                                                  PAR_RECEIPT_COPIES, PAR_RATES_FILLER};
inline constexpr std::array kParameterQuarterFields{
    PAR_REC_TYPE,       PAR_QTR_FIGURE_1, PAR_QTR_FIGURE_2, PAR_QTR_FIGURE_3,
    PAR_QTR_BEGIN_DATE, PAR_QTR_END_DATE, PAR_QTR_FILLER};
inline constexpr std::array kParameterCompanyFields{PAR_REC_TYPE, PAR_CO_NAME, PAR_CO_ADDRESS,
                                                    PAR_CO_FILLER_6};
inline constexpr std::array kParameterCityFields{PAR_REC_TYPE, PAR_CO_CITY_STATE_ZIP, PAR_CO_PHONE,
                                                 PAR_CO_FILLER_7};
// A record of any other type (0, 8, 9, ...): the type, and the rest as stored.
inline constexpr Field PAR_OTHER{"PAR-OTHER", 1, 79, Form::Carried};
inline constexpr std::array kParameterOtherFields{PAR_REC_TYPE, PAR_OTHER};
struct ParameterRecord : Record<80> {};
static_assert(fields_tile(kParameterRatesFields, 80));
static_assert(fields_tile(kParameterQuarterFields, 80));
static_assert(fields_tile(kParameterCompanyFields, 80));
static_assert(fields_tile(kParameterCityFields, 80));
static_assert(fields_tile(kParameterOtherFields, 80));
// The held copy of a parameter record type (1..7) at program start: the type digit and the
// defaults (rates 000, copies 1, quarter figures and dates zeros, company lines spaces).
ParameterRecord default_parameter_record(int type);
// The type of a POSPAR.DAT record as the update program reads it: its column 0 as 1 to 7, or 0
// for any other character (a record that is no parameter record).
int parameter_type(std::span<const char> record);
// True when the update program reads no further record of POSPAR.DAT after one of this type
// (parameter_type): after type 7, the last, and after a record that is no parameter record.
constexpr bool parameter_reading_ends(int type) {
    return type == 0 || type == 7;
}

// ---- ANALS.DAT (ANALS-FILE), line sequential, 80 characters ----
inline constexpr Field ANL_PREFIX{"ANL-PREFIX", 0, 2, Form::Digits};
inline constexpr Field ANL_YEAR{"ANL-YEAR", 2, 2, Form::Digits};
inline constexpr Field ANL_BOY_VALUE{"ANL-BOY-VALUE", 4, 9, Form::Digits};
inline constexpr Field ANL_FIGURE_2{"ANL-FIGURE-2", 13, 9, Form::Digits};
inline constexpr Field ANL_FIGURE_3{"ANL-FIGURE-3", 22, 9, Form::Digits};
inline constexpr Field ANL_FIGURE_4{"ANL-FIGURE-4", 31, 3, Form::Digits};
inline constexpr Field ANL_FIGURE_5{"ANL-FIGURE-5", 34, 4, Form::Digits};
inline constexpr Field ANL_FILLER{"ANL-FILLER", 38, 42, Form::Carried};
inline constexpr std::array kAnalysisFields{ANL_PREFIX,   ANL_YEAR,     ANL_BOY_VALUE, ANL_FIGURE_2,
                                            ANL_FIGURE_3, ANL_FIGURE_4, ANL_FIGURE_5,  ANL_FILLER};
struct AnalysisRecord : Record<80> {};
static_assert(fields_tile(kAnalysisFields, 80));

// ---- The nine files ----

// A file whose records come in several types, each with its own fields, told apart by the
// fields that all types share (POSPAR.DAT: the type digit in column 0).
struct RecordTypes {
    // The fields of one record, covering it whole, chosen by its shared fields.
    std::span<const Field> (*fields_of)(std::span<const char> record);
    // The fields of every type a record can have, the last for a record of no known type.
    std::span<const std::span<const Field>> layouts;
};

struct FileSpec {
    std::string_view file_name;  // "VEND.DAT"
    std::string_view name;       // "VENDOR-FILE", as messages call it
    Organization organization;
    std::size_t record_length;
    std::span<const Field> fields;       // typed records: the fields common to all types
    const RecordTypes* types = nullptr;  // typed records only
};

// POSPAR.DAT: the fields of a record by its type (1..7), the type and PAR-OTHER for another.
std::span<const Field> parameter_record_fields(std::span<const char> record);
inline constexpr std::array<std::span<const Field>, 5> kParameterLayouts{
    kParameterRatesFields, kParameterQuarterFields, kParameterCompanyFields, kParameterCityFields,
    kParameterOtherFields};
inline constexpr RecordTypes kParameterRecordTypes{parameter_record_fields, kParameterLayouts};

inline constexpr FileSpec VEND_DAT{"VEND.DAT", "VENDOR-FILE", Organization::Relative, 100,
                                   kVendorFields};
inline constexpr FileSpec VENKEY_DAT{"VENKEY.DAT", "VENKEY-FILE", Organization::Relative, 14,
                                     kVendorKeyFields};
inline constexpr FileSpec VCTRL_DAT{"VCTRL.DAT", "VCTRL-FILE", Organization::LineSequential, 12,
                                    kVendorControlFields};
inline constexpr FileSpec INVEN_DAT{"INVEN.DAT", "INVEN-FILE", Organization::Relative, 119,
                                    kInventoryFields};
inline constexpr FileSpec INVKEY_DAT{"INVKEY.DAT", "INVKEY-FILE", Organization::Relative, 22,
                                     kInventoryKeyFields};
inline constexpr FileSpec ICTRL_DAT{"ICTRL.DAT", "ICTRL-FILE", Organization::LineSequential, 12,
                                    kInventoryControlFields};
inline constexpr FileSpec STAFF_DAT{"STAFF.DAT", "STAFF-FILE", Organization::RecordSequential, 140,
                                    kStaffFields};
inline constexpr std::array<Field, 1> kParameterTypeField{PAR_REC_TYPE};
inline constexpr FileSpec POSPAR_DAT{.file_name = "POSPAR.DAT",
                                     .name = "POSPAR-FILE",
                                     .organization = Organization::LineSequential,
                                     .record_length = 80,
                                     .fields = kParameterTypeField,
                                     .types = &kParameterRecordTypes};
inline constexpr FileSpec ANALS_DAT{"ANALS.DAT", "ANALS-FILE", Organization::LineSequential, 80,
                                    kAnalysisFields};
inline constexpr std::array<const FileSpec*, 9> kStoreFiles{&VEND_DAT,  &VENKEY_DAT, &VCTRL_DAT,
                                                            &INVEN_DAT, &INVKEY_DAT, &ICTRL_DAT,
                                                            &STAFF_DAT, &POSPAR_DAT, &ANALS_DAT};
// The FileSpec of a store file by its name ("VEND.DAT"), or nullptr.
const FileSpec* find_store_file(std::string_view file_name);

// The fields of one POSPAR.DAT record type (1..7); empty for any other.
std::span<const Field> parameter_fields(int type);

// The fields of a record of that file, in order, covering the whole record: for a file of
// typed records (POSPAR.DAT) those of the record's type, for the other files the file's fields.
std::span<const Field> record_fields(const FileSpec& file_spec, std::span<const char> record);

// Every field list a record of that file can have: the file's fields, or one per record type
// (the span refers to `file_spec`, one of the nine).
std::span<const std::span<const Field>> record_layouts(const FileSpec& file_spec);

// The field of that name among `fields`, or nullptr.
const Field* find_field(std::span<const Field> fields, std::string_view name);

// The record file of that layout at `path` (the file's own name in the current directory when
// no path is given), not yet open.
RecordFile make_record_file(const FileSpec& file_spec, std::string path);
RecordFile make_record_file(const FileSpec& file_spec);

// Writes `records` as the whole new file of that layout at `path`, replacing the old one at
// once: a relative file's records go into the slots of their numbers, a sequential file's are
// written in their order (their numbers are not looked at).
FileStatus replace_file(const FileSpec& file_spec, const std::string& path,
                        const std::vector<NumberedRecord>& records);

}  // namespace files
