// The main menu as the user sees it, for the in-process and the terminal tests.
#pragma once

namespace menutest {

// The menu's characters, as the user sees them.
inline const char* const kMenuText =
    "                                                                                \n"
    "                                                                                \n"
    "                                                                                \n"
    "                                                                                \n"
    "                                                                                \n"
    "          ┌───────────────────── ZORVA MAIN MENU ───────────────────────┐       \n"
    "          │                                                             │       \n"
    "          │           (I)nitialize or Extend Records in Database        │       \n"
    "          │           (U)pdate Existing Information                     │       \n"
    "          │           (S)tart Transaction Program                       │       \n"
    "          │           (P)rint Reports                                   │       \n"
    "          │           U(T)ility Functions                               │       \n"
    "          │           (C)onsignment Sales Reporting                     │       \n"
    "          │           (E)xit                                            │       \n"
    "          │                                                             │       \n"
    "          │        Press Letter in Brackets to Execute Selection        │       \n"
    "          │ ZORVA Retail Point-of-Sale Suite, Version 1.0               │       \n"
    "          │                                                             │       \n"
    "          └─────────────────────────────────────────────────────────────┘       \n"
    "                                                                                \n"
    "                                                                                \n"
    "                                                                                \n"
    "                                                                                \n"
    "                                                                                \n"
    "                                                                                \n";

}  // namespace menutest
