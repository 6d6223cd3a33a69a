// Starts programs again and again and times their start from outside, to the marks they write on
// standard error ("folvarin-mark <name> <ns on the monotonic clock> [<key> <value>]...", see
// src/app/start_marks.h):
//
//   folvarin_start_bench <runs> <last mark> <program> [<program>...]
//
// Each run is a new process started with this one's environment and processor affinity; it is
// waited for until it writes the last mark (or one of a list: "signin,window") and ends (it is killed after a minute). With several
// programs the runs take turns, so a machine whose load changes meanwhile weighs on all alike.
// Prints each run's marks in ms since the start, the values they carry, the processor time of the
// whole run ("cpu-ms", every thread, to its end), its page faults and its peak resident memory, then per program of each the
// minimum, median and maximum. No Qt here: the time to start a program is the program's alone.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

namespace {

constexpr int kRunLimitMs = 60000;

long long monotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// name → value, in the order first seen.
using Marks = std::vector<std::pair<std::string, double>>;

// One run: its marks (times in ms since the start, the values as written), empty when the last
// mark did not come.
Marks runOnce(char **argv, const std::string &last)
{
    int out[2];
    if (pipe(out) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    const long long started = monotonicNs();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        std::fprintf(stderr, "could not start %s: %s\n", argv[0], std::strerror(spawned));
        close(out[0]);
        return {};
    }

    Marks marks;
    bool gotLast = false;
    std::string pending;
    const long long deadline = started + kRunLimitMs * 1000000LL;
    for (;;) {
        const long long left = (deadline - monotonicNs()) / 1000000LL;
        if (left <= 0)
            break;
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, int(left)) <= 0)
            break;
        char buffer[4096];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break; // the program ended
        pending.append(buffer, std::size_t(n));
        std::size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            std::istringstream in(line);
            std::string tag, name;
            long long at = 0;
            if (!(in >> tag >> name >> at) || tag != "folvarin-mark")
                continue;
            marks.emplace_back(name, double(at - started) / 1e6);
            std::string key;
            double value = 0;
            while (in >> key >> value)
                marks.emplace_back(key, value);
            gotLast = gotLast || ("," + last + ",").find("," + name + ",") != std::string::npos;
        }
    }
    close(out[0]);
    int status = 0;
    rusage usage{};
    // Ends by itself soon after its last mark; killed when it does not.
    const long long stop = monotonicNs() + 10000LL * 1000000LL;
    pid_t ended = 0;
    while ((ended = wait4(pid, &status, WNOHANG, &usage)) == 0 && monotonicNs() < stop)
        usleep(10000);
    if (ended == 0) {
        kill(pid, SIGKILL);
        wait4(pid, &status, 0, &usage);
    }
    if (!gotLast) {
        std::fprintf(stderr, "run ended without the mark \"%s\"\n", last.c_str());
        return {};
    }
    // The processor time of all its threads to its end: what a busy machine's waits leave out.
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    marks.emplace_back("cpu-ms", ms(usage.ru_utime) + ms(usage.ru_stime));
    marks.emplace_back("faults", double(usage.ru_minflt));
    marks.emplace_back("peak-mb", double(usage.ru_maxrss) / 1024.0);
    return marks;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <runs> <last mark> <program> [<program>...]\n", argv[0]);
        return 2;
    }
    const int runs = std::max(1, std::atoi(argv[1]));
    const std::string last = argv[2];
    struct Program {
        std::vector<char *> argv;
        std::map<std::string, std::vector<double>> all;
        std::vector<std::string> order;
        std::vector<std::string> lines;
    };
    std::vector<Program> programs;
    for (int i = 3; i < argc; ++i)
        programs.push_back(Program{{argv[i], nullptr}, {}, {}, {}});
    for (int r = 1; r <= runs; ++r) {
        for (Program &p : programs) {
            const Marks marks = runOnce(p.argv.data(), last);
            if (marks.empty())
                return 1;
            std::string line = "  run " + std::to_string(r) + ":";
            for (const auto &[name, value] : marks) {
                char text[64];
                std::snprintf(text, sizeof text, " %s %.1f", name.c_str(), value);
                line += text;
                if (!p.all.count(name))
                    p.order.push_back(name);
                p.all[name].push_back(value);
            }
            p.lines.push_back(line);
        }
    }
    for (Program &p : programs) {
        if (programs.size() > 1)
            std::printf("%s\n", p.argv[0]);
        for (const std::string &line : p.lines)
            std::printf("%s\n", line.c_str());
        for (const std::string &name : p.order) {
            std::vector<double> v = p.all[name];
            std::sort(v.begin(), v.end());
            std::printf("  %-12s median %8.1f  (min %.1f, max %.1f; %zu runs)\n", name.c_str(), v[v.size() / 2],
                        v.front(), v.back(), v.size());
        }
    }
    return 0;
}
