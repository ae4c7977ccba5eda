// The meaning of each key capability of a terminfo entry, and the rows that an entry adds to
// the key decoder where the built-in table reads its bytes otherwise.
#include "platform/terminal_keys.h"

#include <algorithm>
#include <array>

#include "platform/key_decoder.h"
#include "platform/key_table.h"
#include "platform/keys.h"

namespace pc {

namespace {

using namespace key_table;

constexpr int kNoKey = -1;

// A capability with a fixed meaning. `position`: a keypad key named by its place.
struct NamedKey {
    std::string_view name;
    int key;
    int modifiers = 0;
    int character = -1;
    bool position = false;
};

// The capabilities with a fixed meaning, before those made from a pattern (the modified
// cursor keys, the function keys); the keypad keys named by their place come last.
constexpr std::array kNamedKeys = {
    // The cursor and editing keys, Backspace, Shift-Tab.
    NamedKey{"kcuu1", kUpKey},
    NamedKey{"kcud1", kDownKey},
    NamedKey{"kcub1", kLeftKey},
    NamedKey{"kcuf1", kRightKey},
    NamedKey{"khome", kHomeKey},
    NamedKey{"kend", kEndKey},
    NamedKey{"kpp", kPgUpKey},
    NamedKey{"knp", kPgDnKey},
    NamedKey{"kich1", kInsKey},
    NamedKey{"kdch1", kDelKey},
    NamedKey{"kcbt", kShiftTabKey},
    NamedKey{"kbs", kNoKey, 0, key::kBackspace},
    // Their Shift forms (kri and kind, scroll back and forward, are Shift-Up and Shift-Down).
    NamedKey{"kri", kUpKey, kShift},
    NamedKey{"kind", kDownKey, kShift},
    NamedKey{"kUP", kUpKey, kShift},
    NamedKey{"kDN", kDownKey, kShift},
    NamedKey{"kLFT", kLeftKey, kShift},
    NamedKey{"kRIT", kRightKey, kShift},
    NamedKey{"kHOM", kHomeKey, kShift},
    NamedKey{"kEND", kEndKey, kShift},
    NamedKey{"kPRV", kPgUpKey, kShift},
    NamedKey{"kNXT", kPgDnKey, kShift},
    NamedKey{"kIC", kInsKey, kShift},
    NamedKey{"kDC", kDelKey, kShift},
    NamedKey{"kBEG", kKeypad5Key, kShift},
};

// The keypad keys, after the function keys: those named by what they type, then those named
// by their place (the PC key there with Num Lock off).
constexpr std::array kKeypadKeys = {
    NamedKey{"kent", kNoKey, 0, key::kEnter},
    NamedKey{"kbeg", kKeypad5Key},
    NamedKey{"kpADD", kNoKey, 0, '+'},
    NamedKey{"kpSUB", kNoKey, 0, '-'},
    NamedKey{"kpMUL", kNoKey, 0, '*'},
    NamedKey{"kpDIV", kNoKey, 0, '/'},
    NamedKey{"kpDOT", kNoKey, 0, '.'},
    NamedKey{"kpCMA", kNoKey, 0, ','},
    NamedKey{"kpZRO", kNoKey, 0, '0'},
    NamedKey{"kp1", kNoKey, 0, '1'},
    NamedKey{"kp2", kNoKey, 0, '2'},
    NamedKey{"kp3", kNoKey, 0, '3'},
    NamedKey{"kp4", kNoKey, 0, '4'},
    NamedKey{"kp6", kNoKey, 0, '6'},
    NamedKey{"kp7", kNoKey, 0, '7'},
    NamedKey{"kp8", kNoKey, 0, '8'},
    NamedKey{"kp9", kNoKey, 0, '9'},
    NamedKey{"kpNUM", kNoKey},  // Num Lock: the PC gives no code
    NamedKey{"ka1", kHomeKey, 0, -1, true},
    NamedKey{"ka2", kUpKey, 0, -1, true},
    NamedKey{"ka3", kPgUpKey, 0, -1, true},
    NamedKey{"kb1", kLeftKey, 0, -1, true},
    NamedKey{"kb2", kKeypad5Key, 0, -1, true},
    NamedKey{"kp5", kKeypad5Key, 0, -1, true},
    NamedKey{"kb3", kRightKey, 0, -1, true},
    NamedKey{"kc1", kEndKey, 0, -1, true},
    NamedKey{"kc2", kDownKey, 0, -1, true},
    NamedKey{"kc3", kPgDnKey, 0, -1, true},
};

// xterm's names of the modified cursor and editing keys: the name and a digit, xterm's
// modifier parameter (3 Alt, 4 Shift-Alt, 5 Ctrl, 6 Ctrl-Shift, 7 Ctrl-Alt).
struct ModifiedKey {
    std::string_view stem;
    int key;
};
constexpr std::array kModifiedKeys = {
    ModifiedKey{"kUP", kUpKey},     ModifiedKey{"kDN", kDownKey},     ModifiedKey{"kLFT", kLeftKey},
    ModifiedKey{"kRIT", kRightKey}, ModifiedKey{"kHOM", kHomeKey},    ModifiedKey{"kEND", kEndKey},
    ModifiedKey{"kPRV", kPgUpKey},  ModifiedKey{"kNXT", kPgDnKey},    ModifiedKey{"kIC", kInsKey},
    ModifiedKey{"kDC", kDelKey},    ModifiedKey{"kBEG", kKeypad5Key},
};
constexpr int kFirstSuffix = 3;
constexpr int kLastSuffix = 7;

// The function keys an entry can name (kf1 .. kf63), and the modifiers of each group of twelve
// past F12 when the entry numbers them as xterm does.
constexpr int kLastFunctionKey = 63;
constexpr std::array kXtermGroups = {0, kShift, kCtrl, kCtrl | kShift, kAlt, kAlt | kShift};
// The VT220's F13, as the entries that number their keys as the VT220's row name it, and
// the last key of that row.
constexpr std::string_view kVt220F13 = "\x1b[25~";
constexpr int kLastVt220Key = 20;

// The row of `name` in `table`, or nullptr.
template <std::size_t N>
const NamedKey* find_named(const std::array<NamedKey, N>& table, std::string_view name) {
    for (const NamedKey& named : table) {
        if (named.name == name) return &named;
    }
    return nullptr;
}

// The meaning of kfN (1 <= N <= 63) in the entry's numbering, or false when it has none.
bool function_key_meaning(int n, bool vt220_row, KeyMeaning& meaning) {
    if (n <= 12) {
        meaning = KeyMeaning{kF1Key + n - 1};
        return true;
    }
    if (vt220_row) {
        // F13 to F20 are Shift-F3 to Shift-F10 (Shift-F1 and Shift-F2 are F11 and F12).
        if (n > kLastVt220Key) return false;
        meaning = KeyMeaning{kF1Key + n - 11, kShift};
        return true;
    }
    const auto group = static_cast<std::size_t>((n - 1) / 12);
    meaning = KeyMeaning{kF1Key + (n - 1) % 12, kXtermGroups[group]};
    return true;
}

// The number of kfN, or 0 when `name` is no function key capability.
int function_key_number(std::string_view name) {
    if (name.size() < 3 || name.size() > 4 || name.substr(0, 2) != "kf") return 0;
    int n = 0;
    for (char c : name.substr(2)) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n >= 1 && n <= kLastFunctionKey && name[2] != '0' ? n : 0;
}

// The codes the decoder gives for a meaning.
std::vector<int> codes_of(const KeyMeaning& meaning) {
    if (meaning.key >= 0) return {0, pc_code(meaning.key, meaning.modifiers)};
    if (meaning.character >= 0) return {meaning.character};
    return {};
}

// The codes of `bytes` decoded whole by `decoder`, the input then complete; the decoder is
// then between keys again.
std::vector<int> decode(KeyDecoder& decoder, std::string_view bytes) {
    decoder.feed(bytes);
    std::vector<int> codes;
    for (int c; (c = decoder.next(true)) >= 0;) codes.push_back(c);
    for (int c; (c = decoder.next(false)) >= 0;) codes.push_back(c);
    return codes;
}

// A capability read: what it means, whether it names a keypad place, and its place in the
// reading order of key_capability_names().
struct Reading {
    KeyMeaning meaning;
    bool position = false;
    int rank = 0;
};

// Where each group of key_capability_names() begins.
constexpr int kModifiedRank = static_cast<int>(kNamedKeys.size());
constexpr int kSuffixes = kLastSuffix - kFirstSuffix + 1;
constexpr int kFunctionRank = kModifiedRank + static_cast<int>(kModifiedKeys.size()) * kSuffixes;
constexpr int kKeypadRank = kFunctionRank + kLastFunctionKey;

// Reads the capability `name` (see TerminalKeys); false when it is none of the keys read.
bool read_capability(std::string_view name, bool vt220_row, Reading& out) {
    if (const NamedKey* named = find_named(kNamedKeys, name)) {
        out = Reading{{named->key, named->modifiers, named->character},
                      false,
                      static_cast<int>(named - kNamedKeys.data())};
        return true;
    }
    if (const NamedKey* named = find_named(kKeypadKeys, name)) {
        out = Reading{{named->key, named->modifiers, named->character},
                      named->position,
                      kKeypadRank + static_cast<int>(named - kKeypadKeys.data())};
        return true;
    }
    for (std::size_t i = 0; i < kModifiedKeys.size(); ++i) {
        const std::string_view stem = kModifiedKeys[i].stem;
        if (name.size() != stem.size() + 1 || name.substr(0, stem.size()) != stem) continue;
        const int suffix = name.back() - '0';
        if (suffix < kFirstSuffix || suffix > kLastSuffix) return false;
        // xterm's modifier parameter is 1 + the modifier bits.
        out = Reading{{kModifiedKeys[i].key, suffix - 1},
                      false,
                      kModifiedRank + static_cast<int>(i) * kSuffixes + suffix - kFirstSuffix};
        return true;
    }
    const int n = function_key_number(name);
    if (n == 0 || !function_key_meaning(n, vt220_row, out.meaning)) return false;
    out.position = false;
    out.rank = kFunctionRank + n - 1;
    return true;
}

// The names of key_capability_names(), made at compile time in the reading order: the named
// keys, the modified ones, kf1 to kf63, the keypad. Each is NUL-terminated, as tigetstr wants.
constexpr std::size_t kNameLength = 6;  // "kpADD" and its NUL
using NameText = std::array<char, kNameLength>;
constexpr std::size_t kNameCount =
    kNamedKeys.size() + kModifiedKeys.size() * kSuffixes + kLastFunctionKey + kKeypadKeys.size();

// The text of every name.
constexpr std::array<NameText, kNameCount> make_name_texts() {
    std::array<NameText, kNameCount> out{};
    std::size_t i = 0;
    const auto put = [&](std::string_view stem, std::string_view tail) {
        std::size_t at = 0;
        for (char c : stem) out[i][at++] = c;
        for (char c : tail) out[i][at++] = c;
        ++i;
    };
    for (const NamedKey& named : kNamedKeys) put(named.name, "");
    for (const ModifiedKey& modified : kModifiedKeys) {
        for (int suffix = kFirstSuffix; suffix <= kLastSuffix; ++suffix) {
            const char digit[] = {static_cast<char>('0' + suffix), 0};
            put(modified.stem, digit);
        }
    }
    for (int n = 1; n <= kLastFunctionKey; ++n) {
        const char number[] = {static_cast<char>(n < 10 ? '0' + n : '0' + n / 10),
                               static_cast<char>(n < 10 ? 0 : '0' + n % 10), 0};
        put("kf", number);
    }
    for (const NamedKey& named : kKeypadKeys) put(named.name, "");
    return out;
}
constexpr std::array<NameText, kNameCount> kNameTexts = make_name_texts();

// The names as views of their texts.
constexpr std::array<std::string_view, kNameCount> make_names() {
    std::array<std::string_view, kNameCount> out{};
    for (std::size_t i = 0; i < kNameCount; ++i) out[i] = std::string_view(kNameTexts[i].data());
    return out;
}
constexpr std::array<std::string_view, kNameCount> kNames = make_names();

}  // namespace

std::span<const std::string_view> key_capability_names() {
    return kNames;
}

void TerminalKeys::make_rows() const {
    made_ = true;
    bool vt220_row = false;
    for (const KeyCapability& capability : capabilities_) {
        if (capability.name == "kf13") vt220_row = capability.bytes == kVt220F13;
    }
    // The capabilities that can stand for a key, by their bytes and then in reading order:
    // of several with the same bytes only the first is taken.
    struct Candidate {
        const KeyCapability* capability;
        Reading reading;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(capabilities_.size());
    for (const KeyCapability& capability : capabilities_) {
        Reading reading;
        if (capability.bytes.size() < 2 || capability.bytes[0] != '\x1b') continue;
        if (read_capability(capability.name, vt220_row, reading))
            candidates.push_back(Candidate{&capability, reading});
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.capability->bytes != b.capability->bytes)
            return a.capability->bytes < b.capability->bytes;
        return a.reading.rank < b.reading.rank;
    });
    KeyDecoder built_in;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const std::string& bytes = candidates[i].capability->bytes;
        if (i > 0 && candidates[i - 1].capability->bytes == bytes) continue;
        const Reading& reading = candidates[i].reading;
        const std::vector<int> codes = decode(built_in, bytes);
        if (reading.position ? !codes.empty() : codes == codes_of(reading.meaning)) continue;
        // Kept only where the decoder reaches the row: the bytes are one whole sequence.
        TerminalKeys alone;
        alone.made_ = true;
        alone.rows_.push_back(Row{bytes, reading.meaning});
        KeyDecoder with_row(alone);
        if (decode(with_row, bytes) == codes_of(reading.meaning)) rows_.push_back(alone.rows_[0]);
    }
}

const KeyMeaning* TerminalKeys::find(std::string_view bytes) const {
    if (!made_) make_rows();
    for (const Row& row : rows_) {
        if (row.bytes == bytes) return &row.meaning;
    }
    return nullptr;
}

bool TerminalKeys::empty() const {
    if (!made_) make_rows();
    return rows_.empty();
}

}  // namespace pc
