// The vendor record update (V): its work items, kept for the whole run, and its entry point.
#pragma once

#include <cstdint>
#include <string>

#include "update/files/records.h"
#include "update/key_search.h"

namespace stupdt {

struct Program;

struct VendorWork {
    // The R field of the request box and of the update screen.
    char VEND_RETURN_FLAG = 'N';
    // The vendor number as typed in the request box.
    std::string VEND_REQ_NUMBER = std::string(files::VEND_CODE.width, ' ');
    // The code searched for: the request's eight characters read as digits.
    std::string VEND_SEARCH_KEY = std::string(files::VKEY_CODE.width, '0');
    // Working bounds of the search in VENKEY.DAT.
    SearchBounds VKEY;
    // The key entry read last with success; it survives from one search to the next.
    files::VendorKeyRecord current_key;
    char SEARCH_FOUND = 'N';
    // Record number in VEND.DAT of the vendor found.
    std::uint32_t VEND_RECNO = 0;
    // The vendor record as read last with success; the rewrite writes it back whole.
    files::VendorRecord record;
};

// Runs the vendor record update (V) on its work record; returns to the UPDATE MENU.
void vendor_update(Program& program, VendorWork& work);

}  // namespace stupdt
