#include "platform/core/prefs.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/core/compat.h"
#include "platform/core/json_bounds.h"
#include "platform/core/log.h"

namespace engine {
namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// PosixFileSystem

PosixFileSystem& PosixFileSystem::Instance() {
    static PosixFileSystem instance;
    return instance;
}

int PosixFileSystem::OpenForWrite(const fs::path& path, int& fd) {
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? errno : 0;
}

int PosixFileSystem::Write(int fd, const char* data, std::size_t size, std::size_t& written) {
    ssize_t n;
    do {
        n = ::write(fd, data, size);
    } while (n < 0 && errno == EINTR);
    written = n < 0 ? 0 : static_cast<std::size_t>(n);
    return n < 0 ? errno : 0;
}

int PosixFileSystem::Fsync(int fd) {
    int r;
    do {
        r = ::fsync(fd);
    } while (r != 0 && errno == EINTR);
    return r != 0 ? errno : 0;
}

// Not retried on EINTR: Linux has released the descriptor by then, and a retry could close a
// descriptor another thread just opened.
int PosixFileSystem::Close(int fd) {
    return ::close(fd) != 0 ? errno : 0;
}

int PosixFileSystem::Rename(const fs::path& from, const fs::path& to) {
    return ::rename(from.c_str(), to.c_str()) != 0 ? errno : 0;
}

int PosixFileSystem::Link(const fs::path& existing, const fs::path& newName) {
    return ::link(existing.c_str(), newName.c_str()) != 0 ? errno : 0;
}

int PosixFileSystem::Unlink(const fs::path& path) {
    return ::unlink(path.c_str()) != 0 ? errno : 0;
}

int PosixFileSystem::FsyncDir(const fs::path& dir) {
#ifdef __EMSCRIPTEN__
    // In the browser a directory's files are made durable by copying the in-memory file system to
    // IndexedDB, which the page does asynchronously (coalescing overlapping requests).
    EM_ASM({ if (Module.citybusPersist) Module.citybusPersist(); });
#endif
    int fd;
    do {
        fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno;
    int err = Fsync(fd);
    ::close(fd);
    return err;
}

int PosixFileSystem::ReadWholeFile(const fs::path& path, std::string& contents, std::size_t maxBytes) {
    contents.clear();
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        contents.reserve(std::min(static_cast<std::size_t>(st.st_size), maxBytes));
    char buffer[16384];
    int err = 0;
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) err = errno;
        if (n <= 0) break;
        const auto got = static_cast<std::size_t>(n);
        if (got > maxBytes - contents.size()) {
            contents.append(buffer, maxBytes - contents.size());
            err = EFBIG;
            break;
        }
        contents.append(buffer, got);
    }
    ::close(fd);
    return err;
}

int PosixFileSystem::MakeDirs(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return ec.value() != 0 ? ec.value() : EIO;
    return 0;
}

int PosixFileSystem::Exists(const fs::path& path, bool& exists) {
    struct stat st {};
    exists = ::lstat(path.c_str(), &st) == 0;
    if (exists || errno == ENOENT || errno == ENOTDIR) return 0;
    return errno;
}

// ---------------------------------------------------------------------------------------------
// File text

namespace {
using StoredValue = std::variant<std::int32_t, float, std::string>;
using StoredEntries = std::map<std::string, StoredValue, std::less<>>;

PreferenceStore* g_current = nullptr;

std::string ErrnoText(int err) {
    return std::system_category().message(err) + " (errno " + std::to_string(err) + ")";
}

std::string Failure(std::string_view op, const fs::path& path, int err) {
    return std::string(op) + " " + path.string() + " failed: " + ErrnoText(err);
}

fs::path WithSuffix(const fs::path& file, std::string_view suffix) {
    fs::path p = file;
    p += suffix;
    return p;
}

std::string Quote(std::string_view text) {
    // replace: a string that is not UTF-8 still saves (with U+FFFD) instead of throwing mid-save.
    return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A value or key as it may appear in an error message: a short excerpt, never the whole thing.
// The depth bound applied before parsing keeps dump()'s recursion shallow.
std::string Shown(const nlohmann::json& value) {
    return Excerpt(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}
std::string ShownKey(std::string_view key) {
    return Quote(Excerpt(key, 40));
}

// The shortest text that reads back as the same float, forced to look like a JSON float so the
// parser keeps it one ("-0" would come back as the integer 0).
std::string FloatText(float value) {
    if (std::isnan(value)) return "\"nan\"";
    if (std::isinf(value)) return value > 0 ? "\"inf\"" : "\"-inf\"";
    char buffer[32];
    auto end = compat::ToChars(buffer, buffer + sizeof buffer, value).ptr;
    std::string text(buffer, end);
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

double DoubleOfWrittenFloat(float value) {
    char buffer[32];
    auto end = compat::ToChars(buffer, buffer + sizeof buffer, value).ptr;
    double d = 0;
    compat::FromChars(buffer, end, d);
    return d;
}

// The JSON parser reads numbers as doubles. Rounding that double to float is not always the float
// that was written: a few shortest texts (7.038531e-26 is one) sit so close to the midpoint between
// two floats that the double lands on it and ties-to-even picks the neighbour. The written float is
// the one among the rounded value and its neighbours whose text reads back as this double.
float FloatOfDouble(double d) {
    float nearest = static_cast<float>(d);
    if (DoubleOfWrittenFloat(nearest) == d) return nearest;
    constexpr float inf = std::numeric_limits<float>::infinity();
    for (float neighbour : {std::nextafter(nearest, inf), std::nextafter(nearest, -inf)})
        if (DoubleOfWrittenFloat(neighbour) == d) return neighbour;
    return nearest;  // text written by hand: plain rounding
}

bool SameValue(const StoredValue& a, const StoredValue& b) {
    if (a.index() != b.index()) return false;
    // Bitwise, so -0 replaces 0 and NaN does not count as a change every frame.
    if (auto* fa = std::get_if<float>(&a))
        return compat::BitCast<std::uint32_t>(*fa) == compat::BitCast<std::uint32_t>(std::get<float>(b));
    return a == b;
}

std::string UtcStamp(std::time_t t) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &tm);
    return buffer;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// PreferenceStore

PreferenceStore::PreferenceStore() : fs_(&PosixFileSystem::Instance()) {}

PreferenceStore::PreferenceStore(fs::path dataDir, PreferenceStoreConfig config)
    : dataDir_(std::move(dataDir)),
      fs_(config.fileSystem ? config.fileSystem : &PosixFileSystem::Instance()),
      wallClock_(std::move(config.wallClock)) {}

PreferenceStore::~PreferenceStore() {
    if (g_current == this) g_current = nullptr;
}

void PreferenceStore::SetCurrent(PreferenceStore* store) {
    g_current = store;
}
PreferenceStore* PreferenceStore::Current() {
    return g_current;
}

std::int32_t PreferenceStore::GetInt(std::string_view key, std::int32_t def) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) return def;
    auto* v = std::get_if<std::int32_t>(&it->second);
    return v ? *v : def;
}

float PreferenceStore::GetFloat(std::string_view key, float def) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) return def;
    auto* v = std::get_if<float>(&it->second);
    return v ? *v : def;
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view def) const {
    auto found = FindString(key);
    return found ? std::move(*found) : std::string(def);
}

std::optional<std::string> PreferenceStore::FindString(std::string_view key) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    auto* v = std::get_if<std::string>(&it->second);
    if (!v) return std::nullopt;
    return *v;
}

void PreferenceStore::Put(std::string_view key, Value value) {
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        entries_.emplace(std::string(key), std::move(value));
    } else {
        if (SameValue(it->second, value)) return;
        it->second = std::move(value);
    }
    dirty_ = true;
}

void PreferenceStore::SetInt(std::string_view key, std::int32_t value) {
    Put(key, value);
}
void PreferenceStore::SetFloat(std::string_view key, float value) {
    Put(key, value);
}
void PreferenceStore::SetString(std::string_view key, std::string_view value) {
    Put(key, std::string(value));
}

bool PreferenceStore::HasKey(std::string_view key) const {
    return entries_.find(key) != entries_.end();
}

void PreferenceStore::DeleteKey(std::string_view key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return;
    entries_.erase(it);
    dirty_ = true;
}

void PreferenceStore::DeleteAll() {
    if (entries_.empty()) return;
    entries_.clear();
    dirty_ = true;
}

// Written by hand rather than through nlohmann::json so floats keep their shortest float text; the
// library would print the widened double. Keys come out sorted, so saves of one state are identical.
std::string PreferenceStore::Serialize() const {
    std::string out = "{\n  \"format\": \"";
    out += kFormat;
    out += "\",\n  \"version\": " + std::to_string(kVersion) + ",\n  \"entries\": {";
    bool first = true;
    for (const auto& [key, value] : entries_) {
        out += first ? "\n    " : ",\n    ";
        first = false;
        out += Quote(key);
        if (auto* i = std::get_if<std::int32_t>(&value)) {
            out += ": {\"int\": " + std::to_string(*i) + "}";
        } else if (auto* f = std::get_if<float>(&value)) {
            out += ": {\"float\": " + FloatText(*f) + "}";
        } else {
            out += ": {\"string\": " + Quote(std::get<std::string>(value)) + "}";
        }
    }
    out += first ? "}\n}\n" : "\n  }\n}\n";
    return out;
}

namespace {
// Fills `out` from a parsed file; on failure returns what is wrong, phrased to follow the file name.
std::string ReadEntries(const nlohmann::json& root, StoredEntries& out) {
    if (!root.is_object()) return "is not a JSON object";
    auto format = root.find("format");
    if (format == root.end() || !format->is_string() || *format != PreferenceStore::kFormat)
        return std::string("does not say \"format\": \"") + PreferenceStore::kFormat + "\"";
    auto version = root.find("version");
    if (version == root.end() || !version->is_number_integer()) return "has no integer \"version\"";
    if (*version != PreferenceStore::kVersion)
        return "has version " + Shown(*version) + "; this build reads version " +
               std::to_string(PreferenceStore::kVersion);
    auto entries = root.find("entries");
    if (entries == root.end() || !entries->is_object()) return "has no \"entries\" object";

    for (const auto& [key, entry] : entries->items()) {
        const std::string where = "has entry " + ShownKey(key) + " ";
        if (!entry.is_object() || entry.size() != 1)
            return where + "that is not an object with exactly one of \"int\", \"float\", \"string\"";
        const std::string& type = entry.begin().key();
        const nlohmann::json& value = entry.begin().value();
        if (type == "int") {
            constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
            constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
            // The parser keeps non-negative integers as unsigned, up to 2^64 - 1.
            const bool fits = value.is_number_unsigned()
                                  ? value.get<std::uint64_t>() <= std::uint64_t{kMax}
                                  : value.is_number_integer() && value.get<std::int64_t>() >= kMin &&
                                        value.get<std::int64_t>() <= kMax;
            if (!fits) return where + "whose \"int\" is not a 32-bit integer: " + Shown(value);
            out.emplace(key, static_cast<std::int32_t>(value.get<std::int64_t>()));
        } else if (type == "float") {
            float f;
            if (value.is_number_float()) {
                f = FloatOfDouble(value.get<double>());
                if (std::isinf(f)) return where + "whose \"float\" is out of range: " + Shown(value);
            } else if (value.is_number()) {
                f = static_cast<float>(value.get<double>());
            } else if (value == "inf" || value == "-inf" || value == "nan") {
                const auto& s = value.get_ref<const std::string&>();
                f = s == "nan" ? std::numeric_limits<float>::quiet_NaN()
                               : (s == "inf" ? 1.f : -1.f) * std::numeric_limits<float>::infinity();
            } else {
                return where + "whose \"float\" is not a number: " + Shown(value);
            }
            out.emplace(key, f);
        } else if (type == "string") {
            if (!value.is_string()) return where + "whose \"string\" is not a string: " + Shown(value);
            out.emplace(key, value.get<std::string>());
        } else {
            return where + "of unknown type " + ShownKey(type);
        }
    }
    return {};
}
}  // namespace

PreferenceStore::FileState PreferenceStore::LoadFile(const fs::path& file, Entries& out,
                                                     std::string& problem) {
    out.clear();
    std::string text;
    if (int err = fs_->ReadWholeFile(file, text, kMaxFileBytes)) {
        // ENOTDIR: a part of the data dir's path is a file, so no saved state can exist there.
        if (err == ENOENT || err == ENOTDIR) return FileState::Missing;
        if (err == EFBIG) {
            problem = "is larger than the " + std::to_string(kMaxFileBytes >> 20) + " MiB a saved state may be";
            return FileState::Bad;
        }
        problem = "cannot be read: " + ErrnoText(err);
        return FileState::Unreadable;
    }
    if (text.empty()) {
        problem = "is empty";
        return FileState::Bad;
    }
    if (auto at = JsonNestingBeyond(text, kMaxDepth)) {
        problem = "nests deeper than " + std::to_string(kMaxDepth) + " levels (at byte " + std::to_string(*at) + ")";
        return FileState::Bad;
    }
    nlohmann::json root;
    try {
        root = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        // what() starts with "[json.exception.parse_error.101] "; the rest says where and why, and
        // quotes the token it stopped at, which may be long.
        std::string_view why = e.what();
        if (auto close = why.find("] "); close != std::string_view::npos) why.remove_prefix(close + 2);
        problem = "is not valid JSON (" + Excerpt(why, 200) + ")";
        return FileState::Bad;
    }
    problem = ReadEntries(root, out);
    if (!problem.empty()) {
        out.clear();
        return FileState::Bad;
    }
    return FileState::Loaded;
}

bool PreferenceStore::Load() {
    entries_.clear();
    dirty_ = false;
    pendingAside_.clear();
    loadedFrom_.clear();
    damagedCopyPending_ = damagedCopyKept_ = keepBackup_ = false;
    readOnly_ = readOnlyLogged_ = false;
    if (dataDir_.empty()) return true;

    const fs::path main = dataDir_ / kFileName;
    const fs::path backup = WithSuffix(main, ".bak");
    Entries loaded;
    std::string problem;
    const FileState mainState = LoadFile(main, loaded, problem);
    if (mainState == FileState::Loaded) {
        entries_ = std::move(loaded);
        loadedFrom_ = main;
        return true;
    }
    if (mainState == FileState::Unreadable) {
        // Not evidence of damage: the file may read fine on the next start. Moving it aside or
        // saving over it would roll progress back to the backup for good.
        readOnly_ = true;
        Debug::LogError("prefs: " + main.string() + " " + problem +
                        "; it and its backup are left as they are and nothing is saved this run");
    }
    if (mainState == FileState::Bad) SetAside(main, problem);

    const FileState backupState = LoadFile(backup, loaded, problem);
    if (backupState == FileState::Loaded) {
        entries_ = std::move(loaded);
        loadedFrom_ = backup;
        if (mainState == FileState::Bad)
            Debug::LogWarning("prefs: using the backup " + backup.string() + " instead");
        else if (mainState == FileState::Unreadable)
            Debug::LogWarning("prefs: playing on the backup " + backup.string() + " for this run only");
        else
            Debug::Log("prefs: " + main.string() + " is missing; loaded the backup " + backup.string());
        return mainState == FileState::Missing;
    }
    if (backupState == FileState::Unreadable) {
        if (!readOnly_)
            Debug::LogError("prefs: " + backup.string() + " " + problem + "; it and " + main.string() +
                            " are left as they are and nothing is saved this run");
        readOnly_ = true;
    }
    if (backupState == FileState::Bad) SetAside(backup, problem);
    const bool clean = mainState != FileState::Bad && mainState != FileState::Unreadable &&
                       backupState != FileState::Bad && backupState != FileState::Unreadable;
    if (!clean) Debug::LogWarning("prefs: no usable saved state in " + dataDir_.string() + "; starting empty");
    return clean;
}

void PreferenceStore::DiscardDamagedEntry(std::string_view key, std::string_view logicalName,
                                          std::string_view problem) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return;
    entries_.erase(it);
    dirty_ = true;
    Debug::LogError("prefs: the saved " + ShownKey(logicalName) + " " + std::string(problem) +
                    "; it reads as its default from now on");
    if (!loadedFrom_.empty() && !damagedCopyKept_ && !damagedCopyPending_) {
        damagedCopyPending_ = true;
        // Entries from the backup: prefs.json was missing or set aside, so no save turns a damaged
        // prefs.json into the backup; the first save after this one replaces the damaged backup.
        keepBackup_ = loadedFrom_.filename() == kFileName;
        KeepDamagedCopy();
    }
}

bool PreferenceStore::LinkOrCopy(const fs::path& from, const fs::path& to, std::string& failure) {
    const int err = fs_->Link(from, to);
    if (err == EPERM || err == EOPNOTSUPP || err == ENOSYS || err == EMLINK) {
        // No hard links on this file system: a flushed copy does the same job for one extra read.
        std::string old;
        if (int readErr = fs_->ReadWholeFile(from, old, kMaxFileBytes)) {
            failure = Failure("reading", from, readErr);
            return false;
        }
        if (!WriteSaveFile(to, old, failure)) {
            fs_->Unlink(to);
            return false;
        }
    } else if (err) {
        failure = Failure("linking " + from.string() + " as", to, err);
        return false;
    }
    return true;
}

// The damaged file keeps its own name (a kill now must find the same state on the next start);
// the copy under the corrupt- name is what survives the saves that follow.
bool PreferenceStore::KeepDamagedCopy() {
    if (!damagedCopyPending_) return true;
    const fs::path aside = AsideName(loadedFrom_);
    std::string failure;
    if (!LinkOrCopy(loadedFrom_, aside, failure)) {
        Debug::LogError("prefs: not saving: " + loadedFrom_.string() + " holds a damaged entry and " + failure);
        return false;
    }
    Debug::LogError("prefs: kept the file with the damaged entry as " + aside.string());
    damagedCopyPending_ = false;
    damagedCopyKept_ = true;
    return true;
}

fs::path PreferenceStore::AsideName(const fs::path& file) {
    const std::time_t now = wallClock_ ? wallClock_() : std::time(nullptr);
    const fs::path base = WithSuffix(file, ".corrupt-" + UtcStamp(now));
    fs::path candidate = base;
    for (int n = 1;; ++n) {
        bool exists = false;
        if (fs_->Exists(candidate, exists) != 0 || !exists)
            return candidate;  // a failed probe shows in the rename
        candidate = WithSuffix(base, "-" + std::to_string(n));
    }
}

void PreferenceStore::SetAside(const fs::path& file, const std::string& problem) {
    const fs::path aside = AsideName(file);
    if (int err = fs_->Rename(file, aside)) {
        Debug::LogError("prefs: " + file.string() + " " + problem + "; could not move it aside to " +
                        aside.string() + " (" + ErrnoText(err) + "), so saving is off until it can be");
        pendingAside_.push_back(file);
        return;
    }
    Debug::LogError("prefs: " + file.string() + " " + problem + "; kept it as " + aside.string());
}

bool PreferenceStore::SetAsidePending() {
    while (!pendingAside_.empty()) {
        const fs::path file = pendingAside_.back();
        const fs::path aside = AsideName(file);
        if (int err = fs_->Rename(file, aside)) {
            Debug::LogError("prefs: not saving: the unreadable " + file.string() + " would be replaced and " +
                            Failure("moving it aside to", aside, err));
            return false;
        }
        Debug::Log("prefs: moved the unreadable " + file.string() + " aside to " + aside.string());
        pendingAside_.pop_back();
    }
    return true;
}

bool PreferenceStore::WriteSaveFile(const fs::path& file, const std::string& contents, std::string& failure) {
    // Left behind by a save that was cut off, or planted: the exclusive open below refuses any
    // existing name, and unlink removes a symlink itself, never what it points to.
    if (int err = fs_->Unlink(file); err && err != ENOENT) {
        failure = Failure("removing the stale", file, err);
        return false;
    }
    int fd = -1;
    if (int err = fs_->OpenForWrite(file, fd)) {
        failure = Failure("creating", file, err);
        return false;
    }
    int err = 0;
    for (std::size_t done = 0; done < contents.size() && !err;) {
        std::size_t written = 0;
        err = fs_->Write(fd, contents.data() + done, contents.size() - done, written);
        if (!err && written == 0) err = EIO;  // no progress and no reason: do not spin
        done += written;
    }
    if (err) failure = Failure("writing", file, err);
    if (!err && (err = fs_->Fsync(fd))) failure = Failure("flushing", file, err);
    // Some file systems (NFS) report write errors only at close.
    if (int closeErr = fs_->Close(fd); closeErr && !err) {
        err = closeErr;
        failure = Failure("closing", file, err);
    }
    return err == 0;
}

// Gives the current prefs.json the name prefs.json.bak without touching prefs.json itself: a hard
// link under a temporary name, renamed over the old backup. Until the new file is renamed in, both
// names hold the same complete old state.
bool PreferenceStore::RefreshBackup(std::string& failure) {
    const fs::path main = dataDir_ / kFileName;
    const fs::path link = WithSuffix(main, ".bak.tmp");
    const fs::path backup = WithSuffix(main, ".bak");
    bool exists = false;
    if (int err = fs_->Exists(main, exists)) {
        failure = Failure("checking", main, err);
        return false;
    }
    if (!exists) return true;  // first save, or the last file was set aside: the backup stays as it is

    // Left behind by a save that was cut off; link() will not replace it.
    if (int err = fs_->Unlink(link); err && err != ENOENT) {
        failure = Failure("removing the stale", link, err);
        return false;
    }
    if (!LinkOrCopy(main, link, failure)) return false;
    if (int renameErr = fs_->Rename(link, backup)) {
        fs_->Unlink(link);
        failure = Failure("renaming " + link.string() + " to", backup, renameErr);
        return false;
    }
    return true;
}

bool PreferenceStore::Save() {
    savedSinceFrameEnd_ = true;
    if (dataDir_.empty()) {
        dirty_ = false;
        return true;
    }
    if (readOnly_) {
        if (!readOnlyLogged_)
            Debug::LogError("prefs: not saving to " + dataDir_.string() +
                            ": the saved state could not be read at start, and saving now would replace it");
        readOnlyLogged_ = true;
        return false;
    }
    if (!SetAsidePending() || !KeepDamagedCopy()) return false;

    // The order is what makes a kill harmless: the new file is whole and flushed before it takes a
    // name anyone reads; the old file is already prefs.json.bak when prefs.json moves to the new one;
    // the directory flush last makes both renames survive a power cut.
    const fs::path main = dataDir_ / kFileName;
    const fs::path temp = WithSuffix(main, ".tmp");
    std::string failure;
    const std::string contents = Serialize();
    if (contents.size() > kMaxFileBytes) {
        // A file this large would be refused on the next start: keep the last one that loads.
        failure = "the state is " + std::to_string(contents.size()) + " bytes, more than the " +
                  std::to_string(kMaxFileBytes >> 20) + " MiB a saved state may be";
    } else if (int err = fs_->MakeDirs(dataDir_)) {
        failure = Failure("creating the directory", dataDir_, err);
    } else if (WriteSaveFile(temp, contents, failure) && (keepBackup_ || RefreshBackup(failure))) {
        if (int err = fs_->Rename(temp, main)) {
            failure = Failure("renaming " + temp.string() + " to", main, err);
        } else if (int dirErr = fs_->FsyncDir(dataDir_)) {
            Debug::LogError("prefs: saved " + main.string() + " but " +
                            Failure("flushing the directory", dataDir_, dirErr) +
                            "; it may not survive a power cut, so the next save writes it again");
            return false;
        } else {
            dirty_ = false;
            keepBackup_ = false;
            return true;
        }
    }
    fs_->Unlink(temp);  // best effort; a stale temp file is harmless, the next save removes it first
    Debug::LogError("prefs: could not save " + main.string() + ": " + failure +
                    "; the saved file is unchanged and the next save starts over");
    return false;
}

void PreferenceStore::OnFrameEnd(double realtimeSeconds) {
    // An explicit Save during the frame counts as an attempt at this frame's end.
    if (savedSinceFrameEnd_) {
        attempted_ = true;
        lastAttempt_ = realtimeSeconds;
        savedSinceFrameEnd_ = false;
    }
    if (!dirty_) return;
    if (attempted_ && realtimeSeconds - lastAttempt_ < kWriteBehindSeconds) return;
    attempted_ = true;
    lastAttempt_ = realtimeSeconds;
    Save();
    savedSinceFrameEnd_ = false;
}

// ---------------------------------------------------------------------------------------------
// PlayerPrefs

namespace {
PreferenceStore& Target() {
    if (PreferenceStore* current = PreferenceStore::Current()) return *current;
    static PreferenceStore inMemory;
    return inMemory;
}
}  // namespace

std::int32_t PlayerPrefs::GetInt(std::string_view key, std::int32_t def) {
    return Target().GetInt(key, def);
}
float PlayerPrefs::GetFloat(std::string_view key, float def) {
    return Target().GetFloat(key, def);
}
std::string PlayerPrefs::GetString(std::string_view key, std::string_view def) {
    return Target().GetString(key, def);
}
void PlayerPrefs::SetInt(std::string_view key, std::int32_t value) {
    Target().SetInt(key, value);
}
void PlayerPrefs::SetFloat(std::string_view key, float value) {
    Target().SetFloat(key, value);
}
void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
    Target().SetString(key, value);
}
bool PlayerPrefs::HasKey(std::string_view key) {
    return Target().HasKey(key);
}
void PlayerPrefs::DeleteKey(std::string_view key) {
    Target().DeleteKey(key);
}
void PlayerPrefs::DeleteAll() {
    Target().DeleteAll();
}
bool PlayerPrefs::Save() {
    return Target().Save();
}
std::optional<std::string> PlayerPrefs::FindString(std::string_view key) {
    return Target().FindString(key);
}
void PlayerPrefs::DiscardDamagedEntry(std::string_view key, std::string_view logicalName, std::string_view problem) {
    Target().DiscardDamagedEntry(key, logicalName, problem);
}

// ---------------------------------------------------------------------------------------------

fs::path ResolveDataDir(std::optional<std::string> cliDataDir) {
    if (cliDataDir && !cliDataDir->empty()) return fs::path(*cliDataDir);
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        return fs::path(xdg) / "citybus";
    const char* home = std::getenv("HOME");
    if (!home || !home[0]) {
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    }
    if (!home || !home[0]) {
        Debug::LogWarning(
            "prefs: neither XDG_DATA_HOME nor HOME is set; keeping saved progress in ./citybus");
        return fs::path("citybus");
    }
    return fs::path(home) / ".local" / "share" / "citybus";
}

}  // namespace engine
