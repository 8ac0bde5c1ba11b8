// The preference store's loader on arbitrary bytes as prefs.json, through an in-memory file
// system. Beyond not crashing: a file that loads must save, and what it saves must load back to
// the same state (saving it again gives the same bytes).
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/core/log.h"
#include "platform/core/prefs.h"

namespace {

namespace fs = std::filesystem;

// Holds each file as one map entry from path to bytes, so a store can run its whole load and save
// without touching the disk. Calls report 0 for success or an errno value.
class MemoryFileSystem final : public engine::FileSystem {
  public:
    std::map<std::string, std::string> files;

    // Creates only: a path already present gives EEXIST and keeps its bytes. The descriptor is the
    // same for every file, so open_ is what tells Write where to append.
    int OpenForWrite(const fs::path& path, int& fd) override {
        if (files.count(path)) return EEXIST;
        files[path] = "";
        open_ = path;
        fd = 3;
        return 0;
    }
    // Takes all the bytes at once, so a caller sees no short write.
    int Write(int, const char* data, std::size_t size, std::size_t& written) override {
        files[open_].append(data, size);
        written = size;
        return 0;
    }
    int Fsync(int) override { return 0; }
    int Close(int) override { return 0; }
    int Rename(const fs::path& from, const fs::path& to) override {
        auto it = files.find(from);
        if (it == files.end()) return ENOENT;
        files[to] = it->second;
        files.erase(from);
        return 0;
    }
    int Link(const fs::path& existing, const fs::path& newName) override {
        auto it = files.find(existing);
        if (it == files.end()) return ENOENT;
        if (files.count(newName)) return EEXIST;
        files[newName] = it->second;
        return 0;
    }
    int Unlink(const fs::path& path) override { return files.erase(path) ? 0 : ENOENT; }
    int FsyncDir(const fs::path&) override { return 0; }
    // A file longer than maxBytes still hands over its first part: 10 bytes with a limit of 4 give
    // 4 bytes and EFBIG, while exactly 4 give 0.
    int ReadWholeFile(const fs::path& path, std::string& contents, std::size_t maxBytes) override {
        auto it = files.find(path);
        if (it == files.end()) return ENOENT;
        contents = it->second.substr(0, maxBytes);
        return it->second.size() > maxBytes ? EFBIG : 0;
    }
    int MakeDirs(const fs::path&) override { return 0; }
    int Exists(const fs::path& path, bool& exists) override {
        exists = files.count(path) != 0;
        return 0;
    }

  private:
    std::string open_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::LogCapture quiet;
    MemoryFileSystem memory;
    const fs::path dir = "/fuzz";
    memory.files["/fuzz/prefs.json"] = std::string(reinterpret_cast<const char*>(data), size);
    engine::PreferenceStoreConfig config;
    config.fileSystem = &memory;
    // A fixed clock keeps the run repeatable for the same input.
    config.wallClock = [] { return std::time_t{0}; };
    engine::PreferenceStore store(dir, config);
    // Refusing the input is a valid outcome; the checks below apply only to what loads.
    if (!store.Load()) return 0;
    store.SetInt("fuzz-mark", 1);
    if (!store.Save()) std::abort();
    const std::string saved = memory.files.at("/fuzz/prefs.json");

    // Starts with the saved file alone, so the second load cannot draw on anything else the first
    // store left in memory.
    MemoryFileSystem again;
    again.files["/fuzz/prefs.json"] = saved;
    config.fileSystem = &again;
    engine::PreferenceStore reread(dir, config);
    if (!reread.Load() || reread.GetInt("fuzz-mark") != 1) std::abort();
    // Away to 2 and back to 1: the store has been changed since loading, yet its state matches the
    // saved one, so the bytes must match too.
    reread.SetInt("fuzz-mark", 2);
    reread.SetInt("fuzz-mark", 1);
    if (!reread.Save() || again.files.at("/fuzz/prefs.json") != saved) std::abort();
    return 0;
}
