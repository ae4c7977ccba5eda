// The output of an export in large pieces: lines are made straight in a buffer, which goes out
// in writes of 128 KiB and a little more (the line that reached it) by write(2) when the output
// is the program's standard output (no stream in between), or through the stream given (the
// tests' strings). A buffer made without a stream only collects lines: a block of them that a
// second thread formats, written out later through the output proper.
#pragma once

#include <cstddef>
#include <memory>
#include <ostream>

namespace stdata {

class Output {
  public:
    // Bytes the buffer holds before it is written: 128 KiB (in 8 KiB writes the same bytes take
    // two and a half times as long as in 64 KiB ones, and larger ones still a little less).
    static constexpr std::size_t kWriteSize = std::size_t{128} << 10;

    // `out`: standard output itself (std::cout) is written by its descriptor.
    explicit Output(std::ostream& out);
    // A buffer that collects lines and writes nothing (put() writes them out elsewhere).
    Output();
    // Room for `bytes` more at the end of what is buffered, written out first when it holds
    // kWriteSize; the bytes go in at the pointer, and end(p) says where they stop. There are
    // 16 bytes of room more after them, for word-at-a-time writes that go past their end.
    char* room(std::size_t bytes);
    void end(char* at) { used_ = static_cast<std::size_t>(at - buffer_.get()); }
    // Writes out what is buffered, then what `block` collected, which is emptied.
    void put(Output& block);
    // Writes out what is buffered; false when it or an earlier write failed (errno: error()).
    bool flush();
    int error() const { return errno_; }

  private:
    bool write_out();
    void write_bytes(const char* p, std::size_t left);

    std::ostream* stream_;            // none: the buffer only collects
    int fd_ = -1;                     // standard output's descriptor, when it is written directly
    std::unique_ptr<char[]> buffer_;  // not filled when made: a short export touches little
    std::size_t size_;
    std::size_t used_ = 0;
    bool failed_ = false;
    int errno_ = 0;
};

}  // namespace stdata
