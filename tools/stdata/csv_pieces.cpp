// Cutting a CSV into pieces of whole records.
#include "tools/stdata/csv_pieces.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

namespace stdata {

namespace {

// True when the `n` bytes at `p` hold an odd number of quotes: sixteen bytes at a time where the
// processor compares sixteen at once, each byte's lane flipped at each quote in it.
bool odd_quotes(const char* p, std::size_t n) {
    std::size_t i = 0;
    unsigned odd = 0;
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    __m128i flips = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        flips = _mm_xor_si128(flips, _mm_cmpeq_epi8(bytes, quote));
    }
    odd = static_cast<unsigned>(std::popcount(static_cast<unsigned>(_mm_movemask_epi8(flips))));
#endif
    for (; i < n; ++i) odd += p[i] == '"' ? 1 : 0;
    return odd % 2 != 0;
}

}  // namespace

std::size_t record_cut(std::string_view bytes) {
    const std::size_t last_line_end = bytes.rfind('\n');
    if (last_line_end == std::string_view::npos) return 0;
    // Most pieces have no quote before their last line end, or an even number.
    bool odd = odd_quotes(bytes.data(), last_line_end);
    if (!odd) return last_line_end + 1;
    // An odd number: the line end is inside quotes. Back to the line end before which they are
    // even, the parity changing at each quote passed.
    for (std::size_t i = last_line_end; i-- > 0;) {
        if (bytes[i] == '"') {
            odd = !odd;
        } else if (bytes[i] == '\n' && !odd) {
            return i + 1;
        }
    }
    return 0;
}

CsvPieces::CsvPieces(ByteSource& in, std::string_view ahead, bool ended, std::size_t piece_bytes)
    : in_(in), carry_(ahead), piece_bytes_(std::max<std::size_t>(piece_bytes, 1)), ended_(ended) {}

bool CsvPieces::read_more(std::vector<char>& piece) {
    if (ended_) return false;
    const std::size_t had = piece.size();
    piece.resize(std::max(had + piece_bytes_ / 4 + 1, piece_bytes_));
    ssize_t n;
    for (;;) {
        n = in_.read(piece.data() + had, piece.size() - had);
        if (n >= 0 || errno != EINTR) break;
    }
    if (n <= 0) {
        piece.resize(had);
        ended_ = true;
        if (n < 0) {
            failed_ = true;
            errno_ = errno;
        }
        return false;
    }
    piece.resize(had + static_cast<std::size_t>(n));
    return true;
}

bool CsvPieces::next(std::vector<char>& piece, bool& cut) {
    piece.assign(carry_.begin(), carry_.end());
    carry_.clear();
    while (piece.size() < piece_bytes_ && read_more(piece)) {
    }
    if (failed_) return false;
    if (piece.empty()) return false;
    cut = true;
    if (ended_) return true;  // the last piece: it ends where the input does
    const std::size_t at = record_cut(std::string_view(piece.data(), piece.size()));
    if (at == 0) {
        cut = false;
        return true;
    }
    carry_.assign(piece.data() + at, piece.size() - at);
    piece.resize(at);
    return true;
}

ssize_t CsvPieces::read(char* data, std::size_t size) {
    if (!carry_.empty()) {
        const std::size_t n = std::min(size, carry_.size());
        std::memcpy(data, carry_.data(), n);
        carry_.erase(0, n);
        return static_cast<ssize_t>(n);
    }
    if (failed_) {
        errno = errno_;
        return -1;
    }
    if (ended_) return 0;
    return in_.read(data, size);
}

ssize_t ThenSource::read(char* data, std::size_t size) {
    while (part_ < parts_.size() && parts_[part_].empty()) ++part_;
    if (part_ == parts_.size()) return rest_.read(data, size);
    std::string_view& part = parts_[part_];
    const std::size_t n = std::min(size, part.size());
    std::memcpy(data, part.data(), n);
    part.remove_prefix(n);
    return static_cast<ssize_t>(n);
}

}  // namespace stdata
