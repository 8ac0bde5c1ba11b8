#include "platform/core/atomic_file.h"

#include <cerrno>
#include <cstring>

#include "platform/core/prefs.h"

namespace engine {

namespace {

std::string Step(const char* what, const std::filesystem::path& path, int err) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(err);
}

}  // namespace

bool WriteFileAtomically(FileSystem& fs, const std::filesystem::path& file, const std::string& contents,
                         std::string& failure) {
    const std::filesystem::path dir = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    std::filesystem::path temp = file;
    temp += ".tmp";
    if (int err = fs.MakeDirs(dir)) {
        failure = Step("creating the directory", dir, err);
        return false;
    }
    // A temp file left by a write that was cut off, or a planted symlink: OpenForWrite is
    // exclusive and does not follow links, and unlink removes the link, not its target.
    if (int err = fs.Unlink(temp); err && err != ENOENT) {
        failure = Step("removing the stale", temp, err);
        return false;
    }
    int fd = -1;
    if (int err = fs.OpenForWrite(temp, fd)) {
        failure = Step("creating", temp, err);
        return false;
    }
    int err = 0;
    for (std::size_t done = 0; done < contents.size() && !err;) {
        std::size_t written = 0;
        err = fs.Write(fd, contents.data() + done, contents.size() - done, written);
        if (!err && written == 0) err = EIO;  // no progress and no reason: do not spin
        done += written;
    }
    if (err) failure = Step("writing", temp, err);
    if (!err && (err = fs.Fsync(fd))) failure = Step("flushing", temp, err);
    if (int closeErr = fs.Close(fd); closeErr && !err) {
        err = closeErr;
        failure = Step("closing", temp, err);
    }
    if (!err && (err = fs.Rename(temp, file))) failure = Step("renaming it to", file, err);
    if (err) {
        fs.Unlink(temp);
        return false;
    }
    // The new contents are in place; a failed directory flush only leaves the rename unconfirmed.
    if (int dirErr = fs.FsyncDir(dir)) {
        failure = Step("flushing the directory", dir, dirErr);
        return false;
    }
    return true;
}

}  // namespace engine
