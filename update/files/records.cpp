// Lookups over the record layouts, the store's rules beside them (parameter defaults, record
// types, the key range of a control record, reorder flag) and the record files of a layout.
#include "update/files/records.h"

// Answers questions about raw record bytes from the header's constant tables, and turns a FileSpec
// into an unopened RecordFile or a whole-file replacement. For parameter records the digit in
// column 0 decides: parameter_type reads it, parameter_fields maps it to a field list, and
// record_fields reaches both through the function pointer in FileSpec::types. The lookups return
// views of the tables or of the caller's FileSpec, so the caller frees nothing.
static_assert(files::INV_ON_HAND.width == files::INV_MIN_LIMIT.width);

namespace files {

// A type outside 1 to 7 gives an all-blank record, which parameter_type reads back as 0.
ParameterRecord default_parameter_record(int type) {
    ParameterRecord r;
    if (type < 1 || type > 7) return r;
    r.bytes[0] = static_cast<char>('0' + type);
    if (type == 1) {
        r.set(PAR_PROV_TAX_RATE, "000");
        r.set(PAR_GST_RATE, "000");
        r.set(PAR_RECEIPT_COPIES, "1");
    } else if (type <= 5) {
        for (const Field& f : {PAR_QTR_FIGURE_1, PAR_QTR_FIGURE_2, PAR_QTR_FIGURE_3,
                               PAR_QTR_BEGIN_DATE, PAR_QTR_END_DATE}) {
            r.set_number(f, 0);
        }
    }
    return r;
}

int parameter_type(std::span<const char> record) {
    const char type = record.empty() ? '0' : record[0];
    return type >= '1' && type <= '7' ? type - '0' : 0;
}

ControlRange control_range(std::string_view first_rec, std::string_view end_rec) {
    ControlRange r;
    r.first_not_digits = !parse_recno(first_rec, r.first);
    // Zero is tested only after a successful parse, so a FIRST-REC that is not digits is not
    // reported as zero too.
    r.first_zero = !r.first_not_digits && r.first == 0;
    r.end_not_digits = !parse_recno(end_rec, r.end);
    r.end_below_first = !r.first_not_digits && !r.end_not_digits && r.end < r.first;
    return r;
}

const FileSpec* find_store_file(std::string_view file_name) {
    for (const FileSpec* file_spec : kStoreFiles) {
        if (file_spec->file_name == file_name) return file_spec;
    }
    return nullptr;
}

std::span<const Field> parameter_fields(int type) {
    switch (type) {
        case 1:
            return kParameterRatesFields;
        case 2:
        case 3:
        case 4:
        case 5:
            return kParameterQuarterFields;
        case 6:
            return kParameterCompanyFields;
        case 7:
            return kParameterCityFields;
        default:
            return {};
    }
}

std::span<const Field> parameter_record_fields(std::span<const char> record) {
    const std::span<const Field> fields = parameter_fields(parameter_type(record));
    // Only type 0 gets an empty list; the fallback keeps all 80 bytes covered.
    return fields.empty() ? std::span<const Field>(kParameterOtherFields) : fields;
}

std::span<const Field> record_fields(const FileSpec& file_spec, std::span<const char> record) {
    // With types set, `fields` holds just the shared type digit and would leave the other 79 bytes
    // uncovered.
    return file_spec.types ? file_spec.types->fields_of(record) : file_spec.fields;
}

std::span<const std::span<const Field>> record_layouts(const FileSpec& file_spec) {
    if (file_spec.types) return file_spec.types->layouts;
    return std::span<const std::span<const Field>>(&file_spec.fields, 1);
}

const Field* find_field(std::span<const Field> fields, std::string_view name) {
    for (const Field& f : fields) {
        // PAR-FILLER names a different field in several parameter layouts, so pass the list of the
        // record's own type.
        if (f.name == name) return &f;
    }
    return nullptr;
}

char reorder_flag(std::span<const char> item) {
    // Character by character as unsigned bytes, as a comparison of the two texts goes.
    for (std::size_t i = 0; i < INV_ON_HAND.width; ++i) {
        const auto on_hand = static_cast<unsigned char>(item[INV_ON_HAND.offset + i]);
        const auto minimum = static_cast<unsigned char>(item[INV_MIN_LIMIT.offset + i]);
        // The first difference decides: 0009 against 0010 differs at the third character, 0 < 1,
        // giving '1'.
        if (on_hand != minimum) return on_hand < minimum ? '1' : '0';
    }
    return '1';  // equal: not above the minimum
}

RecordFile make_record_file(const FileSpec& file_spec, std::string path) {
    // RecordFile can be neither copied nor moved, so it must be built directly in the return
    // statement.
    return RecordFile(std::move(path), file_spec.organization, file_spec.record_length);
}

RecordFile make_record_file(const FileSpec& file_spec) {
    return make_record_file(file_spec, std::string(file_spec.file_name));
}

FileStatus replace_file(const FileSpec& file_spec, const std::string& path,
                        const std::vector<NumberedRecord>& records) {
    if (file_spec.organization == Organization::Relative) {
        return replace_relative_file(path, file_spec.record_length, records);
    }
    std::vector<std::string> bytes;
    bytes.reserve(records.size());
    for (const NumberedRecord& r : records) bytes.push_back(r.bytes);
    // Four arguments select the overload from replace.h, so this does not call itself.
    return replace_file(path, file_spec.organization, file_spec.record_length, bytes);
}

}  // namespace files
