/*
 * Exercises the preference store through the files it leaves behind: the JSON format, replacement
 * with a backup, recovery from damaged or unreadable files, the once-a-second write-behind, the
 * static facade and the choice of data directory. A typical test saves into a temporary directory
 * and then opens a second store on it, as the next start of the program would. One counter is
 * spread over many keys, so a mix of two saves shows up as keys that disagree. Failures are
 * injected by a scripted file system that otherwise forwards to the real one and is declared
 * before the store that uses it, so it is destroyed later.
 */
#include "platform/core/compat.h"
#include "platform/core/prefs.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#ifndef __EMSCRIPTEN__
#include <sys/prctl.h>
#include <sys/wait.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>

#include "platform/core/atomic_file.h"
#include "platform/core/log.h"

namespace engine {
namespace {
namespace fs = std::filesystem;
using namespace std::string_literals;

// ---------------------------------------------------------------------------------------------
// Fixtures

class TempDir {
  public:
    // mkdtemp overwrites the trailing X characters in place, so it needs the writable buffer, and
    // the path is taken only afterwards. ADD_FAILURE is used because the ASSERT macros return from
    // the function, which a constructor does not allow.
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "citybus-prefs-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed: " << std::strerror(errno);
        path_ = pattern;
    }
    ~TempDir() {
        // The error_code overload does not throw on a file-system error. An exception leaving a
        // destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }
    fs::path operator/(const char* name) const { return path_ / name; }

  private:
    fs::path path_;
};

// Binary mode keeps the bytes exact. A file that cannot be opened yields an empty string, just
// like an empty file.
std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces earlier contents. The stream is flushed and closed on return, so a store opened
// afterwards sees the bytes.
void WriteBytes(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Directory iteration has no defined order, so the names are sorted to allow comparison with a
// literal list.
std::vector<std::string> FileNames(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Every save writes one state of this shape; a reader that finds the keys disagreeing has seen a
// torn file or a mix of two saves.
constexpr int kCounterKeys = 8;

// Changes only the store in memory; callers still have to save. Adding 0.25 is exact in float for
// counters below 4,194,304, so the ratio can be compared for equality later.
void WriteConsistentState(PreferenceStore& store, int counter) {
    for (int i = 0; i < kCounterKeys; ++i) store.SetInt("k" + std::to_string(i), counter);
    store.SetString("label", "state " + std::to_string(counter));
    store.SetFloat("ratio", static_cast<float>(counter) + 0.25f);
}

// Loads `dir` as the game would on its next start. Fails the test unless the file loads cleanly and
// holds one whole state; returns that state's counter (0 for an empty store).
int ReadConsistentState(const fs::path& dir) {
    // Captures the log so that a load that succeeds but reports an error is caught too.
    LogCapture log;
    PreferenceStore store(dir);
    EXPECT_TRUE(store.Load()) << dir;
    EXPECT_EQ(log.Count(LogLevel::Error), 0) << (log.entries().empty() ? "" : log.entries()[0].message);
    // No k0 is accepted only as an empty store: were another key present, a part of a state would
    // have been loaded.
    if (!store.HasKey("k0")) {
        for (const char* key : {"k1", "label", "ratio"})
            EXPECT_FALSE(store.HasKey(key)) << "half a state: " << key;
        return 0;
    }
    const int counter = store.GetInt("k0");
    // The default of -1 matches no counter the tests write, so a missing key fails the comparison.
    for (int i = 1; i < kCounterKeys; ++i)
        EXPECT_EQ(store.GetInt("k" + std::to_string(i), -1), counter) << "key k" << i;
    EXPECT_EQ(store.GetString("label"), "state " + std::to_string(counter));
    EXPECT_EQ(store.GetFloat("ratio"), static_cast<float>(counter) + 0.25f);
    return counter;
}

// The same check for a single file (a backup), read through a scratch directory.
int ReadConsistentStateOfFile(const fs::path& file) {
    // The copy gets the main file's name in an otherwise empty directory, so no backup can stand
    // in if the file turns out to be damaged.
    TempDir scratch;
    fs::copy_file(file, scratch / PreferenceStore::kFileName);
    return ReadConsistentState(scratch.path());
}

// PosixFileSystem with a script: fail the nth call of one operation, or "die" at the nth call
// overall, after which nothing reaches the disk, exactly as if the process had been killed there.
class ScriptedFileSystem final : public FileSystem {
  public:
    // The values index counts_, whose size is derived from Exists. That entry has to stay last
    // when operations are added.
    enum class Op {
        OpenForWrite,
        Write,
        Fsync,
        Close,
        Rename,
        Link,
        Unlink,
        FsyncDir,
        ReadWholeFile,
        MakeDirs,
        Exists
    };
    struct Fault {
        Op op;
        int nth = 1;  // 1-based among calls of `op` since Arm
        int error = EIO;
        bool sticky = false;  // keep failing every later call of `op` too
    };

    // Restarts the counts per operation, so nth is relative to this call. The overall call number
    // that dieAtCall refers to keeps running.
    void Arm(Fault fault) {
        fault_ = fault;
        counts_ = {};
    }
    // Leaves the counts alone, so a test can go on counting attempts across the point where the
    // disk recovers.
    void Disarm() { fault_.reset(); }
    // Write hands over only half of each buffer, so the store has to loop.
    bool shortWrites = false;
    // 1-based over all calls; 0 never dies. A dying Write still writes half of its bytes (a torn write).
    int dieAtCall = 0;
    // Stays true from the dying call onwards, so each later operation fails as well, including any
    // clean-up the store attempts.
    bool died() const { return dieAtCall != 0 && calls_ >= dieAtCall; }
    // Failed calls are included, because counting happens before the decision to fail.
    int Count(Op op) const { return counts_[static_cast<int>(op)]; }

    // Operations return 0 or an errno value. A scripted error returns before the real call, so the
    // disk stays untouched.
    int OpenForWrite(const fs::path& path, int& fd) override {
        if (int e = Intercept(Op::OpenForWrite)) return e;
        return real_.OpenForWrite(path, fd);
    }
    int Write(int fd, const char* data, std::size_t size, std::size_t& written) override {
        written = 0;
        // Intercept has not counted this call yet, hence the + 1. The half buffer must reach the
        // disk before Intercept reports the death, since nothing is written after that.
        const bool dying = dieAtCall != 0 && calls_ + 1 == dieAtCall;
        if (dying) real_.Write(fd, data, size / 2, written);
        if (int e = Intercept(Op::Write)) return e;
        // At least one byte goes through. Otherwise a remaining buffer of one byte would be halved
        // to zero and a caller looping until it is done would never finish. Five bytes go out as
        // 2, 1, 1 and 1.
        return real_.Write(fd, data, shortWrites ? std::max<std::size_t>(1, size / 2) : size, written);
    }
    int Fsync(int fd) override {
        if (int e = Intercept(Op::Fsync)) return e;
        return real_.Fsync(fd);
    }
    int Close(int fd) override {
        // A dead process's descriptors close anyway; only the result is scripted.
        const int e = Intercept(Op::Close);
        // The descriptor is closed even when an error is scripted, so runs with many injected
        // failures do not leak descriptors.
        const int r = real_.Close(fd);
        return e ? e : r;
    }
    int Rename(const fs::path& from, const fs::path& to) override {
        if (int e = Intercept(Op::Rename)) return e;
        return real_.Rename(from, to);
    }
    int Link(const fs::path& existing, const fs::path& newName) override {
        if (int e = Intercept(Op::Link)) return e;
        return real_.Link(existing, newName);
    }
    int Unlink(const fs::path& path) override {
        if (int e = Intercept(Op::Unlink)) return e;
        return real_.Unlink(path);
    }
    int FsyncDir(const fs::path& dir) override {
        if (int e = Intercept(Op::FsyncDir)) return e;
        return real_.FsyncDir(dir);
    }
    int ReadWholeFile(const fs::path& path, std::string& contents, std::size_t maxBytes) override {
        if (int e = Intercept(Op::ReadWholeFile)) return e;
        return real_.ReadWholeFile(path, contents, maxBytes);
    }
    int MakeDirs(const fs::path& dir) override {
        if (int e = Intercept(Op::MakeDirs)) return e;
        return real_.MakeDirs(dir);
    }
    int Exists(const fs::path& path, bool& exists) override {
        if (int e = Intercept(Op::Exists)) return e;
        return real_.Exists(path, exists);
    }

  private:
    // Returns the errno value to report, or 0 to let the real operation run. Both counters advance
    // first, so the call that reaches dieAtCall is itself the first to fail: with 3, calls 1 and 2
    // go through, and call 3 and later ones return EIO. Death takes precedence over an armed
    // fault.
    int Intercept(Op op) {
        ++calls_;
        const int n = ++counts_[static_cast<int>(op)];
        if (died()) return EIO;
        if (fault_ && fault_->op == op && (n == fault_->nth || (fault_->sticky && n > fault_->nth)))
            return fault_->error;
        return 0;
    }

    PosixFileSystem real_;
    std::optional<Fault> fault_;
    std::array<int, static_cast<int>(Op::Exists) + 1> counts_{};
    int calls_ = 0;
};
using Op = ScriptedFileSystem::Op;

// A null file system leaves the store on the real disk. Tests that only need a fixed clock rely on
// that.
PreferenceStoreConfig Using(FileSystem* fileSystem, std::function<std::time_t()> wallClock = {}) {
    PreferenceStoreConfig config;
    config.fileSystem = fileSystem;
    config.wallClock = std::move(wallClock);
    return config;
}

// 2024-03-05 06:07:08 UTC
constexpr std::time_t kFixedTime = 1709618828;
// The same moment in the form used for the names of files kept aside. Change it together with
// kFixedTime.
constexpr const char* kFixedStamp = "20240305T060708Z";

// ---------------------------------------------------------------------------------------------
// Entries and the file format

TEST(PreferenceStore, EntriesRoundTripThroughTheFile) {
    TempDir root;
    const fs::path dir = root / "not" / "yet" / "there";  // Save creates the parents

    // Includes both limits of the 32-bit range, where a detour through a narrower or unsigned type
    // would show.
    const std::vector<std::int32_t> ints = {0, -1, 42, std::numeric_limits<std::int32_t>::min(),
                                            std::numeric_limits<std::int32_t>::max()};
    // Kept as bit patterns, because comparing floats with == would accept 0 for -0 and hide such a
    // loss.
    std::vector<std::uint32_t> floatBits = {
        0x3dcccccd,  // 0.1f
        0x15ae43fd,  // 7.038531e-26: its shortest text rounds via double to the wrong neighbour
        0x80000000,  // -0
        0x00000001,  // smallest subnormal
        0x00800000,  // FLT_MIN
        0x7f7fffff,  // FLT_MAX
        0x7f800000,  // +inf
        0xff800000,  // -inf
        0x42c80000,  // 100
    };
    std::mt19937 rng(7);
    // Fills the list up to 300 with random patterns. Infinities and NaNs are drawn again: the
    // infinities are already listed, and a NaN's exact bits are not expected to survive as text.
    while (floatBits.size() < 300) {
        const std::uint32_t bits = rng();
        if (std::isfinite(engine::compat::BitCast<float>(bits))) floatBits.push_back(bits);
    }
    // The value with a zero byte needs the s suffix: as a plain literal it would end at the zero
    // and lose the b.
    const std::vector<std::pair<std::string, std::string>> strings = {
        {"plain", "Bus 42"},
        {"unicode", "Haltestelle Straße — 停留所 🚌"},
        {"key with \"quotes\" and \\ backslash", "value with \"quotes\""},
        {"control", "tab\there\nnew line\x01"},
        {"nul", "a\0b"s},
        {"", "empty key"},
        {"empty value", ""},
    };

    {
        PreferenceStore store(dir);
        for (std::size_t i = 0; i < ints.size(); ++i) store.SetInt("int" + std::to_string(i), ints[i]);
        for (std::size_t i = 0; i < floatBits.size(); ++i)
            store.SetFloat("float" + std::to_string(i), engine::compat::BitCast<float>(floatBits[i]));
        // Tested apart from the table with isnan, since only being a NaN has to survive, not a bit
        // pattern.
        store.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
        for (const auto& [key, value] : strings) store.SetString(key, value);
        ASSERT_TRUE(store.Save());
        EXPECT_FALSE(store.dirty());
    }

    // A new store, so the values can only come from the file and not from memory.
    PreferenceStore loaded(dir);
    ASSERT_TRUE(loaded.Load());
    EXPECT_FALSE(loaded.dirty());
    // The default of 7 is not among the stored integers, so a lost key cannot pass as a match.
    for (std::size_t i = 0; i < ints.size(); ++i)
        EXPECT_EQ(loaded.GetInt("int" + std::to_string(i), 7), ints[i]);
    for (std::size_t i = 0; i < floatBits.size(); ++i)
        EXPECT_EQ(engine::compat::BitCast<std::uint32_t>(loaded.GetFloat("float" + std::to_string(i))), floatBits[i])
            << "float bits " << std::hex << floatBits[i];
    EXPECT_TRUE(std::isnan(loaded.GetFloat("nan")));
    // FindString returns an optional, which tells the entry with an empty value from one that is
    // missing.
    for (const auto& [key, value] : strings) EXPECT_EQ(loaded.FindString(key), value) << key;
}

TEST(PreferenceStore, FileHasTheDocumentedShapeWithShortestFloats) {
    TempDir dir;
    PreferenceStore store(dir.path());
    // Added out of alphabetical order on purpose: the expected text lists the keys sorted, so
    // equal contents give equal files.
    store.SetString("name", "Ana \"A\"");
    store.SetInt("coins", 3);
    store.SetFloat("volume", 0.1f);
    store.SetFloat("whole", 100.f);
    ASSERT_TRUE(store.Save());
    // Pins the exact bytes. 0.1f appears as 0.1 and not as the longer decimal of its double value,
    // and 100 keeps its .0.
    EXPECT_EQ(ReadBytes(dir / "prefs.json"),
              "{\n"
              "  \"format\": \"citybus-prefs\",\n"
              "  \"version\": 1,\n"
              "  \"entries\": {\n"
              "    \"coins\": {\"int\": 3},\n"
              "    \"name\": {\"string\": \"Ana \\\"A\\\"\"},\n"
              "    \"volume\": {\"float\": 0.1},\n"
              "    \"whole\": {\"float\": 100.0}\n"
              "  }\n"
              "}\n");
}

TEST(PreferenceStore, TypedReadOfAnotherTypeGivesTheDefault) {
    // Built without a directory, the store lives in memory only, which is enough for tests of
    // typed access.
    PreferenceStore store;
    store.SetInt("i", 7);
    store.SetFloat("f", 2.5f);
    store.SetString("s", "7");

    EXPECT_EQ(store.GetInt("i", -1), 7);
    EXPECT_EQ(store.GetInt("f", -1), -1);
    // Nothing is converted: the text "7" is not read as the number 7, and the entry remains
    // present under its own type.
    EXPECT_EQ(store.GetInt("s", -1), -1);
    EXPECT_EQ(store.GetInt("missing"), 0);
    EXPECT_EQ(store.GetFloat("f", -1.f), 2.5f);
    EXPECT_EQ(store.GetFloat("i", -1.f), -1.f);
    EXPECT_EQ(store.GetFloat("s", -1.f), -1.f);
    EXPECT_EQ(store.GetString("s", "d"), "7");
    EXPECT_EQ(store.GetString("i", "d"), "d");
    EXPECT_EQ(store.GetString("missing"), "");
    EXPECT_EQ(store.FindString("s"), "7");
    EXPECT_EQ(store.FindString("f"), std::nullopt);
    EXPECT_EQ(store.FindString("missing"), std::nullopt);
    for (const char* key : {"i", "f", "s"}) EXPECT_TRUE(store.HasKey(key)) << key;

    // Setting another type replaces the entry.
    store.SetString("i", "x");
    // One key holds one entry of one type, so the old integer is gone instead of living beside the
    // string.
    EXPECT_EQ(store.GetInt("i", -1), -1);
    EXPECT_EQ(store.GetString("i"), "x");
}

TEST(PreferenceStore, DeleteKeyAndDeleteAllReachTheFile) {
    TempDir dir;
    PreferenceStore store(dir.path());
    store.SetInt("a", 1);
    store.SetInt("b", 2);
    store.SetString("c", "three");
    ASSERT_TRUE(store.Save());

    // Deleting a key that is not there changes nothing, so it must not cause a write.
    store.DeleteKey("missing");
    EXPECT_FALSE(store.dirty());
    store.DeleteKey("b");
    EXPECT_FALSE(store.HasKey("b"));
    EXPECT_TRUE(store.dirty());
    ASSERT_TRUE(store.Save());
    {
        PreferenceStore loaded(dir.path());
        ASSERT_TRUE(loaded.Load());
        EXPECT_TRUE(loaded.HasKey("a"));
        EXPECT_FALSE(loaded.HasKey("b"));
        EXPECT_EQ(loaded.GetString("c"), "three");
    }

    store.DeleteAll();
    EXPECT_TRUE(store.dirty());
    EXPECT_FALSE(store.HasKey("a"));
    ASSERT_TRUE(store.Save());
    // An emptied store still writes a file that loads cleanly. Clearing it once more removes
    // nothing and leaves it clean.
    PreferenceStore loaded(dir.path());
    ASSERT_TRUE(loaded.Load());
    for (const char* key : {"a", "b", "c"}) EXPECT_FALSE(loaded.HasKey(key)) << key;
    loaded.DeleteAll();
    EXPECT_FALSE(loaded.dirty());
}

TEST(PreferenceStore, DirtyOnlyWhenAnEntryChanges) {
    PreferenceStore store;
    store.SetInt("i", 1);
    store.SetFloat("f", 0.f);
    store.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    store.SetString("s", "x");
    ASSERT_TRUE(store.Save());
    EXPECT_FALSE(store.dirty());

    // Plain != would not do for detecting a change: NaN differs from itself, so it would cause a
    // write each time, while 0 and -0 compare equal and that change would be lost.
    store.SetInt("i", 1);
    store.SetFloat("f", 0.f);
    store.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    store.SetString("s", "x");
    EXPECT_FALSE(store.dirty()) << "rewriting the same values must not schedule a write";

    store.SetFloat("f", -0.f);
    EXPECT_TRUE(store.dirty()) << "-0 is a different float";
}

// ---------------------------------------------------------------------------------------------
// Crashes and failures while saving

TEST(PreferenceStoreCrash, DyingAtAnyFileSystemCallLeavesAWholeState) {
    // Remembers whether any run ended with the old state. If none did, no death came before the
    // switch to the new file, and the loop proved little.
    bool sawOld = false;
    // Moves the point of death one call further each time. There is no fixed limit: the loop ends
    // with the first run in which the save finishes before reaching the chosen call, so it adapts
    // when the store adds steps.
    for (int call = 1;; ++call) {
        SCOPED_TRACE("dies at file-system call " + std::to_string(call));
        TempDir dir;
        {
            PreferenceStore setup(dir.path());
            WriteConsistentState(setup, 1);
            ASSERT_TRUE(setup.Save());
            WriteConsistentState(setup, 2);
            ASSERT_TRUE(setup.Save());  // now prefs.json holds 2 and prefs.json.bak holds 1
        }
        // Left over from an earlier cut-off save, so the clean-up steps are part of the run.
        WriteBytes(dir / "prefs.json.bak.tmp", "stale");

        ScriptedFileSystem scripted;
        scripted.dieAtCall = call;
        bool saved;
        {
            // Swallows the errors that a dying save is expected to log.
            LogCapture quiet;
            PreferenceStore store(dir.path(), Using(&scripted));
            WriteConsistentState(store, 3);
            saved = store.Save();
        }
        // Reads through the real file system, as a new process would after the crash.
        const int state = ReadConsistentState(dir.path());
        EXPECT_TRUE(state == 2 || state == 3) << "state " << state;
        // The backup may be missing, but if it is there it must be a whole earlier state, never
        // the state 3 being saved.
        if (fs::exists(dir / "prefs.json.bak")) {
            const int backup = ReadConsistentStateOfFile(dir / "prefs.json.bak");
            EXPECT_TRUE(backup == 1 || backup == 2) << "backup " << backup;
        }
        sawOld |= state == 2;
        // Not having died means the save ran to its end, so here it must report success and the
        // new state must be on disk.
        if (!scripted.died()) {
            EXPECT_TRUE(saved);
            EXPECT_EQ(state, 3);
            break;
        }
    }
    EXPECT_TRUE(sawOld);
}

// Kills a writer process: the browser build's tests run without processes.
#ifndef __EMSCRIPTEN__
TEST(PreferenceStoreCrash, SigkillDuringASaveLoopLeavesAWholeState) {
    // Shared by all rounds: each writer starts from what the previous kill left behind, so damage
    // would carry over and be noticed.
    TempDir dir;
    std::mt19937 rng(20240305);
    int lastObserved = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The writer sends each counter through this pipe once its save has returned true, which
        // tells the parent what must not be lost.
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // Created after the fork, so the child loads its state from disk and shares no store
            // with the parent.
            PreferenceStore store(dir.path());
            store.Load();
            int counter = store.GetInt("k0");
            // Bounded, so a child whose parent vanished cannot run on.
            for (int i = 0; i < 100000; ++i) {
                // The counter goes up by one per save, which is what lets the parent bound how far
                // the disk can be ahead of the reports.
                WriteConsistentState(store, ++counter);
                // _exit skips destructors and exit handlers. Returning instead would let the
                // child's copy of TempDir delete the directory and continue the test in a second
                // process. The codes 2 and 3 tell a failed save from a failed report.
                if (!store.Save()) ::_exit(2);
                // Pipe writes this small are atomic, so the parent reads whole counters even when
                // the kill comes in between.
                if (::write(pipeFds[1], &counter, sizeof counter) != sizeof counter) ::_exit(3);
            }
            ::_exit(0);
        }
        ::close(pipeFds[1]);

        // Reported counters are saves that returned true: those must never be lost.
        int lastReported = lastObserved;
        // Returns false at the end of the pipe. That end only arrives once no writer is left,
        // which is why the parent closes its own copy of the write end first.
        auto readReport = [&] {
            int counter;
            if (::read(pipeFds[0], &counter, sizeof counter) != sizeof counter) return false;
            lastReported = counter;
            return true;
        };
        // Waiting for one to four reports makes sure the child is inside its save loop before the
        // kill.
        const int savesFirst = std::uniform_int_distribution<int>(1, 4)(rng);
        for (int i = 0; i < savesFirst; ++i) ASSERT_TRUE(readReport());
        // A random stretch of yields moves the kill to a random point inside the next saves.
        for (int i = std::uniform_int_distribution<int>(0, 2000)(rng); i > 0; --i) ::sched_yield();
        ::kill(child, SIGKILL);
        int status = 0;
        // The child must be gone before the pipe is drained: then the remaining reports are
        // complete and the loop below comes to an end.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // An exit of its own would mean that a save or a report failed, not that the kill ended
        // the writer.
        EXPECT_TRUE(WIFSIGNALED(status)) << "the writer exited by itself with status " << WEXITSTATUS(status);
        while (readReport()) {
        }
        ::close(pipeFds[0]);

        const int state = ReadConsistentState(dir.path());
        EXPECT_GE(state, lastReported) << "a save that had returned true was lost";
        // The kill can fall between a finished save and its report, and the child reports before
        // it starts the next save. If 12 was the last report, the disk may therefore hold 12 or
        // 13, but not 14.
        EXPECT_LE(state, lastReported + 1);
        EXPECT_GE(state, lastObserved);
        lastObserved = state;
    }
    // A name with "corrupt" would mean that some load during the rounds found a damaged file and
    // moved it aside.
    for (const auto& name : FileNames(dir.path())) EXPECT_EQ(name.find("corrupt"), std::string::npos) << name;
}
#endif

TEST(PreferenceStoreSave, InjectedFailureKeepsTheOldFileAndTheNextSaveWorks) {
    struct Case {
        const char* name;
        ScriptedFileSystem::Fault fault;
        bool shortWrites;
        bool newFileInPlace;  // the failure comes after the rename: only durability is in doubt
        const char* logged;  // null: the C library's own text for the error
    };
    // The call numbers follow the order of steps in a second save: the first rename puts the
    // backup in place and the second one the new file. Reordering those steps in the store means
    // adjusting this table.
    const Case cases[] = {
        {"creating the directory", {Op::MakeDirs, 1, EROFS}, false, false, nullptr},
        {"creating the temp file", {Op::OpenForWrite, 1, EACCES}, false, false, nullptr},
        {"write", {Op::Write, 1, ENOSPC}, false, false, nullptr},
        {"write after a short write", {Op::Write, 2, ENOSPC}, true, false, nullptr},
        {"fsync", {Op::Fsync, 1, EIO}, false, false, "flushing"},
        {"close", {Op::Close, 1, EIO}, false, false, "closing"},
        {"linking the backup", {Op::Link, 1, EACCES}, false, false, nullptr},
        {"renaming the backup", {Op::Rename, 1, EIO}, false, false, nullptr},
        {"renaming the new file", {Op::Rename, 2, EBUSY}, false, false, nullptr},
        {"flushing the directory", {Op::FsyncDir, 1, EIO}, false, true, "power cut"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ScriptedFileSystem scripted;
        scripted.shortWrites = c.shortWrites;
        PreferenceStore store(dir.path(), Using(&scripted));
        WriteConsistentState(store, 1);
        // Creates the file that must survive. Arming comes later, so the numbers in the table
        // count from the second save.
        ASSERT_TRUE(store.Save());

        WriteConsistentState(store, 2);
        scripted.Arm(c.fault);
        {
            LogCapture log;
            EXPECT_FALSE(store.Save());
            // Exactly one line: a failure must not be reported again by each layer it passes
            // through.
            EXPECT_EQ(log.Count(LogLevel::Error), 1);
            EXPECT_TRUE(log.Contains(LogLevel::Error, c.logged ? c.logged : std::strerror(c.fault.error)));
            EXPECT_TRUE(log.Contains(LogLevel::Error, (dir / "prefs.json").string()));
        }
        // Staying dirty is what makes a later save try again, even where the new file is already
        // in place and only its flush failed.
        EXPECT_TRUE(store.dirty());
        // A failed directory flush comes after the rename, so the new state is already visible. In
        // the other cases the old file is untouched.
        EXPECT_EQ(ReadConsistentState(dir.path()), c.newFileInPlace ? 2 : 1);
        for (const auto& name : FileNames(dir.path()))
            EXPECT_TRUE(name == "prefs.json" || name == "prefs.json.bak") << "left behind: " << name;

        scripted.Disarm();
        EXPECT_TRUE(store.Save());
        EXPECT_FALSE(store.dirty());
        EXPECT_EQ(ReadConsistentState(dir.path()), 2);
        // The retry backs up whatever prefs.json held at that moment: state 1 normally, but state
        // 2 where the failed save had already put its file in place.
        EXPECT_EQ(ReadConsistentStateOfFile(dir / "prefs.json.bak"), c.newFileInPlace ? 2 : 1);
    }
}

TEST(PreferenceStoreSave, WithoutHardLinksTheBackupIsACopy) {
    TempDir dir;
    ScriptedFileSystem scripted;
    PreferenceStore store(dir.path(), Using(&scripted));
    WriteConsistentState(store, 1);
    ASSERT_TRUE(store.Save());
    // EPERM is what link reports on Linux for a file system without hard links. It leads to a
    // copy, whereas the EACCES in the table above makes the save fail.
    scripted.Arm({Op::Link, 1, EPERM, true});
    WriteConsistentState(store, 2);
    LogCapture log;
    EXPECT_TRUE(store.Save());
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_EQ(ReadConsistentState(dir.path()), 2);
    EXPECT_EQ(ReadConsistentStateOfFile(dir / "prefs.json.bak"), 1);
}

// ---------------------------------------------------------------------------------------------
// Loading damaged files

// A file around one entry, and `depth` nested empty arrays.
std::string Entry(const std::string& key, const std::string& entry) {
    // Both arguments are pasted in without escaping, so a caller can pass broken JSON or smuggle
    // in a second entry.
    return R"({"format": "citybus-prefs", "version": 1, "entries": {")" + key + "\": " + entry + "}}";
}
// Nested(3) gives "[[[]]]".
std::string Nested(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
}

TEST(PreferenceStoreLoad, DamagedFileIsKeptAsideAndTheBackupOrNothingIsUsed) {
    // Taken from a real save, so the truncated case breaks a file the store itself would write,
    // not an imitation.
    std::string wholeFile;
    {
        TempDir scratch;
        PreferenceStore store(scratch.path());
        WriteConsistentState(store, 9);
        ASSERT_TRUE(store.Save());
        wholeFile = ReadBytes(scratch / "prefs.json");
    }
    // The last field is a fragment the error message must contain, which proves that the file was
    // rejected for the intended reason.
    struct Case {
        const char* name;
        std::string bytes;
        const char* logged;
    };
    // The cases pass different stages. 3 MB of text stays under the size bound and reaches the
    // type checks, while 5 MB is refused for its size. The deep nesting would exhaust the stack of
    // a parser that recurses without a limit. In the garbage case the literal is split because the
    // E of ELF would otherwise be read as a further hex digit.
    const Case cases[] = {
        {"truncated", wholeFile.substr(0, wholeFile.size() / 2), "not valid JSON"},
        {"garbage",
         "\x7f"
         "ELF\x00\xff\xfe garbage {{"s,
         "not valid JSON"},
        {"empty", "", "is empty"},
        {"not an object", "[1, 2]", "not a JSON object"},
        {"other format", R"({"format": "other", "version": 1, "entries": {}})",
         "\"format\": \"citybus-prefs\""},
        {"newer version", R"({"format": "citybus-prefs", "version": 2, "entries": {}})", "version 2"},
        {"no entries", R"({"format": "citybus-prefs", "version": 1})", "\"entries\""},
        {"entry of no type", R"({"format": "citybus-prefs", "version": 1, "entries": {"a": {}}})",
         "entry \"a\""},
        {"int as text", R"({"format": "citybus-prefs", "version": 1, "entries": {"a": {"int": "3"}}})",
         "32-bit"},
        {"int too large",
         R"({"format": "citybus-prefs", "version": 1, "entries": {"a": {"int": 2147483648}}})", "32-bit"},
        {"float of a string",
         R"({"format": "citybus-prefs", "version": 1, "entries": {"a": {"float": "x"}}})", "not a number"},
        {"80,000 nested arrays in a value", Entry("a", R"({"int": )" + Nested(80'000) + "}"), "deeper than"},
        {"80,000 nested arrays at the top", Nested(80'000), "deeper than"},
        {"3 MB of text where an int belongs", Entry("a", R"({"int": ")" + std::string(3 << 20, 'x') + "\"}"),
         "32-bit"},
        {"3 MB key of no type", Entry(std::string(3 << 20, 'k'), "{}"), "not an object with exactly one"},
        {"larger than the bound", Entry("a", R"({"string": ")" + std::string(5 << 20, 'x') + "\"}"), "larger than"},
        {"NaN literal", Entry("a", R"({"float": NaN})"), "not valid JSON"},
        {"number beyond a double", Entry("a", R"({"float": 1e400})"), "not valid JSON"},
        {"integer beyond 64 bits", Entry("a", R"({"int": 123456789012345678901234567890})"), "32-bit"},
        {"string that is not UTF-8", Entry("a", "{\"string\": \"\xff\xfe\"}"), "not valid JSON"},
        {"version of the wrong type", R"({"format": "citybus-prefs", "version": "1", "entries": {}})", "integer"},
    };
    for (const Case& c : cases) {
        for (bool withBackup : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (withBackup ? ", with backup" : ", no backup"));
            TempDir dir;
            const fs::path main = dir / "prefs.json";
            // The fixed clock makes the name of the file kept aside predictable.
            const fs::path aside = dir.path() / ("prefs.json.corrupt-"s + kFixedStamp);
            if (withBackup) {
                // A real save renamed to the backup name gives a good backup, and the damaged
                // bytes are then written as the main file.
                PreferenceStore store(dir.path());
                WriteConsistentState(store, 5);
                ASSERT_TRUE(store.Save());
                fs::rename(main, dir / "prefs.json.bak");
            }
            WriteBytes(main, c.bytes);

            PreferenceStore store(dir.path(), Using(nullptr, [] { return kFixedTime; }));
            {
                LogCapture log;
                // Load returns false even when the backup supplied the values, so the caller
                // learns that something was wrong.
                EXPECT_FALSE(store.Load());
                for (const LogEntry& line : log.entries())
                    EXPECT_LT(line.message.size(), 600u) << "a long value is quoted, not dumped";
                // The trailing space matters: without it, the longer name of the file kept aside
                // would also match, since it begins with the main file's path.
                EXPECT_TRUE(log.Contains(LogLevel::Error, main.string() + " "));
                EXPECT_TRUE(log.Contains(LogLevel::Error, c.logged));
                EXPECT_TRUE(log.Contains(LogLevel::Error, aside.string()));
            }
            // Moved, not copied: the main name is free again, and the bytes under the new name are
            // unchanged.
            EXPECT_FALSE(fs::exists(main));
            EXPECT_EQ(ReadBytes(aside), c.bytes);
            EXPECT_EQ(store.GetInt("k0"), withBackup ? 5 : 0);
            EXPECT_EQ(store.HasKey("label"), withBackup);
            // The next start, before anything was saved, finds the same state.
            EXPECT_EQ(ReadConsistentState(dir.path()), withBackup ? 5 : 0);

            // Several saves in a row replace both the main file and the backup, which would expose
            // a save that touches the file kept aside.
            WriteConsistentState(store, 6);
            ASSERT_TRUE(store.Save());
            ASSERT_TRUE(store.Save());
            WriteConsistentState(store, 7);
            ASSERT_TRUE(store.Save());
            EXPECT_EQ(ReadBytes(aside), c.bytes) << "the damaged file must never be replaced";
            EXPECT_EQ(ReadConsistentState(dir.path()), 7);
        }
    }
}

TEST(PreferenceStoreLoad, DamagedBackupIsKeptAsideTooAndNamesNeverCollide) {
    TempDir dir;
    const std::string stamp = kFixedStamp;
    // Occupies the name that the fixed clock will produce. The damaged main file then has to take
    // the suffix -1, while the backup's name has its own prefix and needs none.
    WriteBytes(dir.path() / ("prefs.json.corrupt-" + stamp), "from an earlier start");
    WriteBytes(dir / "prefs.json", "{\"format\": ");
    WriteBytes(dir / "prefs.json.bak", "not json either");

    PreferenceStore store(dir.path(), Using(nullptr, [] { return kFixedTime; }));
    LogCapture log;
    EXPECT_FALSE(store.Load());
    // One error for each of the two damaged files.
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
    EXPECT_FALSE(store.HasKey("k0"));
    WriteConsistentState(store, 1);
    ASSERT_TRUE(store.Save());
    WriteConsistentState(store, 2);
    ASSERT_TRUE(store.Save());  // this one links prefs.json to .bak: the damaged .bak must be gone by then

    EXPECT_EQ(ReadBytes(dir.path() / ("prefs.json.corrupt-" + stamp)), "from an earlier start");
    EXPECT_EQ(ReadBytes(dir.path() / ("prefs.json.corrupt-" + stamp + "-1")), "{\"format\": ");
    EXPECT_EQ(ReadBytes(dir.path() / ("prefs.json.bak.corrupt-" + stamp)), "not json either");
    EXPECT_EQ(ReadConsistentStateOfFile(dir / "prefs.json.bak"), 1);
}

TEST(PreferenceStoreLoad, SavingWaitsUntilADamagedFileCouldBeMovedAside) {
    TempDir dir;
    const std::string damaged = "{\"format\": \"citybus-prefs\", \"vers";
    WriteBytes(dir / "prefs.json", damaged);
    ScriptedFileSystem scripted;
    // Sticky, so that moving the file aside fails during the load and again when the save retries
    // it.
    scripted.Arm({Op::Rename, 1, EACCES, true});
    PreferenceStore store(dir.path(), Using(&scripted, [] { return kFixedTime; }));
    LogCapture log;
    EXPECT_FALSE(store.Load());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "could not move it aside"));

    WriteConsistentState(store, 1);
    log.Clear();
    // Saving would overwrite the only copy of the damaged bytes, so it has to fail for as long as
    // they cannot be moved.
    EXPECT_FALSE(store.Save());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Permission denied"));
    EXPECT_EQ(ReadBytes(dir / "prefs.json"), damaged);

    scripted.Disarm();
    // The save first completes the pending move and then writes, without needing another load.
    EXPECT_TRUE(store.Save());
    EXPECT_EQ(ReadBytes(dir.path() / ("prefs.json.corrupt-"s + kFixedStamp)), damaged);
    EXPECT_EQ(ReadConsistentState(dir.path()), 1);
}

TEST(PreferenceStoreLoad, OddButValidFilesLoad) {
    struct Case {
        const char* name;
        std::string bytes;
        std::int32_t a;
    };
    // Entry pastes its text in raw, so the first two cases contain a second entry. The brackets in
    // the second case are inside a string and must not count towards the nesting depth. The third
    // has the smallest integer with white space all around.
    const Case cases[] = {
        {"duplicate keys: the last one wins", Entry("a", R"({"int": 1}, "a": {"int": 2})"), 2},
        {"nested as deep as the bound allows", Entry("a", R"({"int": 3}, "b": {"string": "[[[[[[[[[[[[[[[[[[[["})"), 3},
        {"byte-order mark-free, spaced out", "\n\t " + Entry("a", "{ \"int\" : -2147483648 }") + " \n", INT32_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteBytes(dir / "prefs.json", c.bytes);
        PreferenceStore store(dir.path());
        LogCapture log;
        EXPECT_TRUE(store.Load());
        EXPECT_EQ(log.Count(LogLevel::Error), 0);
        // 99 is none of the expected values, so it would reveal a missing entry.
        EXPECT_EQ(store.GetInt("a", 99), c.a);
    }
}

// A file that exists but cannot be read is not damaged: it stays, its backup stays, and nothing
// saved this run may replace either; the next start, with the disk healthy, finds both intact.
TEST(PreferenceStoreLoad, UnreadableFileIsLeftAloneAndNothingIsSaved) {
    struct Case {
        const char* name;
        bool mainPresent;
        int failingRead;  // which ReadWholeFile call fails
        int error;
        int loadedCounter;
    };
    // Reads are counted even when the file is missing: without prefs.json the attempt to read it
    // is call 1 and the backup is call 2. The last number is what the store holds afterwards, 5
    // from the backup or 0 for nothing.
    const Case cases[] = {
        {"prefs.json, I/O error", true, 1, EIO, 5},
        {"prefs.json, permission", true, 1, EACCES, 5},
        {"the backup with prefs.json missing", false, 2, EIO, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        {
            // Two saves leave state 6 in prefs.json and state 5 in the backup, so the value read
            // back tells which file it came from.
            PreferenceStore seed(dir.path());
            WriteConsistentState(seed, 5);
            ASSERT_TRUE(seed.Save());
            WriteConsistentState(seed, 6);
            ASSERT_TRUE(seed.Save());
        }
        if (!c.mainPresent) fs::remove(dir / "prefs.json");
        const std::string mainBefore = c.mainPresent ? ReadBytes(dir / "prefs.json") : "";
        const std::string backupBefore = ReadBytes(dir / "prefs.json.bak");

        ScriptedFileSystem scripted;
        scripted.Arm({Op::ReadWholeFile, c.failingRead, c.error});
        PreferenceStore store(dir.path(), Using(&scripted));
        LogCapture log;
        EXPECT_FALSE(store.Load());
        // The failed read puts the store in a read-only mode for the rest of its life, even after
        // the disk recovers below.
        EXPECT_TRUE(store.readOnly());
        EXPECT_TRUE(log.Contains(LogLevel::Error, "cannot be read"));
        EXPECT_TRUE(log.Contains(LogLevel::Error, "nothing is saved this run"));
        EXPECT_EQ(store.GetInt("k0"), c.loadedCounter);

        scripted.Disarm();
        WriteConsistentState(store, 7);
        log.Clear();
        // Two explicit saves and twenty frames over almost five seconds all refuse to write, yet
        // only the first refusal is logged.
        EXPECT_FALSE(store.Save());
        EXPECT_FALSE(store.Save());
        for (double t = 0; t < 5; t += 0.25) store.OnFrameEnd(t);
        EXPECT_EQ(log.Count(LogLevel::Error), 1) << "said once, not once a second";
        EXPECT_TRUE(store.dirty());

        std::vector<std::string> expected = {"prefs.json.bak"};
        if (c.mainPresent) expected.insert(expected.begin(), "prefs.json");
        // No temp file and no file kept aside: the unreadable file may be perfectly good, so it is
        // not treated as damaged.
        EXPECT_EQ(FileNames(dir.path()), expected);
        if (c.mainPresent) EXPECT_EQ(ReadBytes(dir / "prefs.json"), mainBefore);
        EXPECT_EQ(ReadBytes(dir / "prefs.json.bak"), backupBefore);
        // With the real file system the newest state is found again: 6 from prefs.json, or 5 from
        // the backup where the main file was removed.
        EXPECT_EQ(ReadConsistentState(dir.path()), c.mainPresent ? 6 : 5);
    }
}

// The temp names are opened exclusively and without following links, after removing whatever
// holds the name: a planted symlink is replaced, never written through.
TEST(PreferenceStoreSave, SymlinksAtTheTempNamesAreNotFollowed) {
    for (const char* tempName : {"prefs.json.tmp", "prefs.json.bak.tmp"}) {
        SCOPED_TRACE(tempName);
        TempDir dir;
        TempDir elsewhere;
        // Lies in another directory, so nothing the store does in its own directory can change it
        // except by following the link.
        const fs::path victim = elsewhere / "victim";
        WriteBytes(victim, "must survive");
        PreferenceStore store(dir.path());
        WriteConsistentState(store, 1);
        ASSERT_TRUE(store.Save());
        // Planted after the first save, because only a save that finds an existing prefs.json has
        // a backup to make and so uses both temp names.
        fs::create_symlink(victim, dir / tempName);
        WriteConsistentState(store, 2);
        ASSERT_TRUE(store.Save());
        EXPECT_EQ(ReadBytes(victim), "must survive");
        // A link opened or renamed as it stands would end up as prefs.json itself.
        EXPECT_FALSE(fs::is_symlink(dir / "prefs.json"));
        EXPECT_EQ(ReadConsistentState(dir.path()), 2);
        EXPECT_EQ(ReadConsistentStateOfFile(dir / "prefs.json.bak"), 1);
    }
}

// The platform's other records go through the same exclusive temp file.
TEST(WriteFileAtomically, ReplacesAStaleTempFileAndNeverWritesThroughASymlink) {
    TempDir dir;
    TempDir elsewhere;
    WriteBytes(elsewhere / "victim", "must survive");
    const fs::path file = dir / "record.json";
    // Creating a file exclusively fails if the name is taken, so a leftover like this would block
    // every later write unless it is removed first.
    WriteBytes(dir / "record.json.tmp", "left by a killed write");
    std::string failure;
    ASSERT_TRUE(WriteFileAtomically(PosixFileSystem::Instance(), file, "one", failure)) << failure;
    EXPECT_EQ(ReadBytes(file), "one");
    fs::create_symlink(elsewhere / "victim", dir / "record.json.tmp");
    ASSERT_TRUE(WriteFileAtomically(PosixFileSystem::Instance(), file, "two", failure)) << failure;
    EXPECT_EQ(ReadBytes(file), "two");
    EXPECT_EQ(ReadBytes(elsewhere / "victim"), "must survive");
    // Neither a temp file nor a backup remains: backups belong to the preference store, not to
    // this function.
    EXPECT_EQ(FileNames(dir.path()), std::vector<std::string>{"record.json"});
}

TEST(PreferenceStoreSave, AStateBeyondTheSizeBoundIsNotWritten) {
    TempDir dir;
    PreferenceStore store(dir.path());
    WriteConsistentState(store, 1);
    ASSERT_TRUE(store.Save());
    // The value alone is as large as the bound, so the keys and punctuation around it push the
    // file over the limit.
    store.SetString("huge", std::string(PreferenceStore::kMaxFileBytes, 'x'));
    LogCapture log;
    // Load refuses files above the same bound, so writing this one would turn a successful save
    // into a damaged file at the next start.
    EXPECT_FALSE(store.Save());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "MiB a saved state may be"));
    EXPECT_EQ(ReadConsistentState(dir.path()), 1);
}

// A caller that found an entry it cannot decode: the file it came from is kept under a corrupt-
// name before any save, stays in place until the next save, and never becomes the backup.
TEST(PreferenceStoreLoad, DamagedEntryKeepsItsFileAndTheGoodBackup) {
    // Leaves state 5 as the backup and state 6 plus a bad value in the main file. That value is an
    // ordinary string to the store, so loading succeeds and only the caller can tell that it is
    // useless.
    auto seed = [](const fs::path& dir) {
        PreferenceStore store(dir);
        WriteConsistentState(store, 5);
        EXPECT_TRUE(store.Save());
        WriteConsistentState(store, 6);
        store.SetString("coded", "garbage");
        EXPECT_TRUE(store.Save());
    };
    const fs::path aside = "prefs.json.corrupt-"s + kFixedStamp;
    {
        SCOPED_TRACE("from prefs.json");
        TempDir dir;
        seed(dir.path());
        const std::string damaged = ReadBytes(dir / "prefs.json");
        const std::string goodBackup = ReadBytes(dir / "prefs.json.bak");
        PreferenceStore store(dir.path(), Using(nullptr, [] { return kFixedTime; }));
        ASSERT_TRUE(store.Load());
        LogCapture log;
        // The key finds the entry, and the second argument is the name shown in the log. The
        // second call finds nothing left to discard and must neither log nor copy again.
        store.DiscardDamagedEntry("coded", "Logical_Name", "cannot be decrypted");
        store.DiscardDamagedEntry("coded", "Logical_Name", "cannot be decrypted");
        EXPECT_TRUE(log.Contains(LogLevel::Error, "\"Logical_Name\" cannot be decrypted"));
        EXPECT_TRUE(log.Contains(LogLevel::Error, aside.string()));
        EXPECT_EQ(log.Count(LogLevel::Error), 2) << "one line for the entry, one for the copy";
        EXPECT_FALSE(store.HasKey("coded"));
        EXPECT_EQ(ReadBytes(dir.path() / aside), damaged);
        // Discarding changes only memory and adds a copy. The main file is rewritten by the next
        // save.
        EXPECT_EQ(ReadBytes(dir / "prefs.json"), damaged) << "a kill now finds the same state";

        ASSERT_TRUE(store.Save());
        // Normally a save turns the current file into the backup. Here that would replace a good
        // backup with the file that holds the bad entry, so this one save skips the step.
        EXPECT_EQ(ReadBytes(dir / "prefs.json.bak"), goodBackup);
        EXPECT_EQ(ReadConsistentState(dir.path()), 6);
        WriteConsistentState(store, 7);
        ASSERT_TRUE(store.Save());
        // From the second save on the backup moves along again, because the current file is now a
        // good one.
        EXPECT_EQ(ReadConsistentStateOfFile(dir / "prefs.json.bak"), 6);
        EXPECT_EQ(ReadBytes(dir.path() / aside), damaged);
    }
    {
        SCOPED_TRACE("the copy cannot be made: no save until it can");
        TempDir dir;
        seed(dir.path());
        const std::string damaged = ReadBytes(dir / "prefs.json");
        ScriptedFileSystem scripted;
        PreferenceStore store(dir.path(), Using(&scripted, [] { return kFixedTime; }));
        ASSERT_TRUE(store.Load());
        // The copy is made with a hard link. EIO counts as a real failure here, so the file cannot
        // be preserved.
        scripted.Arm({Op::Link, 1, EIO, true});
        LogCapture log;
        store.DiscardDamagedEntry("coded", "Logical_Name", "is empty");
        // Without a preserved copy, saving would destroy the only record of the damaged entry.
        EXPECT_FALSE(store.Save());
        EXPECT_TRUE(log.Contains(LogLevel::Error, "not saving"));
        EXPECT_EQ(ReadBytes(dir / "prefs.json"), damaged);
        scripted.Disarm();
        ASSERT_TRUE(store.Save());
        EXPECT_EQ(ReadBytes(dir.path() / aside), damaged);
        EXPECT_EQ(ReadConsistentStateOfFile(dir / "prefs.json.bak"), 5);
    }
    {
        SCOPED_TRACE("from the backup, prefs.json missing");
        TempDir dir;
        seed(dir.path());
        // Replaces the good backup with the file holding the bad entry and leaves no main file, so
        // the load has to use the backup.
        fs::rename(dir / "prefs.json", dir / "prefs.json.bak");
        const std::string damaged = ReadBytes(dir / "prefs.json.bak");
        PreferenceStore store(dir.path(), Using(nullptr, [] { return kFixedTime; }));
        ASSERT_TRUE(store.Load());
        store.DiscardDamagedEntry("coded", "Logical_Name", "is empty");
        // The copy is named after the file the entries came from, here the backup.
        EXPECT_EQ(ReadBytes(dir.path() / ("prefs.json.bak.corrupt-"s + kFixedStamp)), damaged);
        ASSERT_TRUE(store.Save());
        // Two saves are needed to check the backup: the first creates prefs.json, and the second
        // turns that file, state 6, into the backup.
        WriteConsistentState(store, 7);
        ASSERT_TRUE(store.Save());
        EXPECT_EQ(ReadConsistentStateOfFile(dir / "prefs.json.bak"), 6);
        EXPECT_EQ(ReadConsistentState(dir.path()), 7);
    }
}

// ---------------------------------------------------------------------------------------------
// Write-behind

// Frames at 64 per second, so frame times and their differences are exact.
double FrameTime(int frame) {
    // 1/64 is a power of two, so differences are exact: frame 65 minus frame 1 is exactly one
    // second. At 60 frames per second rounding could land just short of it.
    return frame / 64.0;
}

TEST(PreferenceStoreWriteBehind, WritesAtMostOncePerSecond) {
    TempDir dir;
    ScriptedFileSystem counting;
    PreferenceStore store(dir.path(), Using(&counting));
    // One directory flush ends every save (a file system without hard links opens a second file).
    auto writes = [&] { return counting.Count(Op::FsyncDir); };
    // Opens its own store on the real file system, so looking at the disk does not add to the
    // counted calls.
    auto coinsOnDisk = [&] {
        PreferenceStore onDisk(dir.path());
        EXPECT_TRUE(onDisk.Load());
        return onDisk.GetInt("coins");
    };

    store.OnFrameEnd(FrameTime(0));
    EXPECT_EQ(writes(), 0) << "nothing changed";

    // Frame 1 writes at once because there was no earlier write. Frames 2 to 64 lie less than a
    // second after it and only update memory.
    for (int frame = 1; frame <= 64; ++frame) {  // a change in every frame for a second
        store.SetInt("coins", frame);
        store.OnFrameEnd(FrameTime(frame));
    }
    EXPECT_EQ(writes(), 1);
    EXPECT_EQ(coinsOnDisk(), 1);
    store.OnFrameEnd(FrameTime(65));  // one second after the first write
    EXPECT_EQ(writes(), 2);
    // The delayed write takes the latest value, 64. The ones in between never reach the disk.
    EXPECT_EQ(coinsOnDisk(), 64);

    for (int frame = 66; frame < 320; ++frame) store.OnFrameEnd(FrameTime(frame));
    EXPECT_EQ(writes(), 2) << "no change, no write";
    store.SetInt("coins", 100);
    store.OnFrameEnd(FrameTime(320));
    EXPECT_EQ(writes(), 3) << "a change long after the last write goes out at once";

    // An explicit Save counts as an attempt: the write-behind waits a second from it.
    store.SetInt("coins", 101);
    ASSERT_TRUE(store.Save());
    // Save takes no time argument, so the waiting second starts at the next frame end, frame 400.
    // Frame 463 is 63/64 of a second later and still waits, while frame 464 completes the second.
    store.OnFrameEnd(FrameTime(400));
    store.SetInt("coins", 102);
    store.OnFrameEnd(FrameTime(401));
    store.OnFrameEnd(FrameTime(463));
    EXPECT_EQ(writes(), 4);
    store.OnFrameEnd(FrameTime(464));
    EXPECT_EQ(writes(), 5);
    EXPECT_FALSE(store.dirty());
    EXPECT_EQ(coinsOnDisk(), 102);
}

TEST(PreferenceStoreWriteBehind, RetriesAFailingDiskOncePerSecond) {
    TempDir dir;
    ScriptedFileSystem scripted;
    PreferenceStore store(dir.path(), Using(&scripted));
    scripted.Arm({Op::Write, 1, ENOSPC, true});
    // Counts opened files. No prefs.json exists yet, so there is no backup to make and each
    // attempt opens just one.
    auto attempts = [&] { return scripted.Count(Op::OpenForWrite); };
    LogCapture log;

    store.SetInt("coins", 1);
    // Frames 0 to 63 span just under a second, so only frame 0 tries to save. A failed attempt
    // starts the waiting time just as a successful one does, which also limits the log to one
    // line.
    for (int frame = 0; frame < 64; ++frame) store.OnFrameEnd(FrameTime(frame));
    EXPECT_EQ(attempts(), 1);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(store.dirty());

    scripted.Disarm();
    // Exactly one second after the failed attempt, the change that is still pending goes out
    // without a new Set call.
    store.OnFrameEnd(FrameTime(64));
    EXPECT_EQ(attempts(), 2);
    EXPECT_FALSE(store.dirty());
    PreferenceStore onDisk(dir.path());
    ASSERT_TRUE(onDisk.Load());
    EXPECT_EQ(onDisk.GetInt("coins"), 1);
}

// ---------------------------------------------------------------------------------------------
// The static facade and the data directory

TEST(PlayerPrefs, ForwardsToTheCurrentStoreElseToMemory) {
    // The test depends on no store being current. Without one, the facade works on values held in
    // memory.
    ASSERT_EQ(PreferenceStore::Current(), nullptr);
    // The memory store outlives a single test, so it is cleared here and again at the end.
    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetInt("x", 1);
    EXPECT_EQ(PlayerPrefs::GetInt("x"), 1);
    EXPECT_TRUE(PlayerPrefs::Save());
    {
        TempDir dir;
        PreferenceStore store(dir.path());
        PreferenceStore::SetCurrent(&store);
        // The value set in memory does not carry over: making a store current switches between
        // stores and copies nothing.
        EXPECT_FALSE(PlayerPrefs::HasKey("x"));
        PlayerPrefs::SetString("name", "Ana");
        PlayerPrefs::SetFloat("volume", 0.5f);
        PlayerPrefs::SetInt("coins", 3);
        PlayerPrefs::DeleteKey("coins");
        EXPECT_EQ(store.GetString("name"), "Ana");
        EXPECT_EQ(PlayerPrefs::GetFloat("volume"), 0.5f);
        EXPECT_FALSE(store.HasKey("coins"));
        EXPECT_TRUE(PlayerPrefs::Save());
        EXPECT_TRUE(fs::exists(dir / "prefs.json"));
    }
    EXPECT_EQ(PreferenceStore::Current(), nullptr) << "a destroyed store must not stay current";
    // The memory store was not touched in the meantime, so its old value is visible again.
    EXPECT_EQ(PlayerPrefs::GetInt("x"), 1);
    EXPECT_EQ(PlayerPrefs::GetString("name", "none"), "none");
    PlayerPrefs::DeleteAll();
}

// Sets an environment variable for one scope, or unsets it when the value is null, and then
// restores what was there before. It keeps the name only as a pointer, so that string must outlive
// the object; the tests pass literals.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied before the change, because setenv may invalidate the pointer
        // that getenv returned. The optional keeps an unset variable apart from an empty one, so
        // the destructor can restore either.
        if (const char* old = std::getenv(name)) old_ = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(ResolveDataDir, CommandLineThenXdgThenHome) {
    struct Case {
        std::optional<std::string> cli;
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // A directory from the command line is used as given, even a relative one, and without adding
    // a subdirectory; an empty one counts as absent. An XDG_DATA_HOME that is unset, empty or
    // relative is skipped in favour of the default below HOME.
    const Case cases[] = {
        {"/games/save", "/xdg", "/home/ana", "/games/save"},
        {"relative/save", "/xdg", "/home/ana", "relative/save"},
        {"", "/xdg", "/home/ana", "/xdg/citybus"},
        {std::nullopt, "/xdg", "/home/ana", "/xdg/citybus"},
        {std::nullopt, nullptr, "/home/ana", "/home/ana/.local/share/citybus"},
        {std::nullopt, "", "/home/ana", "/home/ana/.local/share/citybus"},
        {std::nullopt, "relative/xdg", "/home/ana", "/home/ana/.local/share/citybus"},
    };
    for (const Case& c : cases) {
        // Both variables are set again for each case and restored at the end of each pass, so no
        // case depends on the one before or on the machine's own environment.
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(ResolveDataDir(c.cli), fs::path(c.expected))
            << c.cli.value_or("(none)") << " " << (c.xdg ? c.xdg : "(unset)");
    }
}

}  // namespace
}  // namespace engine
