// A slow disk for the saves folder, preloaded into the program by tools/desktop/check.sh (LD_PRELOAD):
//   SLOW_DISK_MS           every fsync of a file or folder under a "saves" folder takes this much longer;
//   SLOW_DISK_SWEEP_FLAG   when this file exists, the next listing of a "saves" folder removes it and waits
//   SLOW_DISK_SWEEP_MS     this long first: one save held back before it looks for stale files;
//   SLOW_DISK_LOG          each slowed sync appends "begin T PATH" before and "return T PATH" after it to
//                          this file (T: CLOCK_MONOTONIC in ms), so that a program that ended during one is seen.
// Nothing else is touched. Build: cc -shared -fPIC -O2 -o libslow_disk.so slow_disk.c -ldl
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static int savesPath(int fd, char* path, size_t size) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, size - 1);
    if (n <= 0) return 0;
    path[n] = '\0';
    return strstr(path, "/saves") != NULL;
}

static int inSavesFolder(int fd) {
    char path[PATH_MAX];
    return savesPath(fd, path, sizeof path);
}

static void waitMs(const char* variable) {
    const char* text = getenv(variable);
    const long ms = text ? atol(text) : 0;
    const struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    if (ms > 0) nanosleep(&t, NULL);
}

// One write per line, the file opened for appending: lines from two threads do not mix.
static void record(const char* what, const char* path) {
    const char* log = getenv("SLOW_DISK_LOG");
    if (!log) return;
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    char line[PATH_MAX + 64];
    const int n = snprintf(line, sizeof line, "%s %.1f %s\n", what, t.tv_sec * 1e3 + t.tv_nsec / 1e6, path);
    const int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const ssize_t written = write(fd, line, (size_t)n);
    (void)written;
    close(fd);
}

static int slowSync(int fd, int (*real)(int)) {
    char path[PATH_MAX];
    if (!savesPath(fd, path, sizeof path)) return real(fd);
    record("begin", path);
    waitMs("SLOW_DISK_MS");
    const int result = real(fd);
    const int error = errno;
    record("return", path);
    errno = error;
    return result;
}

int fsync(int fd) {
    static int (*real)(int);
    if (!real) real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    return slowSync(fd, real);
}

int fdatasync(int fd) {
    static int (*real)(int);
    if (!real) real = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
    return slowSync(fd, real);
}

// std::filesystem lists a folder through fdopendir.
DIR* fdopendir(int fd) {
    static DIR* (*real)(int);
    if (!real) real = (DIR * (*)(int)) dlsym(RTLD_NEXT, "fdopendir");
    const char* flag = getenv("SLOW_DISK_SWEEP_FLAG");
    if (flag && inSavesFolder(fd) && unlink(flag) == 0) waitMs("SLOW_DISK_SWEEP_MS");
    return real(fd);
}
