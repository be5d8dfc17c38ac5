// Checked reads, writes, copies and checksums on plain file descriptors. Every call
// carries on over short transfers and EINTR and gives any failure with its
// reason, so that no lost byte can pass for a written one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

#include "fontfile/file_result.h"

// Writes all count bytes at the descriptor's position.
FileResult WriteFully(int fd, const void* bytes, size_t count);
// Writes all count bytes at offset.
FileResult WriteFullyAt(int fd, const void* bytes, size_t count, off_t offset);
// Reads up to count bytes from offset, their number in read; what lies past
// the end of the file is not read. Fails only on a read error.
FileResult ReadUpTo(int fd, void* bytes, size_t count, off_t offset, size_t& read);

// The piece a copy moves at a time, through one buffer allocated for it.
constexpr int32_t CopyBufferBytes = 65000;

// Copies count bytes from the start of source to the start of destination,
// leaving destination's position after them. With startWriteback, asks the
// disk to start on every MiB as soon as it is written, so that a sync after
// the copy has little left to wait for. Fails when a read or a write failed
// or the source ended early.
FileResult CopyStream(int source, int destination, int32_t count, bool startWriteback = false);

// The same copy, with the same checks, moved by the kernel with no pass
// through a buffer of ours: spliced through a pipe, else (a file system or a
// system that cannot splice) by copy_file_range. Where the kernel cannot copy
// between the two files (EXDEV, ENOSYS, EINVAL, EOPNOTSUPP) or moves nothing
// before the end, the rest goes by read and write as in CopyStream, which
// also tells a source that ended early.
FileResult CopyInKernel(int source, int destination, int32_t count);

// Puts the first count bytes of source in destination's place: copied over
// it from the start as CopyStream does with startWriteback, cut to that
// length and synced, so that a success means the bytes are on the disk.
FileResult WriteOver(int destination, int source, int64_t count);

// A checksum of the first count bytes of the file, read from offset 0 in
// pieces of CopyBufferBytes: equal sums say, short of a deliberate forgery,
// equal bytes. Fails when a read failed or the file holds fewer bytes.
FileResult ChecksumOf(int fd, int64_t count, uint64_t& sum);

// FNV-1a of the text: what follows from a name or a marker's text alone, kept
// the same from run to run and from build to build.
uint64_t TextChecksum(const std::string& text);
