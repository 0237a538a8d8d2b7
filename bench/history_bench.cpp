// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

// The run history: the purge of 100,000 runs with their output files, the newest run of each
// of 1,000 jobs among 100,000 runs (what a list of the jobs asks after each run), and the
// capture of a program writing 1 GiB as fast as it can (against the same program writing to
// /dev/null).

#include "history/historyfile.h"
#include "history/outputcapture.h"
#include "history/runhistory.h"
#include "support/tempprofile.h"

#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using namespace Qt::StringLiterals;

namespace {

const QDateTime now(QDate(2026, 12, 10), QTime(3, 0));

// `runs` ended runs of `jobs` jobs, 60 days old, one a second; each with an output file of
// twenty bytes when `withOutput`.
void fillHistory(const QString &path, qint64 runs, int jobs, bool withOutput)
{
    HistoryFile file(path, HistoryFile::Access::Write);
    QDir().mkpath(HistoryFile::outputFolder(path));
    for (qint64 id = 1; id <= runs; ++id) {
        RunRecord r;
        r.id = id;
        r.jobKey = u"Job "_s + QString::number(id % jobs);
        r.jobName = r.jobKey;
        r.start = now.addDays(-60).addSecs(id);
        r.end = r.start.addSecs(5);
        r.result = RunResult::Succeeded;
        r.outputBytes = withOutput ? 20 : -1;
        file.insert(r, u"registry"_s);
        if (!withOutput)
            continue;
        QFile out(HistoryFile::outputFile(path, id));
        out.open(QIODevice::WriteOnly);
        out.write("twenty bytes output\n");
    }
}

void BM_Purge100000Runs(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        TempProfile profile;
        const QString path = profile.path(u"state/halvorn/history.db"_s);
        fillHistory(path, 100'000, 50, true);
        RunHistory history(path, u"registry"_s);
        history.waitForIdle();
        state.ResumeTiming();
        history.purge({30, 100, 256}, now);
        history.waitForIdle();
        state.PauseTiming();
        if (!QDir(HistoryFile::outputFolder(path)).isEmpty())
            state.SkipWithError("output files left");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Purge100000Runs)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_LastRunsOf1000JobsIn100000Runs(benchmark::State &state)
{
    TempProfile profile;
    const QString path = profile.path(u"state/halvorn/history.db"_s);
    fillHistory(path, 100'000, 1000, false);
    HistoryFile reader(path, HistoryFile::Access::Read);
    for (auto _ : state) {
        const QList<RunRecord> runs = reader.lastRuns();
        if (runs.size() != 1000)
            state.SkipWithError("not one run per job");
    }
}
BENCHMARK(BM_LastRunsOf1000JobsIn100000Runs)->Unit(benchmark::kMillisecond);

double cpuSeconds()
{
    struct rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Kilobytes: the resident set now, or its peak since the last reset.
qint64 residentKB(const char *field)
{
    QFile status(u"/proc/self/status"_s);
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').front().toLongLong();
    return 0;
}

pid_t startWriter(int fd)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, 1);
    const char *argv[] = {"/usr/bin/head", "-c", "1073741824", "/dev/zero", nullptr};
    pid_t pid = -1;
    posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char **>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fd);
    return pid;
}

// A pipe read by `cat` writing to /dev/null: what the pipe alone costs.
int pipeToCat(pid_t &cat)
{
    int ends[2];
    ::pipe2(ends, O_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const char *argv[] = {"/bin/cat", nullptr};
    posix_spawn(&cat, argv[0], &actions, nullptr, const_cast<char **>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[0]);
    return ends[1];
}

// Argument 0: the program writes to /dev/null; 1: through the capture into its file;
// 2: into a pipe read by cat, for reference.
void BM_Capture1GiB(benchmark::State &state)
{
    TempProfile profile;
    const bool capture = state.range(0) == 1;
    const bool toCat = state.range(0) == 2;
    OutputCapture reader;
    double cpu = 0;
    qint64 peakAboveIdleKB = 0;
    qint64 kept = 0;
    for (auto _ : state) {
        QFile reset(u"/proc/self/clear_refs"_s); // "5" resets the peak
        if (reset.open(QIODevice::WriteOnly))
            reset.write("5");
        reset.close();
        const qint64 idleKB = residentKB("VmRSS:");
        const double cpuBefore = cpuSeconds();
        pid_t cat = -1;
        const int fd = capture ? reader.startRun(1, profile.path(u"output/1.txt"_s), 1024 * 1024)
            : toCat            ? pipeToCat(cat)
                               : ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        int status = 0;
        ::waitpid(startWriter(fd), &status, 0);
        if (cat > 0)
            ::waitpid(cat, &status, 0);
        if (capture)
            reader.programEnded(1, 20);
        cpu = cpuSeconds() - cpuBefore;
        peakAboveIdleKB = residentKB("VmHWM:") - idleKB;
        kept = QFile(profile.path(u"output/1.txt"_s)).size();
    }
    state.counters["scheduler_cpu_s"] = cpu;
    state.counters["peak_rss_above_idle_MiB"] = double(peakAboveIdleKB) / 1024;
    state.counters["file_KiB"] = double(kept) / 1024;
}
BENCHMARK(BM_Capture1GiB)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
