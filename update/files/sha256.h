// SHA-256 (FIPS 180-4) of bytes and of files: the backup's manifest names each copied file
// with its digest, and a restore checks the files against it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace files {

// A running SHA-256: add() the bytes in any pieces, then hex() gives the digest.
class Sha256 {
  public:
    // With `use_cpu` the processor's SHA instructions are used where it has them.
    explicit Sha256(bool use_cpu = true);
    // Adds bytes to the digest.
    void add(std::span<const char> bytes);
    // The digest of everything added, as 64 lower-case hex digits; the object is spent.
    std::string hex();

  private:
    void block(const unsigned char* p);
    void blocks(const unsigned char* p, std::size_t count);

    std::array<std::uint32_t, 8> state_;
    std::array<unsigned char, 64> pending_{};
    std::size_t pending_len_ = 0;
    std::uint64_t total_ = 0;
    bool use_cpu_ = false;
};

// The digest of the whole file of an open descriptor (read from its start with positioned
// reads), "" when a read fails (errno tells why).
std::string sha256_of_descriptor(int fd);

}  // namespace files
