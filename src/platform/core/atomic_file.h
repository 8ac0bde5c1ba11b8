// Writing a whole small file so that a crash or a kill at any instant leaves either the complete
// old contents or the complete new ones: a temporary file beside it, flushed, renamed over the
// target, the directory flushed. The same order the preference store uses for prefs.json, for
// the other records the platform keeps in the data dir (the store's receipts).
#pragma once

#include <filesystem>
#include <string>

namespace engine {

class FileSystem;

// Creates the parent directory if needed. Returns false with `failure` saying which step failed
// on which file; the target is then as it was (the temporary file is removed).
bool WriteFileAtomically(FileSystem& fs, const std::filesystem::path& file, const std::string& contents,
                         std::string& failure);

}  // namespace engine
