// Runs a program as a child of this small process, its output to /dev/null, and prints on
// standard output its wall time in seconds, its peak resident size in kB and whether it ended
// with status 0. A process forked from a large one (a benchmark holding an estimate) counts the
// pages it shared with its parent until it ran the program; started from here, the program's
// peak is its own.
// usage: run-measured PROGRAM [ARGUMENT...]

#include <chrono>
#include <cstdio>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: run-measured PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::execv(argv[1], argv + 1);
        ::_exit(127);
    }
    if (child < 0)
        return 2;
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.6f %ld %d\n", seconds, usage.ru_maxrss, WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : 0);
    return 0;
}
