// The columns in which the data tool shows the records of a store file, and the conversion of
// a record to its column values and back, each value checked against its field's layout.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "update/files/records.h"

namespace stdata {

// The column of the record number in the form of a relative file.
inline constexpr std::string_view kRecordNumberColumn = "RECORD-NUMBER";

// The column names of a file's form: the record number for a relative file, then every field
// of the layout. A file of typed records (POSPAR.DAT) has the fields of all its types, one
// column per name (one PAR-FILLER for the filler of each type), the carried ones last; a
// record fills the columns of its own type (files::record_fields).
std::vector<std::string_view> columns_of(const files::FileSpec& file_spec);

// The record's value for one column: the field as stored, text and carried fields without their
// trailing spaces; "" for a column that is not a field of this record.
std::string column_value(const files::Field& field, std::span<const char> record);

// Stores a column value into its field of `record` after checking it against the layout.
// Returns "" when the value is good, else what is wrong with it.
std::string store_value(const files::FileSpec& file_spec, const files::Field& field,
                        std::string_view value, std::span<char> record);

}  // namespace stdata
