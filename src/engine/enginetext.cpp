// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "engine/enginetext.h"

using namespace Qt::StringLiterals;

namespace EngineText {

namespace {
// Decimal text of a count, code or time part; every number in these texts goes through it, so none
// is padded or grouped.
QString n(qint64 value) { return QString::number(value); }
// The shared prefix "Debug, job: NAME (idx N): " for lines about one queue entry; for example
// idx("Backup", 3) gives "Debug, job: Backup (idx 3): ". incrementWait and resettingComplete spell
// their prefix without the colon after "job", so they do not use it.
QString idx(const QString &job, int index) { return u"Debug, job: "_s + job + u" (idx "_s + n(index) + u"): "_s; }
} // namespace

QString startOfDayUnread()
{
    return u"Start of day: the job store could not be read; the queue is kept and read again at the next tick"_s;
}

// `kind` picks the opening sentence and any value outside 0 to 2 falls back to the first one; for
// example kind 1 and count 3 give "Forced Start of day procedure. There are 3 jobs for this day.",
// while a count of 0 or below gives the no-jobs sentence.
QString startOfDayLine(int kind, int count)
{
    // Built once, on the first call, and kept for the program's life; its order is the order of
    // `kind`.
    static const QString prefixes[] = {u"Auto Start of day procedure. "_s,
        u"Forced Start of day procedure. "_s, u"Halvorn startup procedure. "_s};
    const QString prefix = prefixes[kind >= 0 && kind <= 2 ? kind : 0];
    if (count > 0)
        return prefix + u"There are "_s + n(count) + u" jobs for this day."_s;
    return prefix + u"There are no jobs today"_s;
}

// Begins with a comma and a space because it is appended to the Start of Day line that gives the
// queue count.
QString firstStartToday(const QString &job, const QString &time)
{
    return u", first: "_s + job + u" at "_s + time;
}

// Only a count of exactly 1 takes the singular: 1 gives "1 job in todays timer queue", 0 gives "0
// jobs in todays timer queue".
QString jobsInQueue(int count) { return n(count) + (count == 1 ? u" job"_s : u" jobs"_s) + u" in todays timer queue"_s; }
QString jobsToday(int count) { return n(count) + (count == 1 ? u" job"_s : u" jobs"_s) + u" today"_s; }

// Begins with "; " so it follows jobsToday(): jobsToday(2) + statusNextStart("Backup", "14:00")
// reads "2 jobs today; next: Backup at 14:00".
QString statusNextStart(const QString &job, const QString &when) { return u"; next: "_s + job + u" at "_s + when; }
QString allJobsSuspendedMini() { return u"all jobs susp."_s; }
QString allSuspendedStatus() { return u"User action: All jobs suspended"_s; }
QString allRestartedStatus() { return u"User action: All jobs restarted"_s; }

QString statusActive() { return u"active"_s; }
QString statusComplete() { return u"complete"_s; }
QString statusDemand() { return u"demand"_s; }
QString statusHold() { return u"hold"_s; }
QString statusWaiting() { return u"waiting"_s; }
QString successful() { return u"successful"_s; }
QString failed() { return u"failed"_s; }
// The reason follows a comma, for example failedBecause("exit code 2") gives "failed, exit code
// 2".
QString failedBecause(const QString &reason) { return u"failed, "_s + reason; }

// Type 0 returns the program text unchanged, type 1 names the shutdown kind, types 2 to 6 have
// fixed texts. Any other type, and a type 1 job whose shutdown kind is outside 0 to 6, gets no
// text at all.
std::optional<QString> programCell(int jobType, int shutdownType, const QString &program)
{
    // Indexed directly by the shutdown type, so the position of each name is its type number.
    static const QString shutdownNames[] = {u"Unknown"_s, u"Windows shutdown"_s,
        u"Shutdown & Poweroff"_s, u"Shutdown & Reboot"_s, u"Close Programs & Logoff"_s,
        u"Restart Windows"_s, u"Terminate a Process"_s};
    switch (jobType) {
    case 0:
        return program;
    case 1:
        // Keeps the index inside the seven names; shutdown type 7 or a negative one returns
        // nothing rather than reading past the array.
        if (shutdownType >= 0 && shutdownType <= 6)
            return shutdownNames[shutdownType];
        return std::nullopt;
    case 2:
        return u"Delete file"_s;
    case 3:
        return u"Create file"_s;
    case 4:
        return u"Copy file"_s;
    case 5:
        return u"Rename file"_s;
    case 6:
        return u"Send Email"_s;
    default:
        return std::nullopt;
    }
}

QString checkJobIndex(const QString &job, int index) { return u"Debug, job: "_s + job + u": Timerloop, check job index "_s + n(index); }
QString jobInactive(const QString &job) { return u"Debug, job: "_s + job + u": job inactive, testing to start"_s; }
QString checkingCustom(const QString &job, int index, int kind, int ms)
{
    return idx(job, index) + u"checking custom schedule (type "_s + n(kind) + u")(ms "_s + n(ms) + u")"_s;
}
// The scheduled time and the real time are joined with bare colons and are not padded, so 9, 5 and
// 0 read "9:5:0"; `ms` closes the line in parentheses.
QString checkingScheduled(const QString &job, int index, int h, int m, int s, int th, int tm, int ts, int ms)
{
    return idx(job, index) + u"checking scheduled time: "_s + n(h) + u':' + n(m) + u':' + n(s)
        + u" against real time: "_s + n(th) + u':' + n(tm) + u':' + n(ts) + u" (ms "_s + n(ms) + u')';
}
QString passedStartTest(const QString &job) { return u"Debug, job: "_s + job + u": passed start test, preparing..."_s; }
QString jobActiveTestPassed(const QString &job) { return u"Debug, job: "_s + job + u": job active test passed."_s; }
QString incrementWait(const QString &job, int index, qint64 wait)
{
    return u"Debug, job "_s + job + u" (idx "_s + n(index) + u"): increment wait mins, now: "_s + n(wait);
}
QString resettingComplete(const QString &job, int index)
{
    return u"Debug, job "_s + job + u" (idx "_s + n(index) + u"): resetting job complete flag, job waiting.."_s;
}
QString naturalTermination(const QString &job, int index) { return idx(job, index) + u"natural termination, reset job flag in 1 minute."_s; }
QString prestartFailed(const QString &job) { return u"Job: "_s + job + u" prestart: drive FAILED disk availability test"_s; }
QString prestartPassed(const QString &job) { return u"Job: "_s + job + u" prestart: drive passed disk availability test"_s; }
QString endedSuccessfully(const QString &job, int code) { return u"Job: "_s + job + u" ended successfully, exit code: "_s + n(code); }
QString endedFailed(const QString &job, const QString &reason) { return u"Job: "_s + job + u" failed, "_s + reason; }
// Both this line and unknownJobType tell the reader that the run is recorded as failed. They
// differ only in whether the type is one the program knows.
QString activityNotAvailable(const QString &job, int jobType)
{
    return u"Debug, job: "_s + job + u": the activity of job type "_s + n(jobType)
        + u" is not available in this version; the run counts as failed."_s;
}
QString unknownJobType(const QString &job, int jobType)
{
    return u"Debug, job: "_s + job + u": unknown job type "_s + n(jobType) + u"; the run counts as failed."_s;
}
// Says that the rest of this tick's walk over the queue is abandoned, with `what` as the error
// text.
QString actionError(const QString &job, const QString &what)
{
    return u"Debug, job: "_s + job + u": error during the run, this tick's walk ends: "_s + what;
}

// The command line is wrapped in double quotes, as in failedToStart, so that a path containing
// spaces stays readable.
QString startedOk(const QString &job, const QString &commandLine) { return u"Job: "_s + job + u" started ok \""_s + commandLine + u'"'; }
QString missedStart(const QString &job, const QString &at, const QString &why)
{
    return u"Job: "_s + job + u" missed its start at "_s + at + u" ("_s + why + u')';
}
QString missedNotRunning() { return u"the scheduler was not running"_s; }
QString missedAsleep() { return u"the computer was asleep"_s; }
QString missedClockForward() { return u"the clock moved forward"_s; }
QString catchUpStart(const QString &job, const QString &missedAt)
{
    return u"Job: "_s + job + u" catch-up start for its missed start at "_s + missedAt;
}
QString catchUpDropped(const QString &job, const QString &why)
{
    return u"Job: "_s + job + u" catch-up not started: "_s + why;
}
QString catchUpScheduleChanged() { return u"its schedule was changed"_s; }
QString nextRunCatchUpMark() { return u"(catch-up)"_s; }
// Only `missed` takes a singular form; for example 1 and 0 give "1 missed start; 0 caught up".
// missedSummaryPending uses the same pattern for starts not yet caught up.
QString missedSummary(int missed, int caughtUp)
{
    return n(missed) + (missed == 1 ? u" missed start; "_s : u" missed starts; "_s) + n(caughtUp)
        + u" caught up"_s;
}
QString missedSummaryPending(int missed, int toCatchUp)
{
    return n(missed) + (missed == 1 ? u" missed start; "_s : u" missed starts; "_s) + n(toCatchUp)
        + u" to catch up"_s;
}

// `seconds` is printed as given, for example 42 gives "Job: X starts 42 s late: the scheduler was
// busy when it came due".
QString startsLate(const QString &job, qint64 seconds)
{
    return u"Job: "_s + job + u" starts "_s + QString::number(seconds)
        + u" s late: the scheduler was busy when it came due"_s;
}
// The reason in parentheses comes from missedClockForward(), so it reads the same as the reason in
// a missedStart() line.
QString startsForSkippedTime(const QString &job, const QString &at, const QString &skipped,
    const QString &date)
{
    return u"Job: "_s + job + u" starts at "_s + at + u": "_s + skipped + u" does not exist on "_s
        + date + u" ("_s + missedClockForward() + u')';
}
QString failedToStart(const QString &job, const QString &commandLine) { return u"Job: "_s + job + u" failed to start \""_s + commandLine + u'"'; }
QString failedToStartReason(const QString &job, const QString &reason) { return u"Debug, job: "_s + job + u": the program could not be started: "_s + reason; }
QString checkingTermByDuration(const QString &job, int index, int duration, qint64 run)
{
    return idx(job, index) + u"checking term by duration: Dur: "_s + n(duration) + u" Run: "_s + n(run);
}
QString checkingTermAtTime(const QString &job, int index, int h, int m, int s)
{
    return idx(job, index) + u"checking term at time: Hr: "_s + n(h) + u" Min: "_s + n(m) + u" Sec: "_s + n(s);
}
QString scheduledTermination(const QString &job, int level) { return u"Job: "_s + job + u" scheduled termination, exit code: "_s + n(level); }
QString forcedTermination(const QString &job, int index) { return idx(job, index) + u"forced termination, reset job flag in 1 minute."_s; }
QString terminationFailed(const QString &job) { return u"Job: "_s + job + u" scheduled termination failed."_s; }
QString invokedJob(const QString &job, const QString &other) { return u"Job: "_s + job + u" invoked job: "_s + other + u" ok."_s; }
QString userInvoked(const QString &job) { return u"User manually invoked job: "_s + job + u" ok."_s; }
// The full sentence shown to the user. It says the scheduler keeps its opened jobs and settings,
// that what it records from now on is lost when it ends, and that it should be restarted.
QString registryFileGone(const QString &path)
{
    return u"The registry file "_s + path
        + u" was removed or replaced while the scheduler ran. The scheduler goes on with the jobs "
          "and settings it had opened; what it records from now on is lost when it ends, and "
          "the file now at that path is not read. Restart the scheduler."_s;
}
// Unlike the other texts, this one begins with a space.
QString userFailedToInvoke(const QString &job) { return u" User failed to invoke job: "_s + job; }
QString failedToInvokeJob(const QString &job, const QString &other) { return u"Job: "_s + job + u" failed to invoke job: "_s + other; }
QString kickedOffProgram(const QString &job, const QString &command) { return u"Job: "_s + job + u" kicked off program: "_s + command + u" ok."_s; }
QString failedToKickOff(const QString &job, const QString &command) { return u"Job: "_s + job + u" failed to kick off program: "_s + command; }

QString prestartChecking(const QString &job) { return u"Debug, job "_s + job + u": Prestart: Checking for prestart activities."_s; }
QString prestartCheckingDir(const QString &job) { return u"Debug, job "_s + job + u": Prestart: Checking set start directory flag."_s; }
QString prestartAttemptDir(const QString &job, const QString &dir) { return u"Debug, job "_s + job + u": Prestart: Attempt to set dir to "_s + dir; }
QString prestartDirChanged(const QString &job, const QString &dir) { return u"Job: "_s + job + u" prestart: Directory changed to: "_s + dir; }
QString prestartDirNotChanged(const QString &job, const QString &dir) { return u"Job: "_s + job + u" prestart: Directory could not be changed to: "_s + dir; }
// The drive letter is followed by a space and the free space in megabytes. For example 'C', 512
// and 1024 give "Debug, job: J prestart: Drive: C 512mb, test against: 1024mb".
QString prestartDrive(const QString &job, QChar letter, qint64 freeMb, int requiredMb)
{
    return u"Debug, job: "_s + job + u" prestart: Drive: "_s + letter + u' ' + n(freeMb)
        + u"mb, test against: "_s + n(requiredMb) + u"mb"_s;
}

} // namespace EngineText
