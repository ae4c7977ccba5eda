// The frame of stupdt: start-up, the UPDATE MENU and its dispatch, the presence test of the
// staff and analysis files, the end of the program, the fatal file-error display and the
// message boxes that the update functions share.
#include <array>
#include <string>

#include "update/files/digits.h"
#include "update/program.h"

namespace stupdt {

namespace {

using screen::alnum;
using screen::hi;
using screen::lit;

// ---- The UPDATE MENU: a frame from row 4 to 20, columns 11 to 65 (columns 10 and 66 beside
// it stay blank on the cleared screen); the selection field at row 6, column 25 ----

constexpr screen::Item kUpdateMenu[] = {
    screen::frame(4, 11, 20, 65),
    lit(6, 14, "Selection ["),
    alnum(6, 25, 1, 0),  // MENU-SELECTION
    lit(6, 26, "]"),
    lit(6, 46, "UPDATE MENU"),
    lit(8, 27, "Change the ("),
    hi(8, 39, "P"),
    lit(8, 40, ")arameter File"),
    lit(10, 21, "Change a Record in the ("),
    hi(10, 45, "V"),
    lit(10, 46, ")endor File"),
    lit(12, 21, "Change a Record in the ("),
    hi(12, 45, "I"),
    lit(12, 46, ")nventory File"),
    lit(14, 23, "Change a Record in the ("),
    hi(14, 47, "S"),
    lit(14, 48, ")taff File"),
    lit(16, 15, "Change a Record in the Inventory ("),
    hi(16, 49, "A"),
    lit(16, 50, ")nalysis File"),
    lit(18, 30, "("),
    hi(18, 31, "E"),
    lit(18, 32, ")nd the Program"),
};

// ---- Message boxes: a frame from row 8 to 17, columns 14 to 65 ----
// The frame followed by the box's own items.
template <std::size_t N>
constexpr std::array<screen::Item, 1 + N> boxed(const screen::Item (&inside)[N]) {
    std::array<screen::Item, 1 + N> out{};
    out[0] = screen::frame(8, 14, 17, 65);
    for (std::size_t i = 0; i < N; ++i) out[1 + i] = inside[i];
    return out;
}

constexpr auto kInvalidCharacterBox = boxed({
    lit(10, 16, "Invalid character in the Return to Menu field."),
    lit(12, 17, "Replace the invalid character with the"),
    lit(13, 21, "Highlighted Character, press "),
    hi(13, 50, "ENTER"),
    lit(13, 55, " to"),
    lit(14, 24, "Continue."),
});

// Inside width of the failure box's text lines (columns 16 to 63).
constexpr int kFailureWidth = 48;
constexpr auto kFileFailureBox = boxed({
    alnum(10, 16, kFailureWidth, 0),  // "<OPERATION> ERROR ON <FILE-NAME> - STATUS = xx"
    alnum(12, 16, kFailureWidth, 1),  // "File VEND.DAT, record number 000012."
    lit(15, 16, "Press "),
    hi(15, 22, "ENTER"),
    lit(15, 27, " to Continue."),
});

// ---- The not-present screen of the presence test ----
constexpr screen::Item kNotPresentScreen[] = {
    alnum(10, 20, 11, 0),  // PRESENCE-FILE-NAME
    lit(12, 15, "File is not present,"),
    lit(14, 20, "Exit this program and Initialize File."),
    lit(18, 40, "Press ENTER to Continue."),
};

// ---- The fatal file-error display: the message at row 2, column 10, the status after it ----
struct FatalMessage {
    std::string_view text;
    int status_col;
    files::RecordFile Program::*file;
};
constexpr FatalMessage kFatalMessages[] = {
    {"READ ERROR ON VENDOR-FILE - STATUS = ", 47, &Program::VENDOR_FILE},
    {"REWRITE ERROR ON VENDOR-FILE - STATUS = ", 50, &Program::VENDOR_FILE},
    {"READ ERROR ON INVEN-FILE - STATUS = ", 46, &Program::INVEN_FILE},
    {"REWRITE ERROR ON INVEN-FILE - STATUS = ", 49, &Program::INVEN_FILE},
};
// The status follows its message directly.
constexpr bool fatal_columns_follow() {
    for (const FatalMessage& m : kFatalMessages) {
        if (10 + static_cast<int>(m.text.size()) != m.status_col) return false;
    }
    return true;
}
static_assert(fatal_columns_follow());

// A line of 80 blanks, as the end and the fatal display write it.
const std::string kBlankLine(80, ' ');

// Every file of the program that is still open is closed.
void close_all(Program& p) {
    for (files::RecordFile* file :
         {&p.VENDOR_FILE, &p.VENKEY_FILE, &p.VCTRL_FILE, &p.INVEN_FILE, &p.INVKEY_FILE,
          &p.ICTRL_FILE, &p.STAFF_FILE, &p.POSPAR_FILE, &p.ANALS_FILE}) {
        if (file->is_open()) file->close();
    }
}

// Reads the first record of a control file (opened for input) into a key range and closes
// the file. A read that fails leaves the range empty.
template <typename ControlRecord>
KeyRange read_control(files::RecordFile& file, const files::Field& first, const files::Field& end) {
    ControlRecord record;
    KeyRange range;
    if (file.read_next(record.data()).ok()) range = control_key_range(record[first], record[end]);
    file.close();
    return range;
}

// Start-up: the date, the four files held open for the run, the two key ranges.
void start_up(Program& p, const RunOptions& options) {
    p.TODAY_DATE = options.today.empty() ? pc::system_date_yymmdd() : options.today;
    // Failed opens are not reported: the lookups then find nothing.
    p.INVKEY_FILE.open(files::OpenMode::InputOutput);
    p.VENKEY_FILE.open(files::OpenMode::InputOutput);
    p.INVEN_FILE.open(files::OpenMode::InputOutput);
    p.VENDOR_FILE.open(files::OpenMode::InputOutput);
    p.VCTRL_FILE.open(files::OpenMode::Input);
    p.ICTRL_FILE.open(files::OpenMode::Input);
    p.vendor_keys = read_control<files::VendorControlRecord>(p.VCTRL_FILE, files::VCTL_FIRST_REC,
                                                             files::VCTL_END_REC);
    p.inventory_keys = read_control<files::InventoryControlRecord>(
        p.ICTRL_FILE, files::ICTL_FIRST_REC, files::ICTL_END_REC);
}

// The end (choice E): the four files closed in order, the closing text.
void end_of_program(Program& p) {
    p.VENKEY_FILE.close();
    p.VENDOR_FILE.close();
    p.INVEN_FILE.close();
    p.INVKEY_FILE.close();
    p.screen.clear();
    p.screen.text(10, 28, "END OF UPDATE PROCEDURES");
    p.screen.text(14, 1, kBlankLine);
}

// ---- The menu's choices; each returns false when the program is to end ----

// P: the parameter file update, with POSPAR.DAT opened for input (a failed open is fine:
// the update then shows the held values).
bool choose_parameter(Program& p) {
    p.MENU_SELECTION = ' ';
    p.POSPAR_FILE.open(files::OpenMode::Input);
    p.functions.parameter(p);
    return true;
}
// V: the vendor record update.
bool choose_vendor(Program& p) {
    p.MENU_SELECTION = ' ';
    p.functions.vendor(p);
    return true;
}
// I: the inventory record update.
bool choose_inventory(Program& p) {
    p.MENU_SELECTION = ' ';
    p.functions.inventory(p);
    return true;
}
// S: the staff record update, when STAFF.DAT is present.
bool choose_staff(Program& p) {
    p.MENU_SELECTION = ' ';
    presence_test(p, files::STAFF_DAT.file_name);
    if (p.PRESENCE_FLAG == 'N') return true;
    p.PRESENCE_FLAG = 'N';
    p.functions.staff(p);
    return true;
}
// A: the inventory analysis update, when ANALS.DAT is present.
bool choose_analysis(Program& p) {
    p.MENU_SELECTION = ' ';
    presence_test(p, files::ANALS_DAT.file_name);
    if (p.PRESENCE_FLAG == 'N') return true;
    p.PRESENCE_FLAG = 'N';
    p.functions.analysis(p);
    return true;
}
// E: the end of the program.
bool choose_end(Program& p) {
    end_of_program(p);
    return false;
}

// The dispatch table, tested in its order; upper and lower case are the same choice.
struct Choice {
    char letter;
    bool (*action)(Program&);
};
constexpr Choice kChoices[] = {
    {'P', choose_parameter}, {'V', choose_vendor},   {'I', choose_inventory},
    {'S', choose_staff},     {'A', choose_analysis}, {'E', choose_end},
};

// The letter in upper case (ASCII letters only: CP437 bytes above 0x7F stay as they are).
char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The menu loop: shows the UPDATE MENU with MENU-SELECTION, acts on the letter; an unknown
// one stays in the field and the menu comes again.
void menu_loop(Program& p) {
    for (;;) {
        screen::Value selection[] = {{std::string(1, p.MENU_SELECTION)}};
        p.screen.show(kUpdateMenu, selection);
        p.MENU_SELECTION = selection[0].text[0];
        for (const Choice& choice : kChoices) {
            if (upper(p.MENU_SELECTION) != choice.letter) continue;
            if (!choice.action(p)) return;
            break;
        }
    }
}

}  // namespace

Program::Program(pc::Console& console_)
    : console(console_),
      screen(console_),
      VENDOR_FILE(files::make_record_file(files::VEND_DAT)),
      VENKEY_FILE(files::make_record_file(files::VENKEY_DAT)),
      VCTRL_FILE(files::make_record_file(files::VCTRL_DAT)),
      INVEN_FILE(files::make_record_file(files::INVEN_DAT)),
      INVKEY_FILE(files::make_record_file(files::INVKEY_DAT)),
      ICTRL_FILE(files::make_record_file(files::ICTRL_DAT)),
      STAFF_FILE(files::make_record_file(files::STAFF_DAT)),
      POSPAR_FILE(files::make_record_file(files::POSPAR_DAT)),
      ANALS_FILE(files::make_record_file(files::ANALS_DAT)) {}

KeyRange control_key_range(std::string_view first_rec, std::string_view end_rec) {
    std::uint32_t first = 0;
    std::uint32_t end = 0;
    if (!files::parse_recno(first_rec, first) || !files::parse_recno(end_rec, end) || first == 0 ||
        end < first) {
        return KeyRange{};
    }
    // END-REC is at least FIRST-REC, which is at least 1: this never goes below 0.
    return KeyRange{std::string(first_rec), files::six_digits(*files::subtract_one(end))};
}

int run(pc::Console& console, const RunOptions& options) {
    Program program(console);
    program.functions = options.functions;
    try {
        start_up(program, options);
        menu_loop(program);
    } catch (const ProgramEnd&) {
        // The fatal file-error display has been shown.
    } catch (const screen::InputEnded&) {
        // No more keys can come: end without a further screen.
    }
    close_all(program);
    console.flush();
    return program.UPD_RETURN_CODE;
}

void presence_test(Program& p, std::string_view file_name) {
    p.PRESENCE_FILE_NAME = std::string(file_name);
    p.PRESENCE_FILE_NAME.resize(11, ' ');
    p.PRESENCE_DETAILS = pc::file_details(std::string(file_name));
    p.UPD_RETURN_CODE = p.PRESENCE_DETAILS.found ? 0 : 1;
    if (p.PRESENCE_DETAILS.found && p.PRESENCE_DETAILS.size > 0) {
        p.PRESENCE_FLAG = 'Y';
        return;
    }
    const screen::Value name[] = {{p.PRESENCE_FILE_NAME}};
    p.screen.display(kNotPresentScreen, name);
    p.screen.enter_wait();
}

void fatal_file_error(Program& p, FatalError error) {
    const FatalMessage& message = kFatalMessages[static_cast<int>(error)];
    p.screen.clear();
    p.screen.text(2, 10, message.text);
    p.screen.bytes(2, message.status_col, (p.*message.file).status().str());
    p.screen.text(4, 1, kBlankLine);
    throw ProgramEnd{};
}

void show_invalid_character_box(Program& p) {
    p.screen.display(kInvalidCharacterBox, {});
    p.screen.enter_wait();
}

void show_file_failure(Program& p, std::string_view operation, const files::FileSpec& file,
                       std::uint32_t record_number, files::FileStatus status) {
    std::string what = screen::to_cp437(operation);
    what += " ERROR ON ";
    what += file.name;
    what += " - STATUS = ";
    what += status.str();
    std::string where = "File ";
    where += file.file_name;
    if (record_number > 0) {
        where += ", record number ";
        where += files::six_digits(record_number);
    }
    where += '.';
    const screen::Value values[] = {{what}, {where}};
    p.screen.display(kFileFailureBox, values);
    p.screen.enter_wait();
}

}  // namespace stupdt
