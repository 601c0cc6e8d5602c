// Test-only LD_PRELOAD shim: slows every write(2) and fsync(2) on a regular file by a random
// pause of up to VADUVIZU_SLOW_WRITE_US microseconds (default 2000), so that a kill lands
// inside a save far more often than on a fast disk. Never linked into a program.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

static unsigned long maxPause(void) {
    static long cached = -1;
    if (cached < 0) {
        const char* text = getenv("VADUVIZU_SLOW_WRITE_US");
        cached = text ? strtol(text, NULL, 10) : 2000;
        if (cached < 0)
            cached = 0;
        srand((unsigned)getpid() ^ (unsigned)time(NULL));
    }
    return (unsigned long)cached;
}

static void pauseOnRegularFile(int fd) {
    struct stat st;
    const unsigned long most = maxPause();
    if (most > 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        usleep((useconds_t)((unsigned long)rand() % most));
}

ssize_t write(int fd, const void* buf, size_t count) {
    static ssize_t (*real)(int, const void*, size_t);
    if (!real)
        real = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    pauseOnRegularFile(fd);
    return real(fd, buf, count);
}

int fsync(int fd) {
    static int (*real)(int);
    if (!real)
        real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    pauseOnRegularFile(fd);
    return real(fd);
}

int fdatasync(int fd) {
    static int (*real)(int);
    if (!real)
        real = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
    pauseOnRegularFile(fd);
    return real(fd);
}
