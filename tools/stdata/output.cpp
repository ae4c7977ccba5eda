// An export's output in large writes.
#include "tools/stdata/output.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>

namespace stdata {

namespace {

constexpr std::size_t kSlack = 16;  // past the room asked for, for writes a word at a time
constexpr std::size_t kFirstSize = Output::kWriteSize + 4096 + kSlack;

}  // namespace

Output::Output(std::ostream& out)
    : stream_(&out), buffer_(new char[kFirstSize]), size_(kFirstSize) {
    if (&out == &std::cout) {
        // What the stream may hold goes first, then every byte by the descriptor.
        std::cout.flush();
        fd_ = STDOUT_FILENO;
    }
}

Output::Output() : stream_(nullptr), buffer_(new char[kFirstSize]), size_(kFirstSize) {}

char* Output::room(std::size_t bytes) {
    if (stream_ && used_ >= kWriteSize) write_out();
    // A line longer than the room after 128 KiB (none of the store's is), or a block that
    // collects more, grows the buffer: to twice its size at least, so that a block of many
    // lines is copied a few times only.
    if (size_ - kSlack - used_ < bytes) {
        const std::size_t size = std::max(used_ + bytes + kSlack, 2 * size_);
        std::unique_ptr<char[]> larger(new char[size]);
        std::copy_n(buffer_.get(), used_, larger.get());
        buffer_ = std::move(larger);
        size_ = size;
    }
    return buffer_.get() + used_;
}

void Output::put(Output& block) {
    write_out();
    write_bytes(block.buffer_.get(), block.used_);
    block.used_ = 0;
}

bool Output::write_out() {
    const std::size_t left = used_;
    used_ = 0;
    write_bytes(buffer_.get(), left);
    return !failed_;
}

void Output::write_bytes(const char* p, std::size_t left) {
    if (failed_ || left == 0) return;  // the rest of an output that failed is dropped
    if (fd_ < 0) {
        stream_->write(p, static_cast<std::streamsize>(left));
        if (!*stream_) {
            failed_ = true;
            errno_ = errno;
        }
        return;
    }
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed_ = true;
            errno_ = n < 0 ? errno : EIO;
            return;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

bool Output::flush() {
    write_out();
    if (fd_ < 0 && !failed_) {
        stream_->flush();
        if (!*stream_) {
            failed_ = true;
            errno_ = errno;
        }
    }
    return !failed_;
}

}  // namespace stdata
