// The results of calls on the font's files, from the system's errno or in
// fontfile's own words.
#include "fontfile/file_result.h"

#include <cerrno>
#include <cstring>
#include <utility>

FileResult SystemFailure(int error) { return FileResult{error, std::strerror(error)}; }

FileResult SystemResult(bool succeeded) { return succeeded ? FileResult() : SystemFailure(errno); }

FileResult Failure(std::string reason, int error) { return FileResult{error, std::move(reason)}; }
