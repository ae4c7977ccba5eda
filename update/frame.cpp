// The frame of stupdt: start-up, the UPDATE MENU and its dispatch, the presence test of the
// staff and analysis files, the end of the program and the run itself (frame.h). The services
// that the update functions share are in program.cpp, their messages in messages.cpp.
#include "update/frame.h"

#include <new>
#include <string>

#include "platform/dos.h"
#include "update/analysis.h"
#include "update/files/digits.h"
#include "update/files/set_replace.h"
#include "update/inventory.h"
#include "update/layout_check.h"
#include "update/parameter.h"
#include "update/program.h"
#include "update/staff.h"
#include "update/vendor.h"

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
    screen::help("UPDATE MENU\n"
                 "Type the letter of a choice in the Selection field and\n"
                 "press ENTER: P the parameter file, V a vendor, I an item,\n"
                 "S a staff member, A the inventory analysis; E ends the\n"
                 "program.\n"),
};
static_assert(rows_fill(kUpdateMenu, 4, 20, 11, 65));

// ---- The not-present screen of the presence test ----
constexpr screen::Item kNotPresentScreen[] = {
    alnum(10, 20, 11, 0),  // PRESENCE-FILE-NAME
    lit(12, 15, "File is not present,"),
    lit(14, 20, "Exit this program and Initialize File."),
    lit(18, 40, "Press ENTER to Continue."),
};

// The frame's own state for one run: the state that the update functions share, the work
// record of each update function (kept for the whole run), the items of the menu and of the
// presence test, the exit status, and what the menu's choices run.
struct Frame {
    explicit Frame(pc::Console& console) : program(console) {}

    Program program;
    int UPD_RETURN_CODE = 0;
    char MENU_SELECTION = ' ';

    // The presence test of STAFF.DAT and ANALS.DAT (choices S and A).
    std::string PRESENCE_FILE_NAME = std::string(11, ' ');  // the name, blank-filled to 11
    pc::FileDetails PRESENCE_DETAILS;
    char PRESENCE_FLAG = 'N';  // 'Y': found with a size above 0

    ParameterWork parameter;
    VendorWork vendor;
    InventoryWork inventory;
    StaffWork staff;
    AnalysisWork analysis;

    UpdateFunctions functions;
};

// What the menu's choices run: each stand-in given, else the real update function with its
// work record from the frame.
UpdateFunctions functions_of(Frame& f, UpdateFunctions given) {
    if (!given.parameter) given.parameter = [&f](Program& p) { parameter_update(p, f.parameter); };
    if (!given.vendor) given.vendor = [&f](Program& p) { vendor_update(p, f.vendor); };
    if (!given.inventory) given.inventory = [&f](Program& p) { inventory_update(p, f.inventory); };
    if (!given.staff) given.staff = [&f](Program& p) { staff_update(p, f.staff); };
    if (!given.analysis) given.analysis = [&f](Program& p) { analysis_update(p, f.analysis); };
    return given;
}

// Start-up: a set replacement that a killed program left part way finished first (so the
// files opened are all of the old set or all of the new), then the date, the four files held
// open for the run, the two key ranges.
void start_up(Program& p, const RunOptions& options) {
    files::finish_interrupted_sets(".");
    p.TODAY_DATE = options.today.empty() ? pc::system_date_yymmdd() : options.today;
    open_run_files(p);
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

// The presence test of a file ("STAFF.DAT" or "ANALS.DAT"): PRESENCE-FILE-NAME gets the name
// blank-filled to 11, the file of the name itself (Linux keeps trailing blanks in names) is
// looked up; UPD-RETURN-CODE becomes 0 when it is found, 1 when not. Found with a size above
// 0: PRESENCE-FLAG 'Y'. Otherwise the not-present screen, waiting for ENTER; the flag stays.
void presence_test(Frame& f, std::string_view file_name) {
    f.PRESENCE_FILE_NAME = std::string(file_name);
    f.PRESENCE_FILE_NAME.resize(11, ' ');
    f.PRESENCE_DETAILS = pc::file_details(std::string(file_name));
    f.UPD_RETURN_CODE = f.PRESENCE_DETAILS.found ? 0 : 1;
    if (f.PRESENCE_DETAILS.found && f.PRESENCE_DETAILS.size > 0) {
        f.PRESENCE_FLAG = 'Y';
        return;
    }
    const screen::Value name[] = {{f.PRESENCE_FILE_NAME}};
    f.program.screen.display(kNotPresentScreen, name);
    f.program.screen.enter_wait();
}

// ---- The dispatch table of the UPDATE MENU, tested in its order; upper and lower case are
// the same choice ----
struct Choice {
    char letter;
    // The update function it runs; none for E, the end of the program.
    std::function<void(Program&)> UpdateFunctions::*function;
    // A file opened for input first (POSPAR.DAT for P; a failed open is fine: the update then
    // shows the held values).
    files::RecordFile Program::*opened;
    // The file whose presence test guards the function (STAFF.DAT for S, ANALS.DAT for A).
    const files::FileSpec* guard;
};
constexpr Choice kChoices[] = {
    {'P', &UpdateFunctions::parameter, &Program::POSPAR_FILE, nullptr},
    {'V', &UpdateFunctions::vendor, nullptr, nullptr},
    {'I', &UpdateFunctions::inventory, nullptr, nullptr},
    {'S', &UpdateFunctions::staff, nullptr, &files::STAFF_DAT},
    {'A', &UpdateFunctions::analysis, nullptr, &files::ANALS_DAT},
    {'E', nullptr, nullptr, nullptr},
};

// Carries out a choice: MENU-SELECTION back to a space, the file opened, the presence test
// (PRESENCE-FLAG back to N before the function runs), the function. False for the end.
bool carry_out(Frame& f, const Choice& choice) {
    if (!choice.function) {
        end_of_program(f.program);
        return false;
    }
    f.MENU_SELECTION = ' ';
    if (choice.opened) (f.program.*choice.opened).open(files::OpenMode::Input);
    if (choice.guard) {
        presence_test(f, choice.guard->file_name);
        if (f.PRESENCE_FLAG == 'N') return true;
        f.PRESENCE_FLAG = 'N';
    }
    (f.functions.*choice.function)(f.program);
    return true;
}

// The letter in upper case (ASCII letters only: CP437 bytes above 0x7F stay as they are).
char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The menu loop: shows the UPDATE MENU with MENU-SELECTION, acts on the letter; an unknown
// one stays in the field and the menu comes again.
void menu_loop(Frame& f) {
    for (;;) {
        screen::Value selection[] = {{std::string(1, f.MENU_SELECTION)}};
        f.program.screen.show(kUpdateMenu, selection);
        f.MENU_SELECTION = selection[0].text[0];
        for (const Choice& choice : kChoices) {
            if (upper(f.MENU_SELECTION) != choice.letter) continue;
            if (!carry_out(f, choice)) return;
            break;
        }
    }
}

}  // namespace

// Start-up, the menu loop and the end; every file is closed however the run ends.
int run(pc::Console& console, const RunOptions& options) {
    Frame frame(console);
    frame.functions = functions_of(frame, options.functions);
    Program& program = frame.program;
    // Memory that runs out is a failure: the exit status says so, whatever UPD-RETURN-CODE holds.
    bool out_of_memory = false;
    try {
        start_up(program, options);
        menu_loop(frame);
    } catch (const ProgramEnd&) {
        // The fatal file-error display has been shown.
    } catch (const screen::InputEnded&) {
        // No more keys can come: end without a further screen.
    } catch (const std::bad_alloc&) {
        // Memory ran out: the files are closed and the program ends, with a last word in the
        // place of the fatal display, as far as memory allows it.
        out_of_memory = true;
        try {
            program.screen.clear();
            program.screen.text(2, 10, "NOT ENOUGH MEMORY - THE PROGRAM ENDS");
            program.screen.text(4, 1, kBlankLine);
        } catch (const std::bad_alloc&) {
        }
    }
    close_run_files(program);
    console.flush();
    return out_of_memory ? 1 : frame.UPD_RETURN_CODE;
}

}  // namespace stupdt
