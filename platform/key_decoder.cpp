// The key decoder's state machine: the bytes read one by one into keys, CSI, SS3, string and
// mouse sequences read to their end, the waits that tell a lone Esc from a sequence; the keys
// themselves are looked up in key_table.cpp.
#include "platform/key_decoder.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/cp437.h"
#include "platform/key_table.h"
#include "platform/keys.h"
#include "platform/utf8.h"

namespace pc {

namespace {

using namespace key_table;

constexpr unsigned char kEscByte = 0x1B;
constexpr unsigned char kBel = 0x07;
// Bytes of a CSI or SS3 sequence kept for the lookup; a longer one is nobody's key (it is
// still read to its end and dropped).
constexpr std::size_t kMaxSequence = 32;

// True for the bytes that begin a string sequence after ESC: DCS, OSC, SOS, PM, APC.
bool starts_string(unsigned char b) {
    return b == 'P' || b == ']' || b == 'X' || b == '^' || b == '_';
}

// The numeric parameters of a sequence: fields split by ';', of each only the part before a
// ':' (sub-parameters); an empty field is -1. Nothing when a field holds anything but digits.
std::optional<std::vector<int>> parameters(std::string_view text) {
    std::vector<int> out;
    if (text.empty()) return out;
    for (;;) {
        const std::size_t end = std::min(text.find(';'), text.size());
        const std::string_view field = text.substr(0, std::min(text.find(':'), end));
        int value = -1;
        for (char c : field) {
            if (c < '0' || c > '9') return std::nullopt;
            value = (value < 0 ? 0 : value) * 10 + (c - '0');
            if (value > 0x10FFFF) return std::nullopt;
        }
        out.push_back(value);
        if (end == text.size()) return out;
        text.remove_prefix(end + 1);
    }
}

// The modifier bits of xterm's modifier parameter (1 + bits; absent or 1: none). Meta counts
// as Alt; bits above (kitty's Hyper, Caps Lock, Num Lock) are not looked at.
int modifier_bits(int parameter) {
    if (parameter < 2) return 0;
    const int bits = parameter - 1;
    return (bits & (kShift | kAlt | kCtrl)) | (bits & kMeta ? kAlt : 0);
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes) {
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        while (!step(b)) {
        }
    }
}

int KeyDecoder::next(bool more_may_come) {
    if (codes_.empty() && !more_may_come && state_ != State::Ground) settle();
    if (codes_.empty()) return -1;
    const int code = codes_.front();
    codes_.pop_front();
    return code;
}

KeyWait KeyDecoder::wait() const {
    switch (state_) {
        case State::Ground:
            return KeyWait::None;
        case State::Escape:
        case State::EscapeEscape:
        case State::Character:
        case State::AltCharacter:
            return KeyWait::Esc;
        case State::Csi:
        case State::Ss3:
        case State::String:
            // Right after its first byte a sequence may still be Alt with that byte.
            return started_ ? KeyWait::Sequence : KeyWait::Esc;
        default:
            return KeyWait::Sequence;
    }
}

std::size_t KeyDecoder::wanted() const {
    if (state_ == State::Mouse) return static_cast<std::size_t>(mouse_bytes_);
    if (state_ == State::Character || state_ == State::AltCharacter) {
        const std::size_t length = utf8_sequence_length(static_cast<unsigned char>(seq_[0]));
        return length > seq_.size() ? length - seq_.size() : 1;
    }
    return 1;
}

void KeyDecoder::clear() {
    reset();
    codes_.clear();
}

void KeyDecoder::reset() {
    state_ = State::Ground;
    alt_ = started_ = overflow_ = false;
    seq_.clear();
    mouse_bytes_ = 0;
}

void KeyDecoder::emit_extended(int code) {
    codes_.push_back(0);
    codes_.push_back(code);
}

bool KeyDecoder::step(unsigned char b) {
    switch (state_) {
        case State::Ground:
            return step_ground(b);
        case State::Escape:
        case State::EscapeEscape:
            return step_escape(b);
        case State::Csi:
        case State::LinuxFunction:
        case State::Mouse:
            return step_csi(b);
        case State::Ss3:
            return step_ss3(b);
        case State::String:
        case State::StringEscape:
            return step_string(b);
        case State::Character:
        case State::AltCharacter:
            return step_character(b);
    }
    return true;
}

bool KeyDecoder::step_ground(unsigned char b) {
    // Precondition: between keys.
    if (b == kEscByte) {
        state_ = State::Escape;
    } else if (b >= 0x80) {
        // A lead byte that starts no character is dropped here; the rest waits for its bytes.
        if (utf8_sequence_length(b) == 0) return true;
        seq_.assign(1, static_cast<char>(b));
        state_ = State::Character;
    } else if (b == 0x7F || b == 0x08) {
        emit(key::kBackspace);
    } else if (b == '\r' || b == '\n') {
        emit(key::kEnter);
    } else if (b == 0x00) {
        emit_extended(0x03);  // Ctrl-@ gives 0, 3 on the PC; a lone 0 would await a second code
    } else {
        emit(b);
    }
    return true;
}

bool KeyDecoder::step_escape(unsigned char b) {
    if (state_ == State::EscapeEscape) {
        // Precondition: ESC ESC has been read. Before a CSI or SS3 the first ESC is Alt
        // (rxvt's and PuTTY's Alt-Up is ESC ESC [ A); before anything else it was a lone Esc.
        if (b == '[' || b == 'O') {
            state_ = b == '[' ? State::Csi : State::Ss3;
            alt_ = true;
            return true;
        }
        emit(key::kEsc);
        state_ = State::Escape;
        return false;
    }
    // Precondition: ESC has been read, and this byte came with it (within the Esc wait).
    if (b == kEscByte) {
        state_ = State::EscapeEscape;
    } else if (b == '[') {
        state_ = State::Csi;
    } else if (b == 'O') {
        state_ = State::Ss3;
    } else if (starts_string(b)) {
        state_ = State::String;
        introducer_ = b;
    } else if (b >= 0x80) {
        // Alt with a character that is no letter or digit: the PC has no code, the whole
        // character is dropped with the ESC.
        if (utf8_sequence_length(b) == 0) {
            reset();
            return true;
        }
        seq_.assign(1, static_cast<char>(b));
        state_ = State::AltCharacter;
    } else {
        // Alt with a key: its PC code, or nothing (Alt with a control key, a blank, a sign);
        // unless the terminal's entry names ESC and this byte for a key (the Linux console's
        // Shift-Tab is ESC Tab).
        reset();
        if (emit_whole(std::string{static_cast<char>(kEscByte), static_cast<char>(b)}, false))
            return true;
        if (const int code = alt_code(b)) emit_extended(code);
    }
    return true;
}

bool KeyDecoder::step_csi(unsigned char b) {
    if (state_ == State::Mouse) {
        // Precondition: ESC [ M has been read; its three bytes (button, column, row) are any.
        if (--mouse_bytes_ == 0) reset();
        return true;
    }
    if (state_ == State::LinuxFunction) {
        // Precondition: ESC [ [ has been read; one more byte ends it.
        if (b < 0x20 || b > 0x7E) {
            reset();
            return false;
        }
        const bool alt = alt_;
        const std::string whole = std::string("\x1b[[") + static_cast<char>(b);
        reset();
        if (emit_whole(whole, alt)) return true;
        int modifiers = alt ? kAlt : 0;
        const int key = lookup(whole, modifiers);
        if (key >= 0) emit_pc_key(key, modifiers);
        return true;
    }
    // Precondition: ESC [ has been read, and the bytes after it are in seq_. Parameter and
    // intermediate bytes are 0x20-0x3F, the final byte 0x40-0x7E. Any other byte breaks the
    // sequence off: what was read is dropped, the byte is taken as input of its own.
    const bool first = seq_.empty() && !overflow_;
    started_ = true;
    if (b >= 0x20 && b <= 0x3F) {
        // rxvt ends its Shift forms with '$' (ESC [ 2 $), an intermediate byte in ECMA-48:
        // after a plain number it is taken as the final byte.
        if (b == '$' && !first && !overflow_ &&
            std::all_of(seq_.begin(), seq_.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            finish_csi(b);
            return true;
        }
        if (seq_.size() < kMaxSequence)
            seq_ += static_cast<char>(b);
        else
            overflow_ = true;
        return true;
    }
    if (b >= 0x40 && b <= 0x7E) {
        if (first && b == '[') {
            state_ = State::LinuxFunction;
        } else if (first && b == 'M') {
            state_ = State::Mouse;  // X10 mouse report: ESC [ M and three bytes
            mouse_bytes_ = 3;
        } else {
            finish_csi(b);
        }
        return true;
    }
    reset();
    return false;
}

bool KeyDecoder::step_ss3(unsigned char b) {
    // Precondition: ESC O has been read, and parameter bytes after it are in seq_ (older xterm
    // sends ESC O 2 P for Shift-F1). One byte of 0x20-0x7E other than those ends it.
    started_ = true;
    if ((b >= '0' && b <= '9') || b == ';') {
        if (seq_.size() < kMaxSequence)
            seq_ += static_cast<char>(b);
        else
            overflow_ = true;
        return true;
    }
    if (b >= 0x20 && b <= 0x7E) {
        finish_ss3(b);
        return true;
    }
    reset();
    return false;
}

bool KeyDecoder::step_string(unsigned char b) {
    if (state_ == State::StringEscape) {
        // Precondition: ESC inside a string. ESC \ (ST) ends it; any other byte after the ESC
        // drops the string and starts a new sequence with that ESC.
        if (b == '\\') {
            reset();
            return true;
        }
        reset();
        state_ = State::Escape;
        return false;
    }
    // Precondition: ESC and P ] X ^ or _ have been read. Everything up to ST or BEL is the
    // string's; nothing of it is kept, so a string of any length costs no memory.
    if (b == kBel) {
        reset();
    } else if (b == kEscByte) {
        state_ = State::StringEscape;
    } else {
        started_ = true;
    }
    return true;
}

bool KeyDecoder::step_character(unsigned char b) {
    // Precondition: seq_ holds the first bytes of a UTF-8 character, its lead byte valid.
    seq_ += static_cast<char>(b);
    const Utf8Char c = decode_utf8(seq_);
    if (c.status == Utf8Status::Incomplete) return true;
    const bool typed = state_ == State::Character;
    reset();
    if (c.status == Utf8Status::Invalid) return false;  // the byte that broke it is input
    // A typed character without a CP437 glyph is ignored; with Alt the PC has no code for it.
    if (typed) {
        if (const auto byte = unicode_to_cp437(c.code_point)) emit(*byte);
    }
    return true;
}

void KeyDecoder::settle() {
    // Precondition: no further byte came within the wait.
    switch (state_) {
        case State::Escape:
            emit(key::kEsc);  // a lone Esc
            break;
        case State::EscapeEscape:
            emit(key::kEsc);
            emit(key::kEsc);
            break;
        case State::Ss3:
            if (!started_) emit_extended(alt_code('O'));  // Alt-O, not a sequence
            break;
        case State::String:
            if (!started_ && alt_code(introducer_))  // Alt-P, Alt-X
                emit_extended(alt_code(introducer_));
            break;
        default:
            break;  // Alt-[ and the like have no PC code; an unfinished sequence is dropped
    }
    reset();
}

void KeyDecoder::finish_csi(unsigned char final_byte) {
    // Precondition: the whole CSI sequence has been read: ESC [, seq_, `final_byte`.
    const std::string text = seq_;
    const bool overflow = overflow_;
    const int alt = alt_ ? kAlt : 0;
    reset();
    if (!overflow && emit_whole("\x1b[" + text + static_cast<char>(final_byte), alt != 0)) return;
    // Private parameters (< = > ?: mouse reports, answers to queries) and intermediate bytes:
    // no key.
    if (overflow || text.find_first_not_of("0123456789;:") != std::string::npos) return;
    const auto params = parameters(text);
    if (!params) return;
    const auto param = [&](std::size_t i) { return i < params->size() ? (*params)[i] : -1; };

    if (final_byte == '~' || final_byte == '^' || final_byte == '$' || final_byte == '@') {
        if (param(0) < 0) return;
        if (final_byte == '~' && param(0) == 27 && params->size() >= 3) {
            // xterm's modifyOtherKeys: ESC [ 27 ; modifiers ; character ~.
            emit_character_key(static_cast<char32_t>(param(2)), modifier_bits(param(1)) | alt);
            return;
        }
        int modifiers = modifier_bits(param(1)) | alt;
        if (final_byte == '^') modifiers |= kCtrl;
        if (final_byte == '$') modifiers |= kShift;
        if (final_byte == '@') modifiers |= kCtrl | kShift;
        const int key = lookup("\x1b[" + std::to_string(param(0)) + "~", modifiers);
        if (key >= 0) emit_pc_key(key, modifiers);
        return;
    }
    if (final_byte == 'u') {
        // CSI u (the kitty keyboard protocol, xterm's formatOtherKeys): character ; modifiers.
        if (param(0) >= 0) {
            emit_character_key(static_cast<char32_t>(param(0)), modifier_bits(param(1)) | alt);
        }
        return;
    }
    // A letter final: no parameters, or a first parameter of 1 (or none) and the modifiers.
    if (params->size() > 2 || (param(0) != -1 && param(0) != 1)) return;
    int modifiers = modifier_bits(param(1)) | alt;
    const int key = lookup(std::string("\x1b[") + static_cast<char>(final_byte), modifiers);
    if (key >= 0) emit_pc_key(key, modifiers);
}

void KeyDecoder::finish_ss3(unsigned char final_byte) {
    // Precondition: the whole SS3 sequence has been read: ESC O, seq_, `final_byte`.
    const std::string text = seq_;
    const bool overflow = overflow_;
    const int alt = alt_ ? kAlt : 0;
    reset();
    if (!overflow && emit_whole("\x1bO" + text + static_cast<char>(final_byte), alt != 0)) return;
    const auto params = parameters(text);
    if (overflow || !params) return;
    int modifiers = (params->empty() ? 0 : modifier_bits(params->back())) | alt;
    const int key = lookup(std::string("\x1bO") + static_cast<char>(final_byte), modifiers);
    if (key >= 0) {
        emit_pc_key(key, modifiers);
        return;
    }
    if (const int code = keypad_code(final_byte); code >= 0) emit(code);
}

bool KeyDecoder::emit_whole(std::string_view bytes, bool alt) {
    const int alt_bit = alt ? kAlt : 0;
    if (const KeyMeaning* meaning = keys_.find(bytes)) {
        if (meaning->key >= 0)
            emit_pc_key(meaning->key, meaning->modifiers | alt_bit);
        else if (meaning->character >= 0)
            emit(meaning->character);
        return true;  // a key the PC has no code for (Num Lock) is dropped whole
    }
    int modifiers = alt_bit;
    const int key = lookup_whole(bytes, modifiers);
    if (key < 0) return false;
    emit_pc_key(key, modifiers);
    return true;
}

void KeyDecoder::emit_pc_key(int key, int modifiers) {
    emit_extended(pc_code(key, modifiers));
}

void KeyDecoder::emit_character_key(char32_t cp, int modifiers) {
    // Alt with a letter, a digit, minus or equals has a PC code; Alt with anything else none.
    if (modifiers & kAlt) {
        if (const int code = alt_code(cp)) emit_extended(code);
        return;
    }
    // Enter, Tab, Esc and Backspace as themselves (Shift-Tab as the PC's), whatever else.
    if (cp == '\r') return emit(key::kEnter);
    if (cp == '\t') return modifiers & kShift ? emit_extended(key::kShiftTab) : emit(key::kTab);
    if (cp == kEscByte) return emit(key::kEsc);
    if (cp == 0x7F || cp == 0x08) return emit(key::kBackspace);
    if (modifiers & kCtrl) {
        // The control characters the PC gives for Ctrl with a letter and with @ [ \ ] ^ _.
        if (cp >= 'a' && cp <= 'z') return emit(static_cast<int>(cp - 'a' + 1));
        if (cp >= 'A' && cp <= 'Z') return emit(static_cast<int>(cp - 'A' + 1));
        if (cp == '@' || cp == ' ') return emit_extended(0x03);
        if (cp >= '[' && cp <= '_') return emit(static_cast<int>(cp - '@'));
        return;  // Ctrl with a digit or sign: the PC gives nothing
    }
    if ((modifiers & kShift) && cp >= 'a' && cp <= 'z') cp -= 'a' - 'A';
    if (const auto byte = unicode_to_cp437(cp)) emit(*byte);
}

}  // namespace pc
