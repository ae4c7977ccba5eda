// The checks of the sequential store files: STAFF.DAT (personal IDs), POSPAR.DAT (the record
// types the update program reads, files::parameter_type) and ANALS.DAT (the digits it reads),
// each with a note for the other digit fields that hold something else.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/stdata/check_parts.h"
#include "tools/stdata/text.h"
#include "update/files/digits.h"

namespace stdata {

namespace {

// A sequential file that the update program tests for presence: missing or empty is an
// error. Calls `each(number, record)` for every record.
template <class Each>
void sequential(CheckContext& c, const files::FileSpec& file_spec, Each each) {
    const FileSet me = file_bit(file_spec);
    files::RecordFile file = c.file_of(file_spec);
    if (!c.open(file, file_spec, me)) return;
    Progress progress(c.err, c.live, file_spec.file_name, "records",
                      estimated_records(file, file_spec));
    std::string record(file_spec.record_length, ' ');
    std::uint64_t n = 0;
    for (;;) {
        const files::FileStatus st = file.read_next(record);
        if (st.first() == '1') break;
        ++n;
        progress.step(n);
        if (!st.ok()) {
            c.report.error(me, file_spec.file_name, n, "",
                           cannot_read(file_spec, st, file.error()));
            break;
        }
        each(n, record);
    }
    if (n == 0) {
        c.report.error(me, file_spec.file_name, 0, "",
                       "is empty: the update program counts it as not present");
    }
}

// STAFF.DAT: personal IDs of digits, each on one record only.
void staff(CheckContext& c) {
    const FileSet me = file_bit(files::STAFF_DAT);
    if (!c.report.shows(me)) return;
    std::array<std::uint64_t, 1000> first{};  // the first record of each ID
    const NotedFields noted(files::kStaffFields);
    sequential(c, files::STAFF_DAT, [&](std::uint64_t n, const std::string& record) {
        const std::string_view id = std::string_view(record).substr(files::STF_PERSONAL_ID.offset,
                                                                    files::STF_PERSONAL_ID.width);
        const std::optional<std::uint64_t> number = files::digits_value(id);
        if (!number) {
            c.report.error(me, files::STAFF_DAT.file_name, n, files::STF_PERSONAL_ID.name,
                           shown(id) + " is not digits");
        } else if (first[*number] != 0) {
            c.report.error(me, files::STAFF_DAT.file_name, n, files::STF_PERSONAL_ID.name,
                           std::string(id) + " is also the ID of record " +
                               std::to_string(first[*number]) +
                               ", the only one the update program finds");
        } else {
            first[*number] = n;
        }
        if (noted.any_not_digits(record)) {
            digit_notes(c.report, me, files::STAFF_DAT, n, record, noted.fields());
        }
    });
}

// ANALS.DAT: digits in the year and the value the update program reads; a note for the
// digit fields it carries through.
void analysis(CheckContext& c) {
    const FileSet me = file_bit(files::ANALS_DAT);
    if (!c.report.shows(me)) return;
    const NotedFields noted(files::kAnalysisFields);
    sequential(c, files::ANALS_DAT, [&](std::uint64_t n, const std::string& record) {
        for (const files::Field& f : {files::ANL_YEAR, files::ANL_BOY_VALUE}) {
            const std::string_view value = std::string_view(record).substr(f.offset, f.width);
            if (!files::all_digits(value)) {
                c.report.error(me, files::ANALS_DAT.file_name, n, f.name,
                               shown(value) + " is not digits");
            }
        }
        if (noted.any_not_digits(record)) {
            digit_notes(c.report, me, files::ANALS_DAT, n, record, noted.fields());
        }
    });
}

// POSPAR.DAT: one record of each type 1 to 7, read before the update program stops.
void parameters(CheckContext& c) {
    const files::FileSpec& file_spec = files::POSPAR_DAT;
    const FileSet me = file_bit(file_spec);
    if (!c.report.shows(me)) return;
    files::RecordFile file = c.file_of(file_spec);
    if (!c.open(file, file_spec, me, true)) return;
    std::array<std::uint64_t, 8> seen{};  // the record of each type
    // The noted digit fields of each record type, made before the records are read.
    std::vector<std::pair<const files::Field*, NotedFields>> noted;
    for (std::span<const files::Field> layout : files::record_layouts(file_spec)) {
        noted.emplace_back(layout.data(), NotedFields(layout));
    }
    std::string record(file_spec.record_length, ' ');
    std::uint64_t n = 0;
    bool stopped = false;  // the update program reads no further record
    for (;;) {
        const files::FileStatus st = file.read_next(record);
        if (st.first() == '1') break;
        ++n;
        if (!st.ok()) {
            c.report.error(me, file_spec.file_name, n, "",
                           cannot_read(file_spec, st, file.error()));
            break;
        }
        const files::Field* layout = files::record_fields(file_spec, record).data();
        for (const auto& [fields_of, fields] : noted) {
            if (fields_of == layout && fields.any_not_digits(record)) {
                digit_notes(c.report, me, file_spec, n, record, fields.fields());
            }
        }
        const std::string_view field = files::PAR_REC_TYPE.name;
        if (stopped) {
            c.report.error(me, file_spec.file_name, n, field,
                           "comes after the record where the update program stops reading");
            continue;
        }
        const int t = files::parameter_type(record);
        stopped = files::parameter_reading_ends(t);
        if (t == 0) {
            c.report.error(me, file_spec.file_name, n, field,
                           shown(std::string_view(record.data(), 1)) +
                               " is not a type 1 to 7; the update program stops reading here");
            continue;
        }
        if (seen[t] != 0) {
            c.report.error(
                me, file_spec.file_name, n, field,
                "type " + std::to_string(t) + " is also record " + std::to_string(seen[t]));
        } else {
            seen[t] = n;
        }
    }
    for (int t = 1; t <= 7; ++t) {
        if (seen[t] == 0) {
            c.report.error(
                me, file_spec.file_name, 0, files::PAR_REC_TYPE.name,
                "no record of type " + std::to_string(t) + " is read by the update program");
        }
    }
}

}  // namespace

void check_sequential_files(CheckContext& c) {
    staff(c);
    parameters(c);
    analysis(c);
}

}  // namespace stdata
