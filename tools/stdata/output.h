// The output of an export in large pieces: lines are made straight in a buffer of 256 KiB,
// which goes out whole by write(2) when the output is the program's standard output (no stream
// in between), or through the stream given (the tests' strings).
#pragma once

#include <cstddef>
#include <ostream>
#include <vector>

namespace stdata {

class Output {
  public:
    // Bytes the buffer holds before it is written.
    static constexpr std::size_t kSize = std::size_t{256} << 10;

    // `out`: standard output itself (std::cout) is written by its descriptor.
    explicit Output(std::ostream& out);
    // Room for `bytes` more at the end of what is buffered, written out first when it is not
    // there; the bytes go in at the pointer, and end(p) says where they stop. There are 16
    // bytes of room more after them, for word-at-a-time writes that go past their end.
    char* room(std::size_t bytes);
    void end(char* at) { used_ = static_cast<std::size_t>(at - buffer_.data()); }
    // Writes out what is buffered; false when it or an earlier write failed (errno: error()).
    bool flush();
    int error() const { return errno_; }

  private:
    bool write_out();

    std::ostream& stream_;
    int fd_ = -1;  // standard output's descriptor, when it is written directly
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    bool failed_ = false;
    int errno_ = 0;
};

}  // namespace stdata
