// The key decoder: terminal input bytes in, DOS key codes out.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace pc {

class KeyDecoder {
  public:
    // Adds bytes read from the terminal.
    void feed(std::string_view bytes);
    // Takes the next DOS code (0..255) if one can be decoded from the bytes fed so far.
    // `more_may_come` false means no further byte arrived within the Esc wait, so a pending
    // prefix (a lone Esc, an unfinished sequence) is decoded as the keys it is made of.
    // Returns -1 when nothing can be decoded yet.
    int next(bool more_may_come);
    // True while bytes are waiting that have not become codes yet.
    bool pending() const { return !bytes_.empty(); }
    // Bytes that would complete the sequence now pending, at most (the reader asks the
    // terminal for no more than that, so keys typed ahead stay queued for the next program).
    std::size_t wanted() const;
    // Drops every byte and code waiting.
    void clear();

  private:
    // Decodes from the front of the bytes; false when more bytes are needed first.
    bool decode_front(bool more_may_come);
    // The same, after ESC has been seen at the front.
    bool decode_escape(bool more_may_come);
    // The same, after a byte of 0x80 or above has been seen at the front.
    bool decode_character(bool more_may_come);
    // Takes `length` bytes as the extended key `code` if the table knows `sequence`, else
    // gives the Esc back as a key of its own and leaves the rest to be decoded as typed.
    void finish_sequence(const std::string& sequence, std::size_t length);
    // Queues one code, or an extended key as 0 and its second code.
    void emit(int code) { codes_.push_back(code); }
    void emit_extended(int code);
    // Drops `n` bytes from the front.
    void consume(std::size_t n);

    std::deque<unsigned char> bytes_;
    std::deque<int> codes_;
};

}  // namespace pc
