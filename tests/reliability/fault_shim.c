// LD_PRELOAD library that makes file calls on one directory fail or kill the process, so the
// reliability scripts can drive the real binary through disk faults and kills inside a save.
//
//   CITYBUS_FAULT_DIR    only paths starting with this prefix (and descriptors opened on them)
//   CITYBUS_FAULT_OPS    comma list of open, openw (opens for writing only: a read-only disk),
//                        write, fsync, rename, link, read, mkdir
//   CITYBUS_FAULT_ERRNO  EIO, ENOSPC, EROFS or EACCES (default EIO)
//   CITYBUS_FAULT_MODE   once (the first matching call fails) or always (default once)
//   CITYBUS_FAULT_KILL_AT N  raise SIGKILL at the Nth call of any listed kind on the directory,
//                        before it happens (with no CITYBUS_FAULT_OPS: every kind counts)
//   CITYBUS_FAULT_LOG    file to which each injected fault appends one line
//
// Descriptors are followed from open to close so write, fsync and read can be matched to paths.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

enum { kOpen = 1, kWrite = 2, kFsync = 4, kRename = 8, kLink = 16, kRead = 32, kMkdir = 64, kOpenWrite = 128 };
enum { kMaxFd = 65536 };

static int g_ready;
static const char* g_dir;
static size_t g_dirLen;
static int g_ops;
static int g_errno = EIO;
static int g_always;
static long g_killAt;
static long g_calls;
static int g_failedOnce;
static const char* g_log;
static unsigned char g_watched[kMaxFd];

// Runs when the library loads, before the program's threads exist; the calls below only re-check.
__attribute__((constructor)) static void Init(void) {
    if (g_ready) return;
    g_ready = 1;
    g_dir = getenv("CITYBUS_FAULT_DIR");
    g_dirLen = g_dir ? strlen(g_dir) : 0;
    const char* ops = getenv("CITYBUS_FAULT_OPS");
    if (ops) {
        if (strstr(ops, "openw")) g_ops |= kOpenWrite;
        else if (strstr(ops, "open")) g_ops |= kOpen;
        if (strstr(ops, "write")) g_ops |= kWrite;
        if (strstr(ops, "fsync")) g_ops |= kFsync;
        if (strstr(ops, "rename")) g_ops |= kRename;
        if (strstr(ops, "link")) g_ops |= kLink;
        if (strstr(ops, "read")) g_ops |= kRead;
        if (strstr(ops, "mkdir")) g_ops |= kMkdir;
    }
    const char* e = getenv("CITYBUS_FAULT_ERRNO");
    if (e && strcmp(e, "ENOSPC") == 0) g_errno = ENOSPC;
    if (e && strcmp(e, "EROFS") == 0) g_errno = EROFS;
    if (e && strcmp(e, "EACCES") == 0) g_errno = EACCES;
    const char* mode = getenv("CITYBUS_FAULT_MODE");
    g_always = mode && strcmp(mode, "always") == 0;
    const char* kill = getenv("CITYBUS_FAULT_KILL_AT");
    g_killAt = kill ? atol(kill) : 0;
    g_log = getenv("CITYBUS_FAULT_LOG");
}

static int Under(const char* path) {
    return g_dirLen && path && strncmp(path, g_dir, g_dirLen) == 0;
}

static void Note(const char* what, const char* path) {
    if (!g_log) return;
    static int (*realOpen)(const char*, int, ...);
    if (!realOpen) realOpen = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
    int fd = realOpen(g_log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    char line[1024];
    int n = snprintf(line, sizeof line, "%s %s %s\n", what, path ? path : "(fd)", strerror(g_errno));
    static ssize_t (*realWrite)(int, const void*, size_t);
    if (!realWrite) realWrite = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    if (n > 0) realWrite(fd, line, (size_t)n < sizeof line ? (size_t)n : sizeof line - 1);
    close(fd);
}

// Called for every call on the directory: 0 to let it through, else the errno to fail with.
static int Decide(int op, const char* what, const char* path) {
    Init();
    if (g_killAt && (!g_ops || (g_ops & op))) {
        if (__atomic_add_fetch(&g_calls, 1, __ATOMIC_SEQ_CST) >= g_killAt) raise(SIGKILL);
        return 0;
    }
    if (!(g_ops & op)) return 0;
    if (!g_always && g_failedOnce) return 0;
    g_failedOnce = 1;
    Note(what, path);
    return g_errno;
}

static int WatchedFd(int fd) {
    return fd >= 0 && fd < kMaxFd && g_watched[fd];
}

#define REAL(name) \
    static __typeof__(&name) real_##name; \
    if (!real_##name) real_##name = (__typeof__(&name))dlsym(RTLD_NEXT, #name)

static int OpenCommon(int dirfd, const char* path, int flags, mode_t mode, int at, const char* name) {
    Init();
    const int writing = (flags & (O_WRONLY | O_RDWR | O_CREAT)) != 0;
    int err = Under(path) ? Decide(writing && (g_ops & kOpenWrite) ? kOpenWrite : kOpen, name, path) : 0;
    if (err) {
        errno = err;
        return -1;
    }
    int fd;
    if (at) {
        REAL(openat);
        fd = real_openat(dirfd, path, flags, mode);
    } else {
        REAL(open);
        fd = real_open(path, flags, mode);
    }
    if (fd >= 0 && fd < kMaxFd) g_watched[fd] = (unsigned char)Under(path);
    return fd;
}

int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = (mode_t)va_arg(ap, int);
        va_end(ap);
    }
    return OpenCommon(AT_FDCWD, path, flags, mode, 0, "open");
}
int open64(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = (mode_t)va_arg(ap, int);
        va_end(ap);
    }
    return OpenCommon(AT_FDCWD, path, flags, mode, 0, "open");
}
int openat(int dirfd, const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = (mode_t)va_arg(ap, int);
        va_end(ap);
    }
    return OpenCommon(dirfd, path, flags, mode, 1, "openat");
}
int openat64(int dirfd, const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = (mode_t)va_arg(ap, int);
        va_end(ap);
    }
    return OpenCommon(dirfd, path, flags, mode, 1, "openat");
}

int close(int fd) {
    REAL(close);
    if (fd >= 0 && fd < kMaxFd) g_watched[fd] = 0;
    return real_close(fd);
}

ssize_t write(int fd, const void* data, size_t size) {
    REAL(write);
    if (WatchedFd(fd)) {
        int err = Decide(kWrite, "write", NULL);
        if (err) {
            errno = err;
            return -1;
        }
    }
    return real_write(fd, data, size);
}

ssize_t read(int fd, void* data, size_t size) {
    REAL(read);
    if (WatchedFd(fd)) {
        int err = Decide(kRead, "read", NULL);
        if (err) {
            errno = err;
            return -1;
        }
    }
    return real_read(fd, data, size);
}

int fsync(int fd) {
    REAL(fsync);
    if (WatchedFd(fd)) {
        int err = Decide(kFsync, "fsync", NULL);
        if (err) {
            errno = err;
            return -1;
        }
    }
    return real_fsync(fd);
}

int fdatasync(int fd) {
    REAL(fdatasync);
    if (WatchedFd(fd)) {
        int err = Decide(kFsync, "fdatasync", NULL);
        if (err) {
            errno = err;
            return -1;
        }
    }
    return real_fdatasync(fd);
}

int rename(const char* from, const char* to) {
    REAL(rename);
    if (Under(from) || Under(to)) {
        int err = Decide(kRename, "rename", to);
        if (err) {
            errno = err;
            return -1;
        }
    }
    return real_rename(from, to);
}

int link(const char* existing, const char* newName) {
    REAL(link);
    if (Under(existing) || Under(newName)) {
        int err = Decide(kLink, "link", newName);
        if (err) {
            errno = err;
            return -1;
        }
    }
    return real_link(existing, newName);
}

int mkdir(const char* path, mode_t mode) {
    REAL(mkdir);
    if (Under(path)) {
        int err = Decide(kMkdir, "mkdir", path);
        if (err) {
            errno = err;
            return -1;
        }
    }
    return real_mkdir(path, mode);
}
