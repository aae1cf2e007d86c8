#pragma once

// ffmpeg's x11grab of the whole 1920x1080 display at 60 frames a second into a null sink: the bare
// screen grab the capture benchmarks are measured against. The caller measures the X server around it.

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace bench {

struct X11GrabRun {
    bool succeeded = false;  // ffmpeg ran, exited cleanly and said how many frames it grabbed
    long frames = 0;
    double ffmpegCpuSeconds = 0;
    double wallSeconds = 0;
};

inline X11GrabRun runX11grab(const std::string& display, std::chrono::seconds duration) {
    X11GrabRun run;
    int out[2];
    if (pipe(out) != 0) return run;
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        close(out[0]);
        close(out[1]);
        return run;
    }
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(out[1], 1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        close(out[0]);
        const std::string seconds = std::to_string(duration.count());
        execlp("ffmpeg", "ffmpeg", "-nostdin", "-loglevel", "error", "-nostats", "-progress", "pipe:1", "-f",
               "x11grab", "-framerate", "60", "-video_size", "1920x1080", "-i", display.c_str(), "-t",
               seconds.c_str(), "-f", "null", "-", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(n));
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    run.ffmpegCpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    const auto at = text.rfind("frame=");
    if (at != std::string::npos) run.frames = std::atol(text.c_str() + at + 6);
    run.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0 && at != std::string::npos;
    return run;
}

}  // namespace bench
