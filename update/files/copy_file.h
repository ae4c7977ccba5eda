// A short copy of a whole open file into another: a copy-on-write clone where the file system
// has it, else a copy inside the kernel, else reads and writes. A backup copies each store
// file under a lock that record rewrites wait for, so the copy must be quick.
#pragma once

namespace files {

// Makes the file of `to` (open for writing, empty) a copy of the whole file of `from`, from
// their starts. 0, or the errno of the failure.
int copy_whole_file(int from, int to);

}  // namespace files
