// An export's output in large writes.
#include "tools/stdata/output.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>

namespace stdata {

namespace {

constexpr std::size_t kSlack = 16;  // past the room asked for, for writes a word at a time

}  // namespace

Output::Output(std::ostream& out)
    : stream_(out),
      buffer_(new char[kWriteSize + 4096 + kSlack]),
      size_(kWriteSize + 4096 + kSlack) {
    if (&out == &std::cout) {
        // What the stream may hold goes first, then every byte by the descriptor.
        std::cout.flush();
        fd_ = STDOUT_FILENO;
    }
}

char* Output::room(std::size_t bytes) {
    if (used_ >= kWriteSize) write_out();
    // A line longer than the room after 64 KiB (none of the store's is) grows the buffer.
    if (size_ - kSlack - used_ < bytes) {
        std::unique_ptr<char[]> larger(new char[used_ + bytes + kSlack]);
        std::copy_n(buffer_.get(), used_, larger.get());
        buffer_ = std::move(larger);
        size_ = used_ + bytes + kSlack;
    }
    return buffer_.get() + used_;
}

bool Output::write_out() {
    const char* p = buffer_.get();
    std::size_t left = used_;
    used_ = 0;
    if (failed_) return false;  // the rest of an output that failed is dropped
    if (fd_ < 0) {
        stream_.write(p, static_cast<std::streamsize>(left));
        if (!stream_) {
            failed_ = true;
            errno_ = errno;
        }
        return !failed_;
    }
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed_ = true;
            errno_ = n < 0 ? errno : EIO;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

bool Output::flush() {
    write_out();
    if (fd_ < 0 && !failed_) {
        stream_.flush();
        if (!stream_) {
            failed_ = true;
            errno_ = errno;
        }
    }
    return !failed_;
}

}  // namespace stdata
