// The vendor record update (V): the request box, the lookup through VENKEY.DAT, the VENDOR
// RECORD UPDATE SCREEN and the rewrite of the whole vendor record.
#include "update/vendor.h"

#include <array>
#include <optional>

#include "update/files/digits.h"
#include "update/find_by_name.h"
#include "update/key_entry.h"
#include "update/layout_check.h"
#include "update/program.h"

namespace stupdt {
namespace {

using screen::alnum;
using screen::edited;
using screen::hi;
using screen::lit;
using screen::numeric;

// Width of the Vendor Number typed in the request box: a VEND-CODE.
constexpr std::size_t kCodeWidth = files::VEND_CODE.width;

// ---- The vendor request box: a double frame 48 wide on lines 7 to 18 from column 17 ----
enum RequestField { kReqReturn, kReqNumber, kRequestFields };

constexpr screen::Item kRequestBox[] = {
    screen::frame(7, 17, 18, 64),
    lit(9, 22, "VENDOR Update Request"),
    lit(11, 22, "["),
    alnum(11, 23, 1, kReqReturn),
    lit(11, 24, "] ("),
    hi(11, 27, "R"),
    lit(11, 28, ")eturn to Menu?"),
    lit(13, 28, "Vendor Number ["),
    alnum(13, 43, width_of(files::VEND_CODE), kReqNumber),
    lit(13, 51, "]"),
    screen::help("VENDOR UPDATE REQUEST\n"
                 "R in the first field and ENTER: back to the UPDATE MENU.\n"
                 "N and ENTER looks the Vendor Number up and shows the vendor.\n"
                 "The number may be typed without its leading zeros:\n"
                 "1040 is vendor 00001040.\n"
                 "To find a vendor by name, type a part of the name in the\n"
                 "Vendor Number field and press ENTER: a list of the vendors\n"
                 "whose name holds it opens (capitals or not, accents too).\n"),
};
static_assert(rows_fill(kRequestBox, 7, 18, 17, 64));

// ---- The VENDOR RECORD UPDATE SCREEN: a double frame 79 wide on lines 3 to 21 ----
enum UpdateField {
    kUpdReturn,
    kUpdCode,
    kUpdName,
    kUpdAddress,
    kUpdCity,
    kUpdState,
    kUpdZip,
    kUpdPhone,
    kUpdateFields
};

constexpr screen::Item kUpdateScreen[] = {
    screen::frame(3, 1, 21, 79),
    lit(4, 2, "["),
    alnum(4, 3, 1, kUpdReturn),
    lit(4, 4, "] ("),
    hi(4, 7, "R"),
    lit(4, 8, ")eturn to Main Menu?"),
    lit(4, 39, "VENDOR RECORD UPDATE SCREEN"),
    lit(6, 8, "Vendor Code  ["),
    edited(6, 22, width_of(files::VEND_CODE), kUpdCode),
    lit(6, 30, "]"),
    lit(8, 8, "Name         ["),
    alnum(8, 22, width_of(files::VEND_NAME), kUpdName),
    lit(8, 42, "]"),
    lit(10, 8, "Address      ["),
    alnum(10, 22, width_of(files::VEND_ADDRESS), kUpdAddress),
    lit(10, 52, "]"),
    lit(12, 8, "City         ["),
    alnum(12, 22, width_of(files::VEND_CITY), kUpdCity),
    lit(12, 37, "]  State ["),
    alnum(12, 47, width_of(files::VEND_STATE), kUpdState),
    lit(12, 49, "]"),
    lit(14, 8, "Zip Code     ["),
    numeric(14, 22, width_of(files::VEND_ZIP), kUpdZip),
    lit(14, 31, "]"),
    lit(16, 8, "Telephone    ["),
    numeric(16, 22, width_of(files::VEND_PHONE), kUpdPhone),
    lit(16, 32, "]"),
    lit(20, 42, "Press "),
    hi(20, 48, "ENTER"),
    lit(20, 53, " to Update this Record"),
    screen::help("VENDOR RECORD UPDATE SCREEN\n"
                 "ENTER writes the whole record with what the fields hold.\n"
                 "R in the first field and ENTER: back to the UPDATE MENU\n"
                 "without writing. The Vendor Code is not changed here.\n"),
};
static_assert(rows_fill(kUpdateScreen, 3, 21, 1, 79));

// ---- The Vendor Code not on file box: a double frame 46 wide on lines 6 to 18 ----
constexpr screen::Item kNotOnFileBox[] = {
    screen::frame(6, 18, 18, 63),
    alnum(10, 25, width_of(files::VEND_CODE), 0),
    lit(10, 35, "Vendor Code not on file."),
    lit(12, 27, "Check your entry and resubmit"),
    lit(13, 29, "or update this item with a"),
    lit(14, 29, "valid Vendor Number."),
    lit(16, 25, "Press "),
    hi(16, 31, "ENTER"),
    lit(16, 36, " to continue."),
    lit(18, 64, ""),  // the ENTER wait takes its key after the bottom-right corner
};
static_assert(rows_fill(kNotOnFileBox, 6, 18, 18, 63));

// The Vendor Code not on file box with the code searched for; waits for ENTER.
void show_not_on_file(Program& program, const VendorWork& work) {
    std::array<screen::Value, 1> code{{{files::zero_suppressed(work.VEND_SEARCH_KEY)}}};
    program.screen.display(kNotOnFileBox, code);
    program.screen.enter_wait();
}

// The ZIP code as the screen shows it: a ZIP of all blanks as nine zeros, any other as stored.
std::string zip_shown(std::string_view stored) {
    if (stored.find_first_not_of(' ') == std::string_view::npos) {
        return std::string(stored.size(), '0');
    }
    return std::string(stored);
}

// Shows the vendor record read (`as_read`) on the update screen and rewrites it whole.
// Returns false when the user leaves by R on the update screen, and when another program
// replaced the vendor files meanwhile (back to the UPDATE MENU).
bool show_and_rewrite(Program& program, VendorWork& work, const files::VendorRecord& as_read) {
    files::VendorRecord& rec = work.record;

    std::array<screen::Value, kUpdateFields> values;
    values[kUpdReturn].text = std::string(1, work.VEND_RETURN_FLAG);
    values[kUpdCode].text = files::zero_suppressed(rec[files::VEND_CODE]);
    values[kUpdName].text = rec[files::VEND_NAME];
    values[kUpdAddress].text = rec[files::VEND_ADDRESS];
    values[kUpdCity].text = rec[files::VEND_CITY];
    values[kUpdState].text = rec[files::VEND_STATE];
    values[kUpdZip].text = zip_shown(rec[files::VEND_ZIP]);
    values[kUpdPhone].text = rec[files::VEND_PHONE];
    program.screen.show(kUpdateScreen, values);

    work.VEND_RETURN_FLAG = screen::flag_of(values[kUpdReturn]);
    if (is_return(work.VEND_RETURN_FLAG)) {
        work.VEND_RETURN_FLAG = 'N';
        return false;
    }

    // VEND-CODE and VEND-RESERVED keep what was read; the Vendor Code field is not used.
    rec.set(files::VEND_NAME, values[kUpdName].text);
    rec.set(files::VEND_ADDRESS, values[kUpdAddress].text);
    rec.set(files::VEND_CITY, values[kUpdCity].text);
    rec.set(files::VEND_STATE, values[kUpdState].text);
    // A ZIP typed into is nine digits; one left alone goes back as it was shown.
    const screen::Value& zip = values[kUpdZip];
    rec.set(files::VEND_ZIP, zip.typed ? files::key_digits(zip.text) : zip.text);
    rec.set(files::VEND_PHONE, values[kUpdPhone].text);
    const Rewrite rewrite =
        rewrite_master(program, MasterFile::Vendor, work.VEND_RECNO, as_read.data(), rec.data());

    // A change that was not written leaves the number typed, to look the vendor up again.
    if (rewrite == Rewrite::Done) work.VEND_REQ_NUMBER = std::string(kCodeWidth, ' ');
    work.VEND_RETURN_FLAG = 'N';
    return rewrite != Rewrite::FilesReplaced;
}

// Looks the requested vendor up in VENKEY.DAT and, when found, reads, shows and rewrites it.
// Returns false when the user leaves for the UPDATE MENU from the update screen.
bool look_up_and_update(Program& program, VendorWork& work) {
    work.VEND_SEARCH_KEY = files::key_digits(work.VEND_REQ_NUMBER);
    files::VendorRecord read;
    const Lookup lookup =
        look_up_master(program, MasterFile::Vendor, work.VEND_SEARCH_KEY, work.current_key.data(),
                       work.VKEY, work.SEARCH_FOUND, work.VEND_RECNO, read.data());
    if (lookup == Lookup::NotFound) show_not_on_file(program, work);
    if (lookup != Lookup::Read) return true;
    work.record = read;
    return show_and_rewrite(program, work, read);
}

// A name in the Vendor Number field: the pick list, and the code picked in the field. False
// when nothing was picked (the field keeps the name as typed).
bool pick_by_name(Program& program, VendorWork& work) {
    const std::optional<std::string> code = pick_vendor(program, name_text(work.VEND_REQ_NUMBER));
    if (!code) return false;
    work.VEND_REQ_NUMBER = *code;
    return true;
}

}  // namespace

// Request, lookup (after the pick list for a name), update and rewrite, until R in the request
// box's return field.
void vendor_update(Program& program, VendorWork& work) {
    int start = -1;  // the field the entry starts in: the first, or back to the name
    for (;;) {
        std::array<screen::Value, kRequestFields> values;
        values[kReqReturn].text = std::string(1, work.VEND_RETURN_FLAG);
        values[kReqNumber].text = work.VEND_REQ_NUMBER;
        program.screen.show(kRequestBox, values, start);
        start = -1;
        work.VEND_RETURN_FLAG = screen::flag_of(values[kReqReturn]);
        values[kReqNumber].text.resize(kCodeWidth, ' ');
        work.VEND_REQ_NUMBER = key_field(values[kReqNumber].text, values[kReqNumber].typed);

        const RequestChoice choice = request_choice(program, work.VEND_RETURN_FLAG);
        if (choice == RequestChoice::Return) return;
        if (choice != RequestChoice::LookUp) continue;
        if (holds_name(work.VEND_REQ_NUMBER) && !pick_by_name(program, work)) {
            start = kReqNumber;
            continue;
        }
        if (!look_up_and_update(program, work)) return;
    }
}

}  // namespace stupdt
