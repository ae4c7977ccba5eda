// The columns in which the data tool shows the records of a store file, and the conversion of
// a record to its column values and back, each value checked against its field's layout.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/stdata/parse.h"
#include "tools/stdata/text.h"
#include "update/files/records.h"

namespace stdata {

// The column of the record number in the form of a relative file.
inline constexpr std::string_view kRecordNumberColumn = "RECORD-NUMBER";

// True for a field that the update program carries through without reading it: the reserved
// and filler fields, the staff figures, PAR-OTHER, and the digit fields ANL-PREFIX,
// ANL-FIGURE-2 to ANL-FIGURE-5 and PAR-QTR-FIGURE-1 to PAR-QTR-FIGURE-3.
bool carried_through(const files::Field& field);

// The column names of a file's form: the record number for a relative file, then every field
// of the layout. A file of typed records (POSPAR.DAT) has the fields of all its types, one
// column per name (one PAR-FILLER for the filler of each type), the carried ones last; a
// record fills the columns of its own type (files::record_fields).
std::vector<std::string_view> columns_of(const files::FileSpec& file_spec);

// The columns of a file with, for each layout its records can have, the field of each column
// (nullptr where the column is no field of that layout and for RECORD-NUMBER).
class ColumnMap {
  public:
    explicit ColumnMap(const files::FileSpec& file_spec);
    const std::vector<std::string_view>& columns() const { return columns_; }
    // The field of each column for a record with these fields (one of the file's layouts).
    std::span<const files::Field* const> fields_for(std::span<const files::Field> layout) const;

  private:
    std::vector<std::string_view> columns_;
    std::vector<std::span<const files::Field>> layouts_;
    std::vector<std::vector<const files::Field*>> fields_;  // per layout, per column
};

// The record's value for one field as the CSV and the table show it: the bytes as stored, text
// and carried text fields without their trailing spaces.
std::string_view value_of(const files::Field& field, std::span<const char> record);

// The CSV value of a field that has decimals (decimal_field), in UTF-8: its decimal form when
// the stored digits are digits, else the stored bytes as any CSV value. Written at `out`, which
// has room for csv_field_room(field.width) bytes; returns the end. The raw form (--bytes)
// writes the stored digits as every other field.
char* put_decimal_value(char* out, const files::Field& field, std::span<const char> record);

// Where a value that is not digits may come from: the record that the file holds now under the
// same number (`number` in `held`; none when `held` is null).
struct HeldPlace {
    HeldRecords* held = nullptr;
    std::uint32_t number = 0;
};

// Stores a CSV value into its field of `record` after checking it against the layout, with
// `scratch` as room for its bytes. True when the value is good; else false, and `problem` says
// what is wrong with it (data shown as glyphs, so the words are safe on a terminal).
bool store_value(const files::FileSpec& file_spec, const files::Field& field, std::string_view text,
                 Encoding encoding, std::span<char> record, std::string& scratch,
                 std::string& problem, HeldPlace place = {});

}  // namespace stdata
