// Saved progress: typed key/value entries kept in memory and written to DATA_DIR/prefs.json.
//
// A save never edits prefs.json in place. The new state goes to a temporary file that is flushed
// to disk before it is renamed over prefs.json, and the file it replaces is kept as prefs.json.bak,
// so a crash or a kill at any instant leaves prefs.json holding a complete old or new state.
// A file that fails validation is moved aside as prefs.json.corrupt-<UTC time>, never deleted and
// never written over. A file that exists but cannot be read (permissions, an I/O error) is not
// damaged: both files stay as they are and nothing is saved for the rest of the run.
//
// Parsing is bounded: a file larger than kMaxFileBytes or nested deeper than kMaxDepth fails
// validation before any tree is built, and error messages quote at most a short excerpt.
//
// Main thread only: the store, the current-store pointer and PlayerPrefs are not synchronised.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

// The file operations the preference store performs, one virtual per POSIX call, so tests can fail
// or cut off any single step. Every call returns 0 on success or the errno value of the failure.
class FileSystem {
  public:
    virtual ~FileSystem() = default;

    // Creates a new regular file (mode 0644) for writing. Exclusive and not following links: fails
    // with EEXIST when the name exists in any form, a symlink included.
    virtual int OpenForWrite(const std::filesystem::path& path, int& fd) = 0;
    // One write(2): `written` may come back smaller than `size`; callers loop.
    virtual int Write(int fd, const char* data, std::size_t size, std::size_t& written) = 0;
    virtual int Fsync(int fd) = 0;
    virtual int Close(int fd) = 0;
    // Replaces `to` atomically if it exists.
    virtual int Rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    // Hard link; fails with EEXIST if `newName` exists.
    virtual int Link(const std::filesystem::path& existing, const std::filesystem::path& newName) = 0;
    virtual int Unlink(const std::filesystem::path& path) = 0;
    // Makes renames and new names inside `dir` durable.
    virtual int FsyncDir(const std::filesystem::path& dir) = 0;
    // Reads at most maxBytes; a longer file fails with EFBIG (contents then hold a prefix).
    static constexpr std::size_t kDefaultMaxReadBytes = std::size_t{4} << 20;
    virtual int ReadWholeFile(const std::filesystem::path& path, std::string& contents,
                              std::size_t maxBytes = kDefaultMaxReadBytes) = 0;
    // mkdir -p; succeeds if the directory already exists.
    virtual int MakeDirs(const std::filesystem::path& dir) = 0;
    // Does not follow a final symlink. A missing path is success with exists = false.
    virtual int Exists(const std::filesystem::path& path, bool& exists) = 0;
};

class PosixFileSystem final : public FileSystem {
  public:
    // Stateless; one shared instance serves every store that is not given its own.
    static PosixFileSystem& Instance();

    int OpenForWrite(const std::filesystem::path& path, int& fd) override;
    int Write(int fd, const char* data, std::size_t size, std::size_t& written) override;
    int Fsync(int fd) override;
    int Close(int fd) override;
    int Rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
    int Link(const std::filesystem::path& existing, const std::filesystem::path& newName) override;
    int Unlink(const std::filesystem::path& path) override;
    int FsyncDir(const std::filesystem::path& dir) override;
    int ReadWholeFile(const std::filesystem::path& path, std::string& contents,
                      std::size_t maxBytes = kDefaultMaxReadBytes) override;
    int MakeDirs(const std::filesystem::path& dir) override;
    int Exists(const std::filesystem::path& path, bool& exists) override;
};

struct PreferenceStoreConfig {
    // Not owned; must outlive the store. Null means PosixFileSystem::Instance().
    FileSystem* fileSystem = nullptr;
    // UTC seconds used to name prefs.json.corrupt-<time>. Null means std::time.
    std::function<std::time_t()> wallClock;
};

class PreferenceStore {
  public:
    static constexpr const char* kFileName = "prefs.json";
    static constexpr const char* kFormat = "citybus-prefs";
    static constexpr int kVersion = 1;
    // OnFrameEnd writes at most this often, so a crash loses about this much progress.
    static constexpr double kWriteBehindSeconds = 1.0;
    // Bounds of a file the store reads or writes. A real state is a few kilobytes; these leave a
    // wide margin while keeping a hostile file from stalling a save or overflowing the stack.
    static constexpr std::size_t kMaxFileBytes = std::size_t{4} << 20;
    static constexpr int kMaxDepth = 16;

    // In memory only: Save has nowhere to write, succeeds and clears dirty().
    PreferenceStore();
    // Backed by dataDir/prefs.json. Nothing is read until Load; dataDir is created by the first Save.
    explicit PreferenceStore(std::filesystem::path dataDir, PreferenceStoreConfig config = {});
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // Replaces the entries with prefs.json, or with prefs.json.bak when prefs.json is missing or
    // fails validation. A file that fails validation is moved aside and logged as an error. A file
    // that exists but cannot be read is logged as an error and left alone, and so is its partner:
    // the store then holds the backup (if it could be read) or nothing, and refuses to save for
    // the rest of its life, so neither file is replaced by a state built without it.
    // Returns false when any of that happened; true when the saved state loaded, or when there is
    // none yet.
    bool Load();

    // True after Load met a file it could not read (see Load); Save then fails.
    bool readOnly() const { return readOnly_; }

    // A caller that stores encoded values in entries and found this one undecodable: the entry is
    // dropped (reads give their defaults from now on), one error names `logicalName` and `problem`,
    // and the file the entry was loaded from is kept as prefs.json.corrupt-<time> (a hard link or
    // a copy; the file itself stays in place). Until that copy exists nothing is saved, and the
    // next save leaves prefs.json.bak as it is, so the damaged file never becomes the backup.
    void DiscardDamagedEntry(std::string_view key, std::string_view logicalName, std::string_view problem);

    // Writes every entry to disk. On failure the error is logged, the files on disk are as they were
    // (except a failed final directory flush, which leaves the new file in place unconfirmed), the
    // store stays dirty and false is returned; a later Save starts over.
    bool Save();

    // Frame loop hook, called after every frame with a monotonic clock in seconds. Saves when
    // something changed and the last save attempt, explicit or not, is at least
    // kWriteBehindSeconds old; a failing disk is therefore retried once a second, not every frame.
    void OnFrameEnd(double realtimeSeconds);

    // A typed read of a missing entry or of an entry of another type returns `def`.
    std::int32_t GetInt(std::string_view key, std::int32_t def = 0) const;
    float GetFloat(std::string_view key, float def = 0.f) const;
    std::string GetString(std::string_view key, std::string_view def = "") const;
    // Null when the key is missing or does not hold a string.
    std::optional<std::string> FindString(std::string_view key) const;

    // Setting replaces an entry of any type. Strings are UTF-8; invalid sequences are written to
    // disk as U+FFFD. Non-finite floats are kept as "inf", "-inf" or "nan" (NaN payloads are lost).
    void SetInt(std::string_view key, std::int32_t value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);

    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // True when the entries differ from what was last loaded or saved. Setting an entry to the value
    // it already holds changes nothing.
    bool dirty() const { return dirty_; }
    const std::filesystem::path& dataDir() const { return dataDir_; }

    // The store PlayerPrefs forwards to. Not owned; a store clears it when destroyed.
    static void SetCurrent(PreferenceStore* store);
    static PreferenceStore* Current();

  private:
    using Value = std::variant<std::int32_t, float, std::string>;
    using Entries = std::map<std::string, Value, std::less<>>;

    enum class FileState { Missing, Loaded, Bad, Unreadable };
    FileState LoadFile(const std::filesystem::path& file, Entries& out, std::string& problem);
    void SetAside(const std::filesystem::path& file, const std::string& problem);
    bool SetAsidePending();
    bool KeepDamagedCopy();
    std::filesystem::path AsideName(const std::filesystem::path& file);
    bool WriteSaveFile(const std::filesystem::path& file, const std::string& contents, std::string& failure);
    bool RefreshBackup(std::string& failure);
    // Makes `to` a second name of `from`, or a flushed copy of it where the file system has no
    // hard links; on failure nothing is left under `to` that this made, and `failure` says why.
    bool LinkOrCopy(const std::filesystem::path& from, const std::filesystem::path& to, std::string& failure);
    void Put(std::string_view key, Value value);
    std::string Serialize() const;

    std::filesystem::path dataDir_;  // empty: in memory only
    FileSystem* fs_;
    std::function<std::time_t()> wallClock_;
    Entries entries_;
    bool dirty_ = false;
    // Files that failed validation but could not be renamed aside. Saving would replace them, so
    // Save refuses until they have been moved.
    std::vector<std::filesystem::path> pendingAside_;
    // The file the entries came from (prefs.json or its backup); empty when none was loaded.
    std::filesystem::path loadedFrom_;
    // DiscardDamagedEntry's copy of loadedFrom_: still to make, or made this run.
    bool damagedCopyPending_ = false;
    bool damagedCopyKept_ = false;
    // The next save must not turn the current prefs.json into the backup.
    bool keepBackup_ = false;
    bool readOnly_ = false;
    bool readOnlyLogged_ = false;
    // Write-behind bookkeeping, in the frame clock.
    bool attempted_ = false;
    bool savedSinceFrameEnd_ = false;
    double lastAttempt_ = 0.0;
};

// The static facade game code uses; forwards to PreferenceStore::Current(), or to an in-memory
// store when no store is current (tests, tools).
class PlayerPrefs {
  public:
    static std::int32_t GetInt(std::string_view key, std::int32_t def = 0);
    static float GetFloat(std::string_view key, float def = 0.f);
    static std::string GetString(std::string_view key, std::string_view def = "");
    static void SetInt(std::string_view key, std::int32_t value);
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string_view value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    static bool Save();
    // See PreferenceStore.
    static std::optional<std::string> FindString(std::string_view key);
    static void DiscardDamagedEntry(std::string_view key, std::string_view logicalName, std::string_view problem);
};

// DATA_DIR: --data-dir when given and non-empty, else $XDG_DATA_HOME/citybus (absolute values only,
// as XDG asks), else $HOME/.local/share/citybus, else the password database's home directory.
std::filesystem::path ResolveDataDir(std::optional<std::string> cliDataDir);

}  // namespace engine
