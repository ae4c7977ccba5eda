// Fuzz target: the key decoder. Its invariant: after any byte stream, split any way across
// reads, no byte that belonged to an escape sequence comes out as a typed key. The input is
// read twice: as raw terminal bytes (codes 0..255, every 0 followed by a second code, the same
// codes however the reads are split, plain text one code per byte), and as a recipe for a
// stream of tokens (typed text, UTF-8 characters, complete CSI, SS3, string and mouse
// sequences, Alt keys), which must give each token's own codes in order, a sequence at most
// one key. Read as the terminal reads (as many bytes as the decoder wants), the codes are the
// same, and no read takes a byte of the next token. All of it holds for the built-in table
// alone and with a terminal's own keys beside it (a fixed list, as a terminfo entry gives).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "platform/key_decoder.h"
#include "platform/terminal_keys.h"

namespace {

using Codes = std::vector<int>;

// A terminal's own keys, of the kinds the entries of real terminals have: ESC and a byte (the
// Linux console's Shift-Tab), a CSI the table does not know, SS3 keypad keys that type a
// character or none (PuTTY's), a function key past F12, a key named by its keypad place.
const pc::TerminalKeys& entry_keys() {
    static const pc::TerminalKeys keys = [] {
        pc::TerminalKeys made(std::vector<pc::KeyCapability>{
            {"kcbt", "\x1b\t"},
            {"kich1", "\x1b[4h"},
            {"kpDIV", "\x1bOQ"},
            {"kpNUM", "\x1bOP"},
            {"kpADD", "\x1bOl"},
            {"kf13", "\x1b[1;2P"},
            {"kf25", "\x1b[42;5~"},
            {"ka1", "\x1b[99~"},
            {"kDC", "\x1b[3$"},
        });
        (void)made.empty();  // its rows made once here, not again in each decoder's copy
        return made;
    }();
    return keys;
}

// Takes every code the decoder has ready into `codes`.
void drain(pc::KeyDecoder& decoder, bool more_may_come, Codes& codes) {
    for (int c; (c = decoder.next(more_may_come)) >= 0;) codes.push_back(c);
}

// Decodes `bytes` fed in pieces whose lengths come from `splits`.
Codes decode(const pc::TerminalKeys& keys, std::string_view bytes, std::string_view splits) {
    pc::KeyDecoder decoder(keys);
    Codes codes;
    codes.reserve(bytes.size() + 2);
    std::size_t pos = 0, s = 0;
    while (pos < bytes.size()) {
        std::size_t n = s < splits.size() ? 1 + static_cast<unsigned char>(splits[s++]) % 8 : 1;
        if (n > bytes.size() - pos) n = bytes.size() - pos;
        decoder.feed(bytes.substr(pos, n));
        pos += n;
        drain(decoder, true, codes);
    }
    drain(decoder, false, codes);
    return codes;
}

// Decodes `bytes` read as the terminal reads them (platform/terminal.cpp): wanted() bytes at a
// time, one when that is 4 or more. Where `ends` gives the end of each token of the bytes, no
// read may take bytes past the end of the token it starts in: keys typed ahead stay with the
// terminal for the next program.
Codes read_as_terminal(const pc::TerminalKeys& keys, std::string_view bytes,
                       const std::vector<std::size_t>& ends = {}) {
    pc::KeyDecoder decoder(keys);
    Codes codes;
    codes.reserve(bytes.size() + 2);
    std::size_t token = 0;
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t wanted = decoder.wanted();
        if (wanted == 0) std::abort();  // a read of nothing: the terminal would seem to end
        const std::size_t n = std::min(wanted < 4 ? wanted : 1, bytes.size() - pos);
        while (token < ends.size() && ends[token] <= pos) ++token;
        if (token < ends.size() && pos + n > ends[token]) std::abort();
        decoder.feed(bytes.substr(pos, n));
        pos += n;
        drain(decoder, true, codes);
    }
    drain(decoder, false, codes);
    if (decoder.pending()) std::abort();  // settled once no byte comes
    return codes;
}

// Codes 0..255, each 0 followed by the second code of its extended key.
bool well_formed(const Codes& codes) {
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] < 0 || codes[i] > 255) return false;
        if (codes[i] == 0 && ++i >= codes.size()) return false;
    }
    return true;
}

// The codes of typed ASCII without Esc: one per byte (Backspace, Enter and Ctrl-@ as the PC).
Codes typed(std::string_view text) {
    Codes want;
    for (char ch : text) {
        const int b = static_cast<unsigned char>(ch);
        if (b == 0x7F || b == 0x08) {
            want.push_back(8);
        } else if (b == '\r' || b == '\n') {
            want.push_back(13);
        } else if (b == 0) {
            want.push_back(0);
            want.push_back(3);
        } else {
            want.push_back(b);
        }
    }
    return want;
}

// Reads the recipe bytes one at a time (0 once they are used up).
struct Recipe {
    std::string_view bytes;
    std::size_t at = 0;
    bool done() const { return at >= bytes.size(); }
    unsigned char take() { return done() ? 0 : static_cast<unsigned char>(bytes[at++]); }
    // A byte of the given range, both ends included.
    unsigned char in(int low, int high) {
        return static_cast<unsigned char>(low + take() % (high - low + 1));
    }
};

enum class Kind { Text, Character, Sequence, CharacterSequence };

struct Token {
    Kind kind;
    std::string bytes;
};

// The value of the first parameter of the CSI sequence `s` (its digits before the first ';'
// or ':'), or -1 when it has none or holds anything else.
int first_parameter(std::string_view s) {
    int value = -1;
    for (std::size_t i = 2; i < s.size() && s[i] != ';' && s[i] != ':'; ++i) {
        if (s[i] < '0' || s[i] > '9') return -1;
        value = std::min((value < 0 ? 0 : value) * 10 + (s[i] - '0'), 1000);
    }
    return value;
}

// One token of the stream.
Token next_token(Recipe& r) {
    const char esc = '\x1b';
    switch (r.take() % 9) {
        case 0: {  // typed ASCII without Esc
            std::string text;
            for (int n = 1 + r.take() % 8; n > 0; --n) {
                const char c = static_cast<char>(r.take() & 0x7F);
                text += c == esc ? 'e' : c;
            }
            return {Kind::Text, text};
        }
        case 1: {  // one whole UTF-8 character, with or without a CP437 byte
            const unsigned char b = r.take();
            return {Kind::Character, b < 0x10 ? std::string("\xe2\x82\xac")
                                              : std::string(pc::cp437_to_utf8(b | 0x80))};
        }
        case 2:
        case 3: {  // a CSI sequence: parameters, intermediates (not '$'), a final byte
            std::string s = "\x1b[";
            for (int n = r.take() % 12; n > 0; --n) s += static_cast<char>(r.in(0x30, 0x3F));
            for (int n = r.take() % 3; n > 0; --n) {
                const char c = static_cast<char>(r.in(0x20, 0x2F));
                s += c == '$' ? '!' : c;
            }
            const char final_byte = static_cast<char>(r.in(0x40, 0x7E));
            s += final_byte;
            if (s == "\x1b[[") s += static_cast<char>(r.in(0x20, 0x7E));  // Linux F1-F5
            if (s == "\x1b[M") {                                          // X10 mouse
                for (int i = 0; i < 3; ++i) s += static_cast<char>(r.take());
            }
            // CSI u, and xterm's modifyOtherKeys (a first parameter of 27, read as every
            // parameter is: leading zeros count for nothing, sub-parameters after ':' are not
            // looked at), stand for a character.
            const bool character = final_byte == 'u' || first_parameter(s) == 27;
            return {character ? Kind::CharacterSequence : Kind::Sequence, s};
        }
        case 4: {  // rxvt's ESC [ number $
            std::string s = "\x1b[";
            for (int n = 1 + r.take() % 3; n > 0; --n) s += static_cast<char>(r.in('0', '9'));
            return {Kind::Sequence, s + "$"};
        }
        case 5: {  // SS3: parameters, then a final byte (the keypad's stand for characters)
            std::string s = "\x1bO";
            for (int n = r.take() % 3; n > 0; --n) s += static_cast<char>(r.in('0', '9'));
            char final_byte;
            do {
                final_byte = static_cast<char>(r.in(0x20, 0x7E));
            } while ((final_byte >= '0' && final_byte <= '9') || final_byte == ';');
            return {Kind::CharacterSequence, s + final_byte};
        }
        case 6: {  // a string: any content but ESC and BEL, ended by BEL or ST
            static const char introducers[] = "P]X^_";
            std::string s = std::string(1, esc) + introducers[r.take() % 5];
            for (int n = r.take() % 40; n > 0; --n) {
                const char c = static_cast<char>(r.take());
                s += c == esc || c == '\x07' ? ' ' : c;
            }
            return {Kind::Sequence, s + (r.take() % 2 ? "\x07" : "\x1b\\")};
        }
        case 7: {  // Alt with a key: ESC and a byte that starts no sequence
            char c;
            do {
                c = static_cast<char>(r.take() & 0x7F);
            } while (c == esc || c == '[' || c == 'O' || c == 'P' || c == ']' || c == 'X' ||
                     c == '^' || c == '_');
            return {Kind::Sequence, std::string(1, esc) + c};
        }
        default: {  // Alt with a cursor or function key: ESC ESC and a CSI or SS3 key
            static const char* const keys[] = {"[A", "[1;5B", "[11~", "OP", "[[C", "[6$", "OH"};
            return {Kind::Sequence, std::string("\x1b\x1b") + keys[r.take() % 7]};
        }
    }
}

// At most one key: nothing, one extended key, or (where allowed) one normal key.
bool at_most_one_key(const Codes& codes, bool character_allowed) {
    if (codes.empty()) return true;
    if (codes.size() == 2 && codes[0] == 0) return true;
    return character_allowed && codes.size() == 1 && codes[0] != 0;
}

// Every check of one input, with `keys` beside the built-in table.
void check(const pc::TerminalKeys& keys, std::string_view bytes, std::string_view splits) {
    // The bytes as they are.
    const Codes whole = decode(keys, bytes, {});
    if (decode(keys, bytes, splits) != whole) std::abort();
    if (read_as_terminal(keys, bytes) != whole) std::abort();
    if (!well_formed(whole)) std::abort();
    // Typing without Esc or UTF-8 (a paste of plain text): one code per byte, none lost,
    // none doubled, in order.
    if (bytes.find('\x1b') == std::string_view::npos &&
        std::none_of(bytes.begin(), bytes.end(), [](char c) { return c & 0x80; })) {
        if (whole != typed(bytes)) std::abort();
    }

    // The bytes as a recipe: the stream gives each token's codes, whatever surrounds it.
    Recipe recipe{bytes};
    std::string stream;
    std::vector<std::size_t> ends;  // where each token ends in the stream
    Codes want;
    for (int tokens = 0; !recipe.done() && tokens < 64; ++tokens) {
        const Token token = next_token(recipe);
        const Codes alone = decode(keys, token.bytes, {});
        switch (token.kind) {
            case Kind::Text:
                if (alone != typed(token.bytes)) std::abort();
                break;
            case Kind::Character:
                if (alone.size() > 1 || (alone.size() == 1 && alone[0] < 0x80)) std::abort();
                break;
            case Kind::Sequence:
            case Kind::CharacterSequence:
                if (!at_most_one_key(alone, token.kind == Kind::CharacterSequence)) std::abort();
                break;
        }
        stream += token.bytes;
        ends.push_back(stream.size());
        want.insert(want.end(), alone.begin(), alone.end());
    }
    if (decode(keys, stream, {}) != want) std::abort();
    if (decode(keys, stream, splits) != want) std::abort();
    if (read_as_terminal(keys, stream, ends) != want) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t cut = data[0] % (size);
    const std::string_view all(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string_view splits = all.substr(0, cut < all.size() ? cut : all.size());
    const std::string_view bytes = all.substr(splits.size());
    check(pc::TerminalKeys(), bytes, splits);
    check(entry_keys(), bytes, splits);
    return 0;
}
