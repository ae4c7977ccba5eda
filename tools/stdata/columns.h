// The columns in which the data tool shows the records of a store file, and the conversion of
// a record to its column values and back, each value checked against its field's layout.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "update/files/records.h"

namespace stdata {

// The column of the record number in the form of a relative file.
inline constexpr std::string_view kRecordNumberColumn = "RECORD-NUMBER";
// POSPAR.DAT: the rest of a record whose type is not 1 to 7 (columns 1 to 79, as stored).
inline constexpr files::Field PAR_OTHER{"PAR-OTHER", 1, 79, files::Form::Carried};

// The column names of a file's form: the record number for a relative file, then every field
// of the layout. POSPAR.DAT has the fields of all seven types (one PAR-FILLER for the filler of
// each type) and PAR-OTHER; a record fills the columns of its own type.
std::vector<std::string_view> columns_of(const files::FileSpec& file_spec);

// The fields of one record in order, covering the whole record.
std::span<const files::Field> fields_of(const files::FileSpec& file_spec,
                                        std::span<const char> record);

// The record's value for one column: the field as stored, text and carried fields without their
// trailing spaces; "" for a column that is not a field of this record.
std::string column_value(const files::Field& field, std::span<const char> record);

// Stores a column value into its field of `record` after checking it against the layout.
// Returns "" when the value is good, else what is wrong with it.
std::string store_value(const files::FileSpec& file_spec, const files::Field& field,
                        std::string_view value, std::span<char> record);

// Reads a record number ("1" to "999999"); 0 when the text is not one.
std::uint32_t parse_record_number(std::string_view text);

}  // namespace stdata
