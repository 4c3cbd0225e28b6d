// A slow disk for the saves folder, preloaded into the program by tools/desktop/check.sh (LD_PRELOAD):
//   SLOW_DISK_MS           every fsync of a file or folder under a "saves" folder takes this much longer;
//   SLOW_DISK_SWEEP_FLAG   when this file exists, the next listing of a "saves" folder removes it and waits
//   SLOW_DISK_SWEEP_MS     this long first: one save held back before it looks for stale files.
// Nothing else is touched. Build: cc -shared -fPIC -O2 -o libslow_disk.so slow_disk.c -ldl
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static int inSavesFolder(int fd) {
    char link[64], path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0) return 0;
    path[n] = '\0';
    return strstr(path, "/saves") != NULL;
}

static void waitMs(const char* variable) {
    const char* text = getenv(variable);
    const long ms = text ? atol(text) : 0;
    const struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    if (ms > 0) nanosleep(&t, NULL);
}

int fsync(int fd) {
    static int (*real)(int);
    if (!real) real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    if (inSavesFolder(fd)) waitMs("SLOW_DISK_MS");
    return real(fd);
}

int fdatasync(int fd) {
    static int (*real)(int);
    if (!real) real = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
    if (inSavesFolder(fd)) waitMs("SLOW_DISK_MS");
    return real(fd);
}

// std::filesystem lists a folder through fdopendir.
DIR* fdopendir(int fd) {
    static DIR* (*real)(int);
    if (!real) real = (DIR * (*)(int)) dlsym(RTLD_NEXT, "fdopendir");
    const char* flag = getenv("SLOW_DISK_SWEEP_FLAG");
    if (flag && inSavesFolder(fd) && unlink(flag) == 0) waitMs("SLOW_DISK_SWEEP_MS");
    return real(fd);
}
