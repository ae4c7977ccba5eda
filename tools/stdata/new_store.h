// A new store written into a folder: the rule of which folders may take one (make-sample and
// new share it), and the writing of its nine files through the record file handler.
#pragma once

#include <ctime>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "update/files/records.h"

namespace stdata {

// The files of a store with their records.
using StoreContents =
    std::vector<std::pair<const files::FileSpec*, std::vector<files::NumberedRecord>>>;

// Why `dir` may not take a new store ("store already holds store files (VEND.DAT, ...)",
// "plain: not a folder"), or "" when it may: a folder without any of the nine store files, or
// nothing yet.
std::string new_store_refusal(const std::string& dir);

// Adds the key file and control record of each master file in `store` (VEND.DAT, INVEN.DAT),
// made from its records.
void add_key_files(StoreContents& store);

// Makes `dir` when missing and writes each file of `store` into it; false after reporting the
// failure on `err` (and removing what was written), "...; the `what` is not made".
bool write_new_store(const std::string& dir, const StoreContents& store, std::string_view what,
                     std::ostream& err);

// The records of a new store, empty but for what the update program needs: no vendors and no
// items (empty key files, control records 000001 000001), the seven default parameter records,
// one staff record (ID 001, no name, figures zero) and this year's analysis record (zeros).
StoreContents empty_store(int this_year);

// Today's date on the local clock.
std::tm local_today();

// The two digits of a year (2026 gives "26").
std::string two_digits(int year);

}  // namespace stdata
