/* Preloaded into a program under test, kills it (SIGKILL) at a chosen step, deterministically:
 *   KILLSHIM_CALL=rename      just before the COUNTth rename() whose new name ends in KILLSHIM_SUFFIX
 *   KILLSHIM_CALL=open-write  just before the COUNTth open for writing of a file whose name ends so
 *   KILLSHIM_CALL=fsync       just before the COUNTth fsync() of a file whose name ends so
 * KILLSHIM_COUNT defaults to 1. Without KILLSHIM_CALL it changes nothing. */
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

namespace {
int seen = 0;

int endsWith(const char *text, const char *suffix)
{
    size_t t = strlen(text), s = strlen(suffix);
    return t >= s && strcmp(text + t - s, suffix) == 0;
}

void maybeKill(const char *call, const char *path)
{
    const char *wanted = getenv("KILLSHIM_CALL");
    const char *suffix = getenv("KILLSHIM_SUFFIX");
    const char *count = getenv("KILLSHIM_COUNT");
    if (!wanted || !suffix || !path || strcmp(wanted, call) != 0 || !endsWith(path, suffix))
        return;
    if (++seen >= (count ? atoi(count) : 1))
        kill(getpid(), SIGKILL);
}

} // namespace

extern "C" int rename(const char *from, const char *to)
{
    static int (*real)(const char *, const char *);
    if (!real)
        real = reinterpret_cast<int (*)(const char *, const char *)>(dlsym(RTLD_NEXT, "rename"));
    maybeKill("rename", to);
    return real(from, to);
}

extern "C" int fsync(int fd)
{
    static int (*real)(int);
    if (!real)
        real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    path[length > 0 ? length : 0] = '\0';
    maybeKill("fsync", path);
    return real(fd);
}

namespace {
bool writes(int flags) { return (flags & O_ACCMODE) != O_RDONLY; }
} // namespace

extern "C" {

// An open function of the C library by its name and parameters (the last named one is flags); the
// call passes on the arguments, then the mode, which follows flags only when a file may be made.
#define OPEN_SHIM(name, parameters, ...)                                                                               \
    int name parameters                                                                                                \
    {                                                                                                                  \
        using Real = int(*) parameters;                                                                                \
        static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, #name));                                      \
        va_list args;                                                                                                  \
        va_start(args, flags);                                                                                         \
        const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(args, int)) : 0;                           \
        va_end(args);                                                                                                  \
        if (writes(flags))                                                                                             \
            maybeKill("open-write", path);                                                                             \
        return real(__VA_ARGS__, mode);                                                                                \
    }

OPEN_SHIM(open, (const char *path, int flags, ...), path, flags)
OPEN_SHIM(open64, (const char *path, int flags, ...), path, flags)
OPEN_SHIM(openat, (int dir, const char *path, int flags, ...), dir, path, flags)
OPEN_SHIM(openat64, (int dir, const char *path, int flags, ...), dir, path, flags)
}
