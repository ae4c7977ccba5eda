// The key decoder: a table of the escape sequences that xterm, the Linux console and rxvt send
// for the PC's extended keys, plus Backspace, Enter and UTF-8 characters that exist in CP437.
#include "platform/key_decoder.h"

#include <algorithm>
#include <array>

#include "platform/cp437.h"
#include "platform/keys.h"
#include "platform/utf8.h"

namespace pc {

namespace {

constexpr unsigned char kEscByte = 0x1B;
// A CSI sequence longer than this is nobody's key: it is given back as typed.
constexpr std::size_t kMaxParameters = 16;

struct KeyRow {
    std::string_view bytes;
    int code;  // second code of the extended key
};

// Every sequence that stands for an extended key. Modifier forms (ESC [ 1 ; 5 A,
// ESC [ 5 ; 2 ~) and rxvt's ESC [ 2 ^ / ESC [ 2 $ are reduced to the plain form first.
constexpr std::array kKeyTable = {
    // xterm, normal and application cursor keys.
    KeyRow{"\x1b[A", key::kUp},
    KeyRow{"\x1b[B", key::kDown},
    KeyRow{"\x1b[C", key::kRight},
    KeyRow{"\x1b[D", key::kLeft},
    KeyRow{"\x1b[H", key::kHome},
    KeyRow{"\x1b[F", key::kEnd},
    KeyRow{"\x1bOA", key::kUp},
    KeyRow{"\x1bOB", key::kDown},
    KeyRow{"\x1bOC", key::kRight},
    KeyRow{"\x1bOD", key::kLeft},
    KeyRow{"\x1bOH", key::kHome},
    KeyRow{"\x1bOF", key::kEnd},
    // The editing keypad (VT220 style; ESC [ 1 ~ and ESC [ 4 ~ are the Linux console's Home
    // and End, ESC [ 7 ~ and ESC [ 8 ~ rxvt's).
    KeyRow{"\x1b[1~", key::kHome},
    KeyRow{"\x1b[2~", key::kIns},
    KeyRow{"\x1b[3~", key::kDel},
    KeyRow{"\x1b[4~", key::kEnd},
    KeyRow{"\x1b[5~", key::kPgUp},
    KeyRow{"\x1b[6~", key::kPgDn},
    KeyRow{"\x1b[7~", key::kHome},
    KeyRow{"\x1b[8~", key::kEnd},
    // Function keys: xterm and rxvt (ESC [ n ~), xterm's F1-F4 (ESC O P .. S, and the
    // modified ESC [ 1 ; m P .. S), the Linux console's F1-F5 (ESC [ [ A .. E).
    KeyRow{"\x1b[11~", key::kF1},
    KeyRow{"\x1b[12~", key::kF1 + 1},
    KeyRow{"\x1b[13~", key::kF1 + 2},
    KeyRow{"\x1b[14~", key::kF1 + 3},
    KeyRow{"\x1b[15~", key::kF1 + 4},
    KeyRow{"\x1b[17~", key::kF1 + 5},
    KeyRow{"\x1b[18~", key::kF1 + 6},
    KeyRow{"\x1b[19~", key::kF1 + 7},
    KeyRow{"\x1b[20~", key::kF1 + 8},
    KeyRow{"\x1b[21~", key::kF10},
    KeyRow{"\x1bOP", key::kF1},
    KeyRow{"\x1bOQ", key::kF1 + 1},
    KeyRow{"\x1bOR", key::kF1 + 2},
    KeyRow{"\x1bOS", key::kF1 + 3},
    KeyRow{"\x1b[P", key::kF1},
    KeyRow{"\x1b[Q", key::kF1 + 1},
    KeyRow{"\x1b[R", key::kF1 + 2},
    KeyRow{"\x1b[S", key::kF1 + 3},
    KeyRow{"\x1b[[A", key::kF1},
    KeyRow{"\x1b[[B", key::kF1 + 1},
    KeyRow{"\x1b[[C", key::kF1 + 2},
    KeyRow{"\x1b[[D", key::kF1 + 3},
    KeyRow{"\x1b[[E", key::kF1 + 4},
    // Shift-Tab.
    KeyRow{"\x1b[Z", key::kShiftTab},
    // rxvt: Shift-arrows (ESC [ a .. d) and Ctrl-arrows (ESC O a .. d) as the plain arrows.
    KeyRow{"\x1b[a", key::kUp},
    KeyRow{"\x1b[b", key::kDown},
    KeyRow{"\x1b[c", key::kRight},
    KeyRow{"\x1b[d", key::kLeft},
    KeyRow{"\x1bOa", key::kUp},
    KeyRow{"\x1bOb", key::kDown},
    KeyRow{"\x1bOc", key::kRight},
    KeyRow{"\x1bOd", key::kLeft},
};

// The second code of the extended key of a sequence, or -1.
int lookup(std::string_view sequence) {
    for (const KeyRow& row : kKeyTable) {
        if (row.bytes == sequence) return row.code;
    }
    return -1;
}

// The plain form of a CSI key sequence (after ESC [): the modifier parameter dropped
// (ESC [ 1 ; 5 A -> ESC [ A, ESC [ 3 ; 2 ~ -> ESC [ 3 ~) and rxvt's modified finals
// (^ Ctrl, $ Shift, @ both) read as ~.
std::string plain_csi(std::string_view parameters, char final_byte) {
    std::string_view first = parameters.substr(0, parameters.find(';'));
    const bool modified = first.size() != parameters.size();
    if (final_byte == '^' || final_byte == '$' || final_byte == '@') final_byte = '~';
    std::string out = "\x1b[";
    if (final_byte == '~' || !modified || first != "1") out += first;
    out += final_byte;
    return out;
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes) {
    for (char c : bytes) bytes_.push_back(static_cast<unsigned char>(c));
}

int KeyDecoder::next(bool more_may_come) {
    while (codes_.empty()) {
        if (bytes_.empty() || !decode_front(more_may_come)) return -1;
    }
    const int code = codes_.front();
    codes_.pop_front();
    return code;
}

std::size_t KeyDecoder::wanted() const {
    if (bytes_.empty()) return 1;
    const std::size_t length = utf8_sequence_length(bytes_.front());
    return length > bytes_.size() ? length - bytes_.size() : 1;
}

void KeyDecoder::clear() {
    bytes_.clear();
    codes_.clear();
}

void KeyDecoder::emit_extended(int code) {
    codes_.push_back(0);
    codes_.push_back(code);
}

void KeyDecoder::consume(std::size_t n) {
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(n));
}

bool KeyDecoder::decode_front(bool more_may_come) {
    const unsigned char b = bytes_.front();
    if (b == kEscByte) return decode_escape(more_may_come);
    if (b >= 0x80) return decode_character(more_may_come);
    consume(1);
    if (b == 0x7F || b == 0x08)
        emit(key::kBackspace);
    else if (b == '\r' || b == '\n')
        emit(key::kEnter);
    else if (b == 0x00)
        emit_extended(0x03);  // Ctrl-@ gives 0, 3 on the PC; a lone 0 would await a second code
    else
        emit(b);
    return true;
}

bool KeyDecoder::decode_escape(bool more_may_come) {
    // Precondition: ESC is at the front. Without a second byte it is a lone Esc once the
    // wait is over.
    const std::size_t n = bytes_.size();
    if (n == 1) {
        if (more_may_come) return false;
        consume(1);
        emit(key::kEsc);
        return true;
    }
    const unsigned char second = bytes_[1];
    if (second != '[' && second != 'O') {
        // Esc then an ordinary byte (Alt+key on most terminals): the Esc, then the byte.
        consume(1);
        emit(key::kEsc);
        return true;
    }
    // The sequence so far, for the lookup.
    const auto so_far = [&](std::size_t length) {
        return std::string(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(length));
    };
    const auto unfinished = [&] {
        if (more_may_come) return false;
        finish_sequence({}, 0);
        return true;
    };
    if (second == 'O') {
        // SS3: one final byte.
        if (n < 3) return unfinished();
        finish_sequence(so_far(3), 3);
        return true;
    }
    // CSI: parameter and intermediate bytes (0x20-0x3F), then a final byte (0x40-0x7E);
    // the Linux console's function keys are ESC [ [ and one letter.
    if (n < 3) return unfinished();
    if (bytes_[2] == '[') {
        if (n < 4) return unfinished();
        finish_sequence(so_far(4), 4);
        return true;
    }
    // rxvt ends its Shift forms with '$', an intermediate byte in ECMA-48: in key input it is
    // taken as the final byte.
    const auto in_parameters = [&](unsigned char b) { return b >= 0x20 && b <= 0x3F && b != '$'; };
    std::size_t i = 2;
    while (i < n && in_parameters(bytes_[i]) && i - 2 <= kMaxParameters) ++i;
    if (i - 2 > kMaxParameters) {
        finish_sequence({}, 0);
        return true;
    }
    if (i == n) return unfinished();
    const unsigned char final_byte = bytes_[i];
    if ((final_byte < 0x40 || final_byte > 0x7E) && final_byte != '$') {
        finish_sequence({}, 0);
        return true;
    }
    const std::string parameters = so_far(i).substr(2);
    finish_sequence(plain_csi(parameters, static_cast<char>(final_byte)), i + 1);
    return true;
}

void KeyDecoder::finish_sequence(const std::string& sequence, std::size_t length) {
    const int code = length > 0 ? lookup(sequence) : -1;
    if (code >= 0) {
        consume(length);
        emit_extended(code);
        return;
    }
    // Not a key of ours: the Esc is given back as the Esc key and what followed it is decoded
    // as ordinary typing, so nothing the user typed is lost.
    consume(1);
    emit(key::kEsc);
}

bool KeyDecoder::decode_character(bool more_may_come) {
    // Precondition: a byte of 0x80 or above is at the front. At most four bytes decide.
    char front[4];
    const std::size_t n = std::min(bytes_.size(), sizeof front);
    std::copy_n(bytes_.begin(), n, front);
    const Utf8Char c = decode_utf8(std::string_view(front, n));
    if (c.status == Utf8Status::Incomplete && more_may_come) return false;
    // Invalid bytes, and a character still cut short when the wait is over, are no key:
    // dropped, and what follows them is decoded as it is.
    consume(c.length);
    // Characters without a CP437 glyph are ignored.
    if (c.status == Utf8Status::Character) {
        if (const auto byte = unicode_to_cp437(c.code_point)) emit(*byte);
    }
    return true;
}

}  // namespace pc
