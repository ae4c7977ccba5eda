// The output of an export in large pieces: lines are made straight in a buffer, which goes out
// in writes of kWriteSize and a little more (the line that reached it) by writev(2) when the
// output is the program's standard output (no stream in between), or through the stream given
// (the tests' strings). A buffer made without a stream only collects lines: a block of them that
// a second thread formats, held by the output proper and written out with its own lines, in
// their order and in the same writes, without being copied.
#pragma once

#include <cstddef>
#include <memory>
#include <ostream>

struct iovec;

namespace stdata {

class Output {
  public:
    // Bytes the buffer (and the blocks it holds) reach before they are written: 128 KiB (in
    // 8 KiB writes the same bytes take two and a half times as long as in 64 KiB ones; into a
    // file, 128 KiB ones take a tenth less than 64 KiB ones, for 64 KiB more memory).
    static constexpr std::size_t kWriteSize = std::size_t{128} << 10;
    // Blocks held at most: the next block held writes them out.
    static constexpr std::size_t kMaxHeld = 8;

    // `out`: standard output itself (std::cout) is written by its descriptor.
    explicit Output(std::ostream& out);
    // A buffer that collects lines and writes nothing (an output holds it to write them out).
    Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    // Room for `bytes` more at the end of what is buffered, written out first when it holds
    // kWriteSize; the bytes go in at the pointer, and end(p) says where they stop. There are
    // 16 bytes of room more after them, for word-at-a-time writes that go past their end.
    char* room(std::size_t bytes);
    void end(char* at) { used_ = static_cast<std::size_t>(at - buffer_.get()); }
    // True when nothing is buffered (a block held is empty again once it was written out).
    bool empty() const { return used_ == 0; }
    // Has what `block` collected go out after what is buffered now, with it, in the next write,
    // which is made now when the buffer and the blocks held reach kWriteSize or kMaxHeld blocks
    // are held. `block` must not change until it is empty again; an empty block is not held.
    void hold(Output& block);
    // True when holding `block` now writes out.
    bool writes_with(const Output& block) const {
        return !block.empty() &&
               (held_count_ + 1 == kMaxHeld || used_ + held_bytes_ + block.used_ >= kWriteSize);
    }
    // Writes out what is buffered and held; false when it or an earlier write failed (errno:
    // error()).
    bool flush();
    int error() const { return errno_; }

  private:
    // A block held: its lines go out after the first `after` bytes of the buffer.
    struct Held {
        std::size_t after;
        Output* block;
    };

    bool write_out();
    // Writes the `count` pieces in order (by as few writev(2) calls as the descriptor takes);
    // the pieces are changed.
    void write_pieces(iovec* pieces, int count);

    std::ostream* stream_;            // none: the buffer only collects
    int fd_ = -1;                     // standard output's descriptor, when it is written directly
    std::unique_ptr<char[]> buffer_;  // not filled when made: a short export touches little
    std::size_t size_;
    std::size_t used_ = 0;
    Held held_[kMaxHeld];
    std::size_t held_count_ = 0;
    std::size_t held_bytes_ = 0;
    bool failed_ = false;
    int errno_ = 0;
};

}  // namespace stdata
