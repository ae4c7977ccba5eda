// Code page 437 glyphs out, UTF-8 in, and the visible forms of data in messages.
#include "tools/stdata/text.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/cp437.h"
#include "platform/utf8.h"
#include "tools/stdata/words.h"

namespace stdata {

namespace {

// The UTF-8 bytes of each byte's glyph, made once from the screens' table.
struct Glyph {
    char bytes[3];
    std::uint8_t length;
};
const std::array<Glyph, 256>& glyphs() {
    static const std::array<Glyph, 256> table = [] {
        std::array<Glyph, 256> t{};
        for (std::size_t b = 0; b < 256; ++b) {
            const std::string_view g = pc::cp437_to_utf8(static_cast<std::uint8_t>(b));
            t[b].length = static_cast<std::uint8_t>(g.size());
            for (std::size_t i = 0; i < g.size(); ++i) t[b].bytes[i] = g[i];
        }
        // 0x00 gets a glyph of its own instead of the blank that the screens show.
        t[0] = {{'\xE2', '\x90', '\x80'}, 3};
        return t;
    }();
    return table;
}

// The code points below U+0800 (ASCII, the accented letters, Greek), whose bytes are looked up
// in a table of their own.
constexpr std::size_t kDirect = 0x800;
// The byte whose glyph each of those code points is (-1: none), made once from the screens'
// table.
const std::array<std::int16_t, kDirect>& direct_bytes() {
    static const std::array<std::int16_t, kDirect> direct = [] {
        std::array<std::int16_t, kDirect> t{};
        t.fill(-1);
        for (std::size_t b = 1; b < 256; ++b) {
            const char32_t g = pc::cp437_to_unicode(static_cast<std::uint8_t>(b));
            if (g < kDirect) t[g] = static_cast<std::int16_t>(b);
        }
        return t;
    }();
    return direct;
}
// The byte whose glyph a code point is (U+2400 for 0x00), or none.
std::optional<std::uint8_t> byte_of_glyph(char32_t cp) {
    if (cp < kDirect) {
        const std::int16_t b = direct_bytes()[cp];
        if (b < 0) return std::nullopt;
        return static_cast<std::uint8_t>(b);
    }
    if (cp == kNulGlyph) return 0;
    return pc::glyph_to_cp437(cp);
}

// "1B", "20AC": a number in upper-case hexadecimal, at least `digits` digits.
std::string hex(std::uint32_t value, int digits) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (int shift = 28; shift >= 0; shift -= 4) {
        const std::uint32_t d = (value >> shift) & 0xF;
        if (!out.empty() || d != 0 || shift < digits * 4) out += kHex[d];
    }
    return out;
}

std::string code_point_name(char32_t cp) {
    return "U+" + hex(static_cast<std::uint32_t>(cp), 4);
}

std::string byte_name(unsigned char b) {
    return "0x" + hex(b, 2);
}

}  // namespace

char* put_glyphs(char* out, std::string_view bytes, Room room) {
    const std::array<Glyph, 256>& table = glyphs();
    const auto glyph = [&](unsigned char b) {
        const Glyph& g = table[b];
        out[0] = g.bytes[0];
        out[1] = g.bytes[1];
        out[2] = g.bytes[2];
        out += g.length;
    };
    // Printable ASCII is its own glyph: copied sixteen bytes at a time while as many are left,
    // then eight, the run of them that starts the piece kept, and the byte after it given its
    // glyph. `out` has room for three bytes a byte, so the bytes written fit while as many are
    // left to read (or in the padded room, eight while any are).
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (end - p >= 16) {
        const unsigned odd = not_plain_16(p);
        std::memcpy(out, p, 16);
        if (odd == 0) {
            out += 16;
            p += 16;
            continue;
        }
        const auto n = static_cast<std::size_t>(std::countr_zero(odd));
        out += n;
        p += n;
        glyph(static_cast<unsigned char>(*p++));
    }
    while (p < end) {
        const auto left = static_cast<std::size_t>(end - p);
        if (left < 8 && room == Room::Exact) break;
        const std::size_t n = printable_prefix(word_at(p));
        std::memcpy(out, p, 8);
        if (n >= left) return out + left;
        out += n;
        p += n;
        if (n < 8) glyph(static_cast<unsigned char>(*p++));
    }
    for (; p < end; ++p) {
        const auto b = static_cast<unsigned char>(*p);
        if (b - 0x20u < 0x5Fu) {  // printable ASCII is its own glyph
            *out++ = static_cast<char>(b);
        } else {
            glyph(b);
        }
    }
    return out;
}

void append_glyphs(std::string& out, std::string_view bytes) {
    const std::size_t at = out.size();
    out.resize(at + kMaxGlyphBytes * bytes.size());
    out.resize(static_cast<std::size_t>(put_glyphs(out.data() + at, bytes) - out.data()));
}

std::string shown(std::string_view bytes) {
    std::string out = "\"";
    append_glyphs(out, bytes);
    out += '"';
    return out;
}

bool printable(char32_t cp) {
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return false;
    if (cp >= 0x200B && cp <= 0x200F) return false;  // zero-width, direction marks
    if (cp >= 0x2028 && cp <= 0x202E) return false;  // separators, bidirectional embedding
    if (cp >= 0x2060 && cp <= 0x206F) return false;  // invisible operators, isolates
    if (cp == 0xFEFF || (cp >= 0xFFF9 && cp <= 0xFFFB)) return false;
    if (cp >= 0xE0000 && cp <= 0xE007F) return false;  // tags
    return true;
}

std::string shown_text(std::string_view text, Encoding encoding) {
    if (encoding == Encoding::Bytes) return shown(text);
    std::string out = "\"";
    while (!text.empty()) {
        const pc::Utf8Char c = pc::decode_utf8(text);
        if (c.status == pc::Utf8Status::Character && printable(c.code_point)) {
            out.append(text.substr(0, c.length));
        } else if (c.status == pc::Utf8Status::Character) {
            out += "<" + code_point_name(c.code_point) + ">";
        } else {
            for (std::size_t i = 0; i < c.length; ++i) {
                out += "<" + byte_name(static_cast<unsigned char>(text[i])) + ">";
            }
        }
        text.remove_prefix(c.length);
    }
    out += '"';
    return out;
}

std::optional<TextProblem> put_value_bytes(char* out, std::string_view text, std::size_t& written,
                                           Room room) {
    const std::array<std::int16_t, kDirect>& direct = direct_bytes();
    char* to = out;
    std::size_t character = 0;
    std::size_t at = 0;
    const auto stop = [&](TextProblem problem) {
        written = static_cast<std::size_t>(to - out);
        return problem;
    };
    while (at < text.size()) {
        // Printable ASCII is its own byte: taken eight at a time while it lasts (in the padded
        // room to the end). Each character gives one byte, so `to` never passes `out` + `at`:
        // the eight bytes fit.
        const std::size_t left = text.size() - at;
        if (left >= 8 || room == Room::Padded) {
            const std::size_t n = printable_prefix(word_at(text.data() + at));
            std::memcpy(to, text.data() + at, 8);  // the bytes past n are written over below
            if (n >= left) {
                to += left;
                break;
            }
            to += n;
            at += n;
            character += n;
            if (n == 8) continue;
        }
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        if (lead - 0x20u < 0x5Fu) {
            *to++ = static_cast<char>(lead);
            ++at;
            ++character;
            continue;
        }
        // A character of two bytes below U+0800 (the accented letters), from the table at once.
        if (lead - 0xC2u < 0x1Eu && text.size() - at >= 2) {
            const auto next = static_cast<unsigned char>(text[at + 1]);
            if ((next & 0xC0) == 0x80) {
                const char32_t cp = (char32_t{lead} & 0x1F) << 6 | (next & 0x3F);
                if (direct[cp] < 0) {
                    return stop(TextProblem{TextProblem::Kind::NoByte, character, cp, 0});
                }
                *to++ = static_cast<char>(direct[cp]);
                at += 2;
                ++character;
                continue;
            }
        }
        const pc::Utf8Char c = pc::decode_utf8(text.substr(at));
        if (c.status != pc::Utf8Status::Character) {
            // The byte that starts the broken piece names it (0xC9 of a Latin-1 "É").
            return stop(TextProblem{TextProblem::Kind::InvalidUtf8, character, 0, lead});
        }
        const std::optional<std::uint8_t> byte = byte_of_glyph(c.code_point);
        if (!byte) return stop(TextProblem{TextProblem::Kind::NoByte, character, c.code_point, 0});
        *to++ = static_cast<char>(*byte);
        at += c.length;
        ++character;
    }
    written = static_cast<std::size_t>(to - out);
    return std::nullopt;
}

std::optional<TextProblem> append_value_bytes(std::string& out, std::string_view text,
                                              Encoding encoding) {
    if (encoding == Encoding::Bytes) {
        out.append(text);
        return std::nullopt;
    }
    const std::size_t start = out.size();
    out.resize(start + text.size());
    std::size_t written = 0;
    const std::optional<TextProblem> problem = put_value_bytes(out.data() + start, text, written);
    out.resize(start + written);
    return problem;
}

std::string problem_text(const TextProblem& p) {
    const std::string at = "character " + std::to_string(p.character + 1);
    if (p.kind == TextProblem::Kind::InvalidUtf8) {
        return at + " is not UTF-8 (byte " + byte_name(p.byte) +
               "); save the CSV as UTF-8, or import it with --bytes";
    }
    std::string what = code_point_name(p.code_point);
    if (printable(p.code_point)) {
        std::string utf8;
        const char32_t cp = p.code_point;
        // The character itself beside its number (it is printable, so harmless on a terminal).
        if (cp < 0x800) {
            utf8 += static_cast<char>(0xC0 | (cp >> 6));
        } else if (cp < 0x10000) {
            utf8 += static_cast<char>(0xE0 | (cp >> 12));
            utf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (cp >> 18));
            utf8 += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        }
        utf8 += static_cast<char>(0x80 | (cp & 0x3F));
        what = "\"" + utf8 + "\" (" + what + ")";
    }
    std::string text = at + ", " + what + ", has no byte in code page 437";
    if (p.code_point < 0x20 || p.code_point == 0x7F) {
        // A control character: the screens show its byte as a glyph, which is what to write.
        const auto byte = static_cast<std::uint8_t>(p.code_point);
        std::string glyph;
        append_glyphs(glyph, std::string_view(reinterpret_cast<const char*>(&byte), 1));
        text += "; the byte " + byte_name(byte) + " is written as " + glyph;
    }
    return text;
}

}  // namespace stdata
