// SHA-256: the x86 SHA instructions where the processor has them, plain C++ otherwise; files
// read in 1 MiB pieces.
#include "update/files/sha256.h"

#include <unistd.h>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

#include <cerrno>
#include <cstring>
#include <memory>

namespace files {

namespace {

// Bytes given in any pieces gather into 64-byte blocks, and each full block is mixed into eight
// 32-bit state words, by the SHA instructions or by plain C++. Both paths take and leave state_ in
// the same word order, so either gives the same digest. add() passes whole blocks on and holds the
// rest in pending_; hex() sends the padding through add() as well, which alters the state, so it
// comes once and last. sha256_of_descriptor() drives the two over a file.
constexpr std::uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::array<std::uint32_t, 8> kInitial = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                   0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// Rotates right by n bits.
constexpr std::uint32_t rotr(std::uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

#if defined(__x86_64__)
// True when the processor has the SHA extensions and the SSE levels their code needs.
bool cpu_has_sha() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    // The second query overwrites c, so the SSE bits are taken from it first.
    const bool sse = (c & bit_SSSE3) && (c & bit_SSE4_1);
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    return sse && (b & bit_SHA);
}

// Blocks of 64 bytes into the state with the SHA instructions: the state kept as the two
// halves the instructions work on (ABEF and CDGH), four rounds per group of the schedule.
__attribute__((target("sha,sse4.1,ssse3"))) void blocks_with_sha(std::uint32_t* state,
                                                                 const unsigned char* p,
                                                                 std::size_t count) {
    // Reverses the bytes in each 32-bit lane, as SHA-256 words are big-endian and x86 loads
    // little-endian: bytes 00 00 01 02 load as 0x02010000 and become 0x00000102.
    const __m128i byte_order = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0]));
    __m128i state1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4]));
    tmp = _mm_shuffle_epi32(tmp, 0xB1);                // CDAB
    state1 = _mm_shuffle_epi32(state1, 0x1B);          // EFGH
    __m128i state0 = _mm_alignr_epi8(tmp, state1, 8);  // ABEF
    state1 = _mm_blend_epi16(state1, tmp, 0xF0);       // CDGH
    for (; count > 0; --count, p += 64) {
        const __m128i abef = state0, cdgh = state1;
        // The last sixteen schedule words, as a ring of four vectors: group 5 uses w[1], with w[0]
        // as previous and w[2] as next.
        __m128i w[4];
        for (int group = 0; group < 16; ++group) {
            __m128i& now = w[group % 4];
            if (group < 4) {
                now = _mm_shuffle_epi8(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * group)), byte_order);
            }
            __m128i message = _mm_add_epi32(
                now, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kRound[4 * group])));
            // Does two rounds with the low two words of message. The old ABEF is the new CDGH, so
            // only the other half is computed, into state1; the second call swaps the roles, and
            // after four rounds both names are right again.
            state1 = _mm_sha256rnds2_epu32(state1, state0, message);
            __m128i& previous = w[(group + 3) % 4];
            // Finishes the four words of the next group: next already holds its msg1 part, the
            // alignr supplies the words seven back, and msg2 adds the rest. Group 14 prepares
            // group 15, the last.
            if (group >= 3 && group <= 14) {
                __m128i& next = w[(group + 1) % 4];
                next = _mm_add_epi32(next, _mm_alignr_epi8(now, previous, 4));
                next = _mm_sha256msg2_epu32(next, now);
            }
            message = _mm_shuffle_epi32(message, 0x0E);
            state0 = _mm_sha256rnds2_epu32(state0, state1, message);
            // Starts the words used three groups later, in the vector they will replace. It must
            // follow the alignr above, which needs previous unaltered; group 12 starts the last
            // ones, for group 15.
            if (group >= 1 && group <= 12) previous = _mm_sha256msg1_epu32(previous, now);
        }
        state0 = _mm_add_epi32(state0, abef);
        state1 = _mm_add_epi32(state1, cdgh);
    }
    tmp = _mm_shuffle_epi32(state0, 0x1B);        // FEBA
    state1 = _mm_shuffle_epi32(state1, 0xB1);     // DCHG
    state0 = _mm_blend_epi16(tmp, state1, 0xF0);  // DCBA
    state1 = _mm_alignr_epi8(state1, tmp, 8);     // HGFE
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), state0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), state1);
}
#endif

}  // namespace

Sha256::Sha256(bool use_cpu) : state_(kInitial) {
#if defined(__x86_64__)
    // Static, so the processor is queried once, not for each digest. The caller can decline the
    // instructions but cannot force them on a processor without them.
    static const bool has_sha = cpu_has_sha();
    use_cpu_ = use_cpu && has_sha;
#else
    (void)use_cpu;
#endif
}

// Whole blocks into the state, with the SHA instructions when they are used.
void Sha256::blocks(const unsigned char* p, std::size_t count) {
#if defined(__x86_64__)
    if (use_cpu_) {
        blocks_with_sha(state_.data(), p, count);
        return;
    }
#endif
    for (; count > 0; --count, p += 64) block(p);
}

// One 64-byte block into the state.
void Sha256::block(const unsigned char* p) {
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i) {
        // Big-endian whatever the machine's order: bytes 61 62 63 80 give 0x61626380.
        w[i] = (std::uint32_t{p[4 * i]} << 24) | (std::uint32_t{p[4 * i + 1]} << 16) |
               (std::uint32_t{p[4 * i + 2]} << 8) | std::uint32_t{p[4 * i + 3]};
    }
    for (int i = 16; i < 64; ++i) {
        const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    std::uint32_t e = state_[4], f = state_[5], g = state_[6], h = state_[7];
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t s1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
        const std::uint32_t choose = (e & f) ^ (~e & g);
        const std::uint32_t t1 = h + s1 + choose + kRound[i] + w[i];
        const std::uint32_t s0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
        const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        const std::uint32_t t2 = s0 + majority;
        // The shift runs from h down so that each word takes its neighbour's old value; e needs d
        // before d is overwritten, and a comes last.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
    state_[4] += e;
    state_[5] += f;
    state_[6] += g;
    state_[7] += h;
}

void Sha256::add(std::span<const char> bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size();
    total_ += n;
    // Tops up a block begun earlier. With 40 bytes held and 100 given, 24 complete it, the next 64
    // go straight from the input and 12 are held.
    if (pending_len_ > 0) {
        const std::size_t take = std::min(n, pending_.size() - pending_len_);
        std::memcpy(pending_.data() + pending_len_, p, take);
        pending_len_ += take;
        p += take;
        n -= take;
        // Without this return the code below would set pending_len_ to 0 and lose the bytes held.
        if (pending_len_ < pending_.size()) return;
        blocks(pending_.data(), 1);
        pending_len_ = 0;
    }
    blocks(p, n / 64);
    p += n / 64 * 64;
    n %= 64;
    std::memcpy(pending_.data(), p, n);
    pending_len_ = n;
}

std::string Sha256::hex() {
    // Read before the padding, because add() counts padding bytes into total_ too.
    const std::uint64_t bits = total_ * 8;
    const char one = static_cast<char>(0x80);
    add(std::span(&one, 1));
    // Zeros up to byte 56 leave room for the 8-byte length. A message of 3 bytes takes 52 zeros;
    // one of 60 bytes has no room left, so the zeros run on through a second block.
    const char zero = 0;
    while (pending_len_ != 56) add(std::span(&zero, 1));
    char length[8];
    // Highest byte first: 3 bytes are 24 bits, so the last byte is 0x18 and the others 0.
    for (int i = 0; i < 8; ++i) length[i] = static_cast<char>(bits >> (56 - 8 * i));
    // These 8 bytes complete the block, so add() processes it at once and state_ is final.
    add(length);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (const std::uint32_t word : state_) {
        // Highest digit first, always eight per word, so leading zeros stay.
        for (int shift = 28; shift >= 0; shift -= 4) out += kHex[(word >> shift) & 0xF];
    }
    return out;
}

std::string sha256_of_descriptor(int fd) {
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    const std::unique_ptr<char[]> buffer(new char[kPiece]);
    Sha256 digest;
    // The offset is kept here, so the descriptor's own file position neither matters nor moves. A
    // short read only advances it by less; the end is a read of 0 bytes.
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buffer.get(), kPiece, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return "";
        if (n == 0) break;
        digest.add(std::span<const char>(buffer.get(), static_cast<std::size_t>(n)));
        at += n;
    }
    return digest.hex();
}

}  // namespace files
