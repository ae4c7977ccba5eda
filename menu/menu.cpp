// stmenu: draws the main menu, reads the selection letter, starts the chosen program from the
// current directory, waits for it and shows the return prompt over its last screen.
#include "menu/menu.h"

#include <cstdio>
#include <cstring>

#include "platform/dos.h"
#include "platform/keys.h"

unsigned char Ntext = 0x1F;
unsigned char Htext = 0x1E;
BOX* bx = nullptr;

const char* const items[7] = {
    "( )nitialize or Extend Records in Database",
    "( )pdate Existing Information",
    "( )tart Transaction Program",
    "( )rint Reports",
    "U( )ility Functions",
    "( )onsignment Sales Reporting",
    "( )xit",
};
const char hitems[7] = {'I', 'U', 'S', 'P', 'T', 'C', 'E'};
const std::int16_t hrow[7] = {7, 8, 9, 10, 11, 12, 13};
const char m_title[] = " ZORVA MAIN MENU ";
const char instr[] = "Press Letter in Brackets to Execute Selection";
const char retmsg[] = "Press Any Key to Return to the Main Menu";
const char version[] = "ZORVA Retail Point-of-Sale Suite, Version 1.0";
static_assert(sizeof version - 1 <= 58, "the version notice must end inside the frame");

const MenuProgram programs[6] = {
    {"stinit.exe", "Error Calling Initialize Function"},
    {"stupdt.exe", "Error Calling Update Function"},
    {"sttran.exe", "Error Calling Transaction Program"},
    {"stprnt.exe", "Error Calling Print Function"},
    {"stutil.exe", "Error Calling Utility Function"},
    {"stcons.exe", "Error Calling Consignment Function"},
};

namespace {

// Selection codes: the first item's and the end's.
constexpr std::int16_t kFirstSelection = 9;
constexpr std::int16_t kExitSelection = 15;
// The attribute of the cleared screen around the menu, before a program and at the end.
constexpr unsigned char kPlain = 0x0F;

// Set when the menu is to end: after E, or when no more keys can come.
bool menu_ended = false;

// The selection code of a key: its item's letter in either case; -1 for any other key.
int SelectionOf(int key) {
    if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
    for (int i = 0; i < 7; ++i) {
        if (key == hitems[i]) return kFirstSelection + i;
    }
    return -1;
}

// The end of the menu: the normal cursor on a screen cleared to white on black.
void EndMenu() {
    SetCursorType(pc::CursorShape::Underline);
    TextAttr(kPlain);
    ClrConsole();
    VideoConsole().flush();
    menu_ended = true;
}

// Starts a program of the item table and reports one that cannot be started.
void StartProgram(const MenuProgram& program) {
    SetCursorType(pc::CursorShape::Underline);
    TextAttr(kPlain);
    ClrConsole();
    delete bx;
    bx = nullptr;

    pc::Console& console = VideoConsole();
    const int error = pc::start_program(program.file, console);
    if (error != 0) {
        std::fprintf(stderr, "%s: %s\n", program.error, std::strerror(error));
        std::fflush(stderr);
        // The line went to the terminal behind the renderer's back.
        console.mark_unknown();
    }

    NWprintf(24, 20, kPlain, "%s", retmsg);
    // Any key ends the prompt; of an extended key only its first code is taken here.
    if (GetKey() == pc::key::kEndOfInput) {
        EndMenu();
        return;
    }
    // The terminal still shows what the program left around the prompt; the renderer sends the
    // menu's clear of the screen as a real clear, which takes it away.
    DrawMenu();
}

}  // namespace

// Bright white on black for both in the black-and-white and monochrome modes, else white on
// blue with yellow hot letters.
void GetVideoType() {
    switch (GetVidMode()) {
        case 0:
        case 2:
        case 5:
        case 7:
            Ntext = 0x0F;
            Htext = 0x0F;
            break;
        default:
            Ntext = 0x1F;
            Htext = 0x1E;
            break;
    }
}

// The frame, the title, the instruction line, the version notice, the items and their hot
// letters, on a screen cleared to white on black with the cursor hidden.
void DrawMenu() {
    SetCursorType(pc::CursorShape::Hidden);
    TextAttr(kPlain);
    ClrConsole();

    delete bx;
    bx = new BOX{5, 10, 63, 14, Ntext, 1};
    DrawBox(bx);

    NWprintf(5, 32, Ntext, "%s", m_title);
    NWprintf(15, 19, Htext, "%s", instr);
    NWprintf(16, 12, Ntext, "%s", version);
    for (int i = 0; i < 7; ++i)
        NWprintf(static_cast<std::uint8_t>(hrow[i]), 22, Ntext, "%s", items[i]);
    for (int i = 0; i < 7; ++i) {
        // "U( )ility" is the one item whose bracket does not stand first.
        const std::uint8_t col = i == 4 ? 24 : 23;
        NWprintf(static_cast<std::uint8_t>(hrow[i]), col, Htext, "%c", hitems[i]);
    }
}

// Reads keys (an extended key by its second code) and runs the selection of each item letter.
void GetSelection() {
    while (!menu_ended) {
        // An extended key counts by its second code (Down, 0x50, is "P").
        const pc::KeyPress key = pc::read_key_press(VideoConsole());
        if (key.ended()) {
            EndMenu();
            return;
        }
        const int selection = SelectionOf(key.code);
        if (selection >= 0) ExecSel(static_cast<std::int16_t>(selection));
    }
}

// Starts the program of codes 9 to 14, ends the menu for 15, ignores any other value.
void ExecSel(std::int16_t selection) {
    if (selection >= kFirstSelection && selection < kExitSelection) {
        StartProgram(programs[selection - kFirstSelection]);
    } else if (selection == kExitSelection) {
        EndMenu();
    }
}

// GetVideoType, DrawMenu, then the key loop until the menu ends.
int RunMenu(pc::Console& console) {
    VideoAttach(console);
    menu_ended = false;
    GetVideoType();
    DrawMenu();
    GetSelection();
    delete bx;
    bx = nullptr;
    return 0;
}
