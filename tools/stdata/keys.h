// The key file and the control record of a master file, made from the master file's records
// (VENKEY.DAT and VCTRL.DAT from VEND.DAT, INVKEY.DAT and ICTRL.DAT from INVEN.DAT): one key
// record for each master record, sorted by code, each naming its master record's number, and
// the control record from 000001 to one past the last key record, as the update program's
// binary search needs them.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "update/files/records.h"

namespace stdata {

class NewStoreFile;

// A master file with its key file and control record.
struct KeyedFiles {
    const files::FileSpec& master;
    const files::FileSpec& key;
    const files::FileSpec& control;
    std::string_view code_name;  // the master's code as messages name it
    std::size_t code_width;      // the code: the master record's first characters
};

// VEND.DAT's or INVEN.DAT's files; nullptr for another file.
const KeyedFiles* keyed_files_of(const files::FileSpec& master);

// A master record's code (its digits as a number) and its record number.
struct MasterCode {
    std::uint64_t code;
    std::uint32_t number;
};

// Sorts the codes and checks that they can be keyed: each code once, no more codes than
// six-digit record numbers can range over. The control record of their key file
// ("000001" and one past the last key record), or nullopt with each problem in `problems`.
std::optional<std::string> sort_codes(const KeyedFiles& keyed, std::vector<MasterCode>& codes,
                                      std::vector<std::string>& problems);

// The key record of a master record: its code, then its record number.
std::string key_record(const KeyedFiles& keyed, const MasterCode& code);

// The code of a master record, or a problem in words when it is not digits.
std::optional<std::uint64_t> master_code(const KeyedFiles& keyed, std::string_view record,
                                         std::string& problem);

// Writes the key file and control record of `master`'s new file into `key` and `control`
// (each taken for its replacement): the number of key records, or nullopt after reporting on
// `err` what is wrong ("VEND.DAT: record 7: VEND-CODE: 00001040 is also the code of record 3").
std::optional<std::size_t> write_keys(NewStoreFile& master, NewStoreFile& key,
                                      NewStoreFile& control, std::ostream& err);

}  // namespace stdata
