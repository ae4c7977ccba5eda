// Lookups over the record layouts and the parameter records' defaults.
#include "update/files/records.h"

namespace files {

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

std::span<const Field> record_fields(const FileSpec& file_spec, std::span<const char> record) {
    if (file_spec.file_name != POSPAR_DAT.file_name) return file_spec.fields;
    const int type = record.empty() ? 0 : record[0] - '0';
    const std::span<const Field> fields = parameter_fields(type);
    return fields.empty() ? file_spec.fields : fields;
}

const Field* find_field(std::span<const Field> fields, std::string_view name) {
    for (const Field& f : fields) {
        if (f.name == name) return &f;
    }
    return nullptr;
}

}  // namespace files
