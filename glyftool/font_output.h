// Writing what glyftool makes, as the editors save: a new file beside the
// target, synced, renamed into place, keeping an existing target's owner,
// mode and ACL. Only --in-place writes over the input, and keeps NAME.bak.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// True when both names lead to one file.
bool SameFile(const std::string& a, const std::string& b);

// Writes bytes to path; keepBackup keeps the old file as its backup. False
// after saying why; the target is then as it was.
bool WriteOutputFile(const std::string& path, const std::vector<uint8_t>& bytes, bool keepBackup);

// True when a file can be made in the output's folder; false after saying
// why not. A command that writes several files asks this of each first, so
// that one it cannot write does not leave the others half the work.
bool MayCreateBeside(const std::string& output);

// Refuses, with the reason said, an output that is one of the inputs unless
// inPlace allows it. True when writing may go ahead.
bool MayWriteOver(const std::string& output, const std::vector<std::string>& inputs, bool inPlace);
