// Writing what glyftool makes, as the editors save: a new file beside the
// target, synced, renamed into place, keeping an existing target's owner,
// mode and ACL. Only --in-place writes over the input, and keeps NAME.bak.
// An output named - is standard output, and a device (/dev/null, a FIFO, a
// terminal) is written as it is: neither has a folder to put a new file in,
// nor anything a backup would keep.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "glyftool/formats/font_formats.h"

// True for -, the name of standard output (and of standard input, as an input).
bool IsStandardStream(const std::string& name);

// True when both names lead to one file; - is standard input.
bool SameFile(const std::string& a, const std::string& b);

// Writes bytes to path; keepBackup keeps the old file as its backup. False
// after saying why; the target is then as it was. Once bytes have gone to
// standard output, standard output is pointed at standard error, so that
// what the command says after them (its account) never joins the result.
bool WriteOutputFile(const std::string& path, const std::vector<uint8_t>& bytes, bool keepBackup);
// The same for an output made in pieces: make hands each piece to the take
// it is given, in order, and returns false when take stopped it.
bool WriteOutputPieces(const std::string& path, const std::function<bool(const TakePiece& take)>& make,
                       bool keepBackup);

// True when a file can be made in the output's folder (or the output is
// standard output or a device, where none is made); false after saying why
// not. A command that writes several files asks this of each first, so that
// one it cannot write does not leave the others half the work.
bool MayCreateBeside(const std::string& output);

// Refuses, with the reason said, an output that is one of the inputs unless
// inPlace allows it. True when writing may go ahead. Only a regular file can
// be written over: standard output is compared as the file it leads to.
bool MayWriteOver(const std::string& output, const std::vector<std::string>& inputs, bool inPlace);

// False, after saying why, for a binary format (all but BDF and .hex) to
// standard output when it is a terminal, which would show it as noise and
// may take its bytes as commands.
bool MayWriteTo(const std::string& output, FontFormat format);
