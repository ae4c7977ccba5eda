// The codes of keys in a test's script of keys: a plain key is its code, an extended key
// kExt | its second code, as the tests' consoles read them.
#pragma once

#include "platform/keys.h"

namespace testsupport::script_keys {

constexpr int kExt = 0x100;
constexpr int kLeft = kExt | pc::key::kLeft;
constexpr int kRight = kExt | pc::key::kRight;
constexpr int kHome = kExt | pc::key::kHome;
constexpr int kEnd = kExt | pc::key::kEnd;
constexpr int kDel = kExt | pc::key::kDel;
constexpr int kUp = kExt | pc::key::kUp;
constexpr int kDown = kExt | pc::key::kDown;
constexpr int kShiftTab = kExt | pc::key::kShiftTab;
constexpr int kIns = kExt | pc::key::kIns;
constexpr int kPgUp = kExt | pc::key::kPgUp;
constexpr int kPgDn = kExt | pc::key::kPgDn;
constexpr int kF1 = kExt | pc::key::kF1;
constexpr int kBs = pc::key::kBackspace;
constexpr int kTab = pc::key::kTab;
constexpr int kEsc = pc::key::kEsc;
constexpr int kEnter = pc::key::kEnter;

}  // namespace testsupport::script_keys
