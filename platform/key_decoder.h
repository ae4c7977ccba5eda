// The key decoder: terminal input bytes in, DOS key codes out. Every key a PC keyboard has
// gets the PC's code; every other escape sequence (and a key the PC does not have) is read to
// its end and dropped whole, so that no byte of a sequence ever reaches a program as typing.
// The keys of the terminal's own terminfo entry, where they are given, count before the
// built-in table.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <utility>

#include "platform/terminal_keys.h"

namespace pc {

// How long the reader may wait for the next byte of what is pending.
enum class KeyWait {
    None,      // nothing pending: wait for a key as long as it takes
    Esc,       // a lone Esc, Esc and one byte (an Alt key or the start of a sequence), part of
               // a UTF-8 character: the short Esc wait
    Sequence,  // a sequence under way that nobody types by hand: the longer wait
};

class KeyDecoder {
  public:
    // A decoder of the built-in table alone.
    KeyDecoder() = default;
    // A decoder that reads the sequences of `keys` (the terminal's own, from its terminfo
    // entry) as they say, and every other as the built-in table does.
    explicit KeyDecoder(TerminalKeys keys) : keys_(std::move(keys)) {}

    // Adds bytes read from the terminal; they are decoded at once.
    void feed(std::string_view bytes);
    // Takes the next DOS code (0..255) if one is ready. `more_may_come` false means no further
    // byte arrived within the wait (wait()), so what is pending is settled: a lone Esc is Esc,
    // Esc and a sequence's first byte are that key with Alt (or nothing), an unfinished
    // sequence is dropped. Returns -1 when no code is ready.
    int next(bool more_may_come);
    // True while bytes are pending that have not become codes (or been dropped) yet.
    bool pending() const { return state_ != State::Ground; }
    // How long to wait for the next byte before calling next(false).
    KeyWait wait() const;
    // Bytes the reader may ask the terminal for at most: no further than the sequence now
    // pending, so that keys typed ahead stay queued for the next program.
    std::size_t wanted() const;
    // Drops every byte and code waiting.
    void clear();

  private:
    // Where the decoder stands in the input.
    enum class State {
        Ground,         // between keys
        Escape,         // after ESC
        EscapeEscape,   // after ESC ESC (rxvt and PuTTY send Alt with a key as ESC, the key)
        Csi,            // after ESC [ (and its parameter and intermediate bytes so far)
        LinuxFunction,  // after ESC [ [ (the Linux console's F1-F5)
        Mouse,          // after ESC [ M: three bytes of a mouse report follow
        Ss3,            // after ESC O (and parameter bytes so far)
        String,         // in an OSC, DCS, SOS, PM or APC string
        StringEscape,   // ESC inside a string: ST (ESC \) ends it
        Character,      // part of a UTF-8 character
        AltCharacter,   // ESC, then part of a UTF-8 character
    };
    // Takes one byte in the current state; false when the byte ends the state without being
    // part of it and must be taken again in the new one.
    bool step(unsigned char b);
    bool step_ground(unsigned char b);
    bool step_escape(unsigned char b);
    bool step_csi(unsigned char b);
    bool step_ss3(unsigned char b);
    bool step_string(unsigned char b);
    bool step_character(unsigned char b);
    // The wait is over: settles what is pending.
    void settle();
    // A whole CSI (after ESC [, its bytes in seq_, then `final_byte`) or SS3 sequence.
    void finish_csi(unsigned char final_byte);
    void finish_ss3(unsigned char final_byte);
    // Queues the key that the whole sequence `bytes` stands for as it is (in the terminal's
    // keys, then in the built-in table's whole forms), with Alt when `alt`; false when it
    // stands for none as it is.
    bool emit_whole(std::string_view bytes, bool alt);
    // Queues a PC key (a value of the key table) with Shift, Ctrl and Alt bits.
    void emit_pc_key(int key, int modifiers);
    // Queues a character key with modifiers (CSI u, modifyOtherKeys).
    void emit_character_key(char32_t cp, int modifiers);
    // Queues one code, or an extended key as 0 and its second code.
    void emit(int code) { codes_.push_back(code); }
    void emit_extended(int code);
    // Back between keys; what was pending is gone.
    void reset();

    State state_ = State::Ground;
    bool alt_ = false;            // ESC ESC came first: the key comes with Alt
    unsigned char introducer_{};  // the byte after ESC that began a string (P ] X ^ _)
    bool started_ = false;        // a string has content; a sequence has gone past its start
    std::string seq_;             // bytes of a CSI or SS3 after its introducer, at most
                                  // kMaxSequence; or the bytes of a UTF-8 character
    bool overflow_ = false;       // the CSI had more bytes than seq_ keeps (never a key)
    int mouse_bytes_ = 0;         // bytes of a mouse report still to come
    std::deque<int> codes_;
    TerminalKeys keys_;
};

}  // namespace pc
