// stmenu, the suite's main menu: the menu's globals and tables, drawing it, the key loop and
// the start of the chosen program.
#pragma once

#include <cstdint>

#include "menu/video.h"
#include "platform/console.h"

// Normal and highlight attributes of the menu, chosen once from the video mode.
extern unsigned char Ntext;
extern unsigned char Htext;
// The menu frame while the menu is drawn; nullptr while a program runs.
extern BOX* bx;
// The item texts, the hot letters (no terminator) and the rows of the items, in menu order.
extern const char* const items[7];
extern const char hitems[7];
extern const std::int16_t hrow[7];
extern const char m_title[];
extern const char instr[];
extern const char retmsg[];
// The one-line version notice under the instruction line (at most 58 characters).
extern const char version[];

// One program the menu starts: its file name in the current directory, and the message shown
// when it cannot be started.
struct MenuProgram {
    const char* file;
    const char* error;
};
// The programs of selection codes 9 to 14.
extern const MenuProgram programs[6];

// Sets Ntext and Htext from the current video mode.
void GetVideoType();
// Clears the screen and draws the whole menu, creating a new bx.
void DrawMenu();
// The key loop: hands each accepted key's selection code to ExecSel, until E or the end of
// the input.
void GetSelection();
// Runs the action of a selection code (9 to 14 start a program, 15 ends the menu); any other
// value does nothing.
void ExecSel(std::int16_t selection);
// Runs the whole menu on the console in the current directory and returns the exit status
// (0 after E or when the input ends).
int RunMenu(pc::Console& console);
