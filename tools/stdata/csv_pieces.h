// A CSV cut into pieces of whole records, so that several threads can parse it at once. A piece
// ends at a line end after an even number of quotes: in a CSV whose quoting is right, that is
// the end of a record, as the quotes of a value spanning lines are open there. In a CSV whose
// quoting is wrong a cut can fall inside a record; the parse of that piece then finds an error
// (a value left open, a quote out of place), and the input is read on in one stream from the
// piece's start (parse.cpp), so a cut in the wrong place costs time but changes nothing read.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/stdata/csv.h"

namespace stdata {

class CsvPieces : public ByteSource {
  public:
    // Cuts what `in` gives after `ahead` (bytes already read from it; `ended`: and all there
    // was) into pieces of about `piece_bytes`.
    CsvPieces(ByteSource& in, std::string_view ahead, bool ended, std::size_t piece_bytes);

    // The next piece in `piece` (its bytes replaced); false at the end of the input, or when
    // reading it failed (failed()). `cut` is false for a piece in which no cut was found: it
    // holds what was read, up to a line end or not.
    bool next(std::vector<char>& piece, bool& cut);
    bool failed() const { return failed_; }
    // True when the input has ended and every byte read is in a piece given.
    bool ended() const { return ended_ && carry_.empty(); }
    int error_number() const { return errno_; }

    // As a source: what was read and not yet put in a piece, then the rest of the input.
    ssize_t read(char* data, std::size_t size) override;

  private:
    // Reads more input after what is in `piece`; false at the end (or a failure).
    bool read_more(std::vector<char>& piece);

    ByteSource& in_;
    std::string carry_;  // the bytes after the last cut
    std::size_t piece_bytes_;
    bool ended_ = false;
    bool failed_ = false;
    int errno_ = 0;
};

// Bytes in memory, pieces one after the other, then the rest of another source: the input of a
// reader that reads on in one stream from a piece whose parse found an error.
class ThenSource : public ByteSource {
  public:
    ThenSource(std::vector<std::string_view> parts, ByteSource& rest)
        : parts_(std::move(parts)), rest_(rest) {}
    ssize_t read(char* data, std::size_t size) override;

  private:
    std::vector<std::string_view> parts_;
    std::size_t part_ = 0;
    ByteSource& rest_;
};

// Where to cut `bytes` (that start at a record's start): just after its last line end with an
// even number of quotes before it; 0 when it has none.
std::size_t record_cut(std::string_view bytes);

}  // namespace stdata
