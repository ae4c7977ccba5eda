// An export's output in large writes.
#include "tools/stdata/output.h"

#include <sys/uio.h>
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
    // A line longer than the room after kWriteSize (none of the store's is), or a block that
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

void Output::hold(Output& block) {
    if (block.empty()) return;
    const bool write = writes_with(block);
    held_[held_count_++] = {used_, &block};
    held_bytes_ += block.used_;
    if (write) write_out();
}

bool Output::write_out() {
    // The buffer's bytes in pieces between the blocks it holds, each after its place.
    iovec pieces[2 * kMaxHeld + 1];
    int count = 0;
    std::size_t from = 0;
    for (std::size_t i = 0; i < held_count_; ++i) {
        const Held& h = held_[i];
        pieces[count++] = {buffer_.get() + from, h.after - from};
        pieces[count++] = {h.block->buffer_.get(), h.block->used_};
        from = h.after;
    }
    pieces[count++] = {buffer_.get() + from, used_ - from};
    write_pieces(pieces, count);
    // Emptied after the write: a block that is empty is free again for lines of its own.
    for (std::size_t i = 0; i < held_count_; ++i) held_[i].block->used_ = 0;
    held_count_ = 0;
    held_bytes_ = 0;
    used_ = 0;
    return !failed_;
}

void Output::write_pieces(iovec* pieces, int count) {
    if (failed_) return;  // the rest of an output that failed is dropped
    if (fd_ < 0) {
        for (int i = 0; i < count; ++i) {
            stream_->write(static_cast<const char*>(pieces[i].iov_base),
                           static_cast<std::streamsize>(pieces[i].iov_len));
        }
        if (!*stream_) {
            failed_ = true;
            errno_ = errno;
        }
        return;
    }
    for (;;) {
        while (count > 0 && pieces->iov_len == 0) {
            ++pieces;
            --count;
        }
        if (count == 0) return;
        const ssize_t n = ::writev(fd_, pieces, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed_ = true;
            errno_ = n < 0 ? errno : EIO;
            return;
        }
        // What was written is left out of the pieces; a piece written in part goes on after it.
        auto left = static_cast<std::size_t>(n);
        for (; count > 0 && left >= pieces->iov_len; ++pieces, --count) left -= pieces->iov_len;
        if (count == 0) return;
        pieces->iov_base = static_cast<char*>(pieces->iov_base) + left;
        pieces->iov_len -= left;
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
