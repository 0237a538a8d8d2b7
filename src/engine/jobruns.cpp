// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "engine/jobruns.h"

#include "engine/enginecontext.h"
#include "engine/enginehost.h"
#include "engine/enginetext.h"
#include "engine/fileactions.h"
#include "engine/jobactivity.h"
#include "engine/jobrows.h"
#include "engine/mailactions.h"
#include "engine/prestart.h"
#include "engine/queuebuilder.h"
#include "engine/runnotices.h"
#include "engine/runrecords.h"
#include "engine/runlistener.h"
#include "engine/successevaluator.h"
#include "engine/systemactions.h"
#include "engine/ticktime.h"
#include "history/historytext.h"
#include "history/outputcapture.h"
#include "history/runhistory.h"
#include "engine/timerqueue.h"
#include "log/activitylog.h"
#include "platform/clock.h"
#include "platform/commandline.h"
#include "platform/datetimetext.h"
#include "platform/processlauncher.h"
#include "store/jobstore.h"
#include "store/settings.h"
#include "store/valuecodec.h"

#include <algorithm>
#include <tuple>

#include <unistd.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The history's row for a start of the queue entry, begun at `start`.
RunRecord recordOf(const QueueEntry &entry, const JobRuns::Reason &reason, const QDateTime &start)
{
    // Copies the entry's job, type and causing job; the cause and due time come from the reason,
    // and the start time from the caller.
    RunRecord run;
    run.jobKey = entry.key;
    run.jobName = entry.jobName;
    run.jobType = entry.jobType;
    run.cause = reason.cause;
    run.causeJob = entry.causeJob;
    run.due = reason.due;
    run.start = start;
    return run;
}

// The date and time of a run's start or end, as the store and the row show them.
struct Stamp
{
    // Both texts are made from one clock reading, so the date and the time always belong to the
    // same instant.
    explicit Stamp(const QDateTime &now)
        : date(DateTimeText::date(now.date())), time(DateTimeText::longTime(now.time()))
    {
    }
    QString both() const { return date + u' ' + time; }

    QString date;
    QString time;
};

} // namespace

// The helpers are owned here; mail gets a callback that turns the current clock reading into the
// joined date and time text.
JobRuns::JobRuns(EngineContext &context, const JobRows &rows, QueueBuilder &builder,
    Prestart &prestart)
    : m_context(context), m_rows(rows), m_builder(builder), m_prestart(prestart),
      m_records(std::make_unique<RunRecords>(context.store)),
      m_successEvaluator(std::make_unique<SuccessEvaluator>(context.store)),
      m_fileActions(std::make_unique<FileActions>(context.store, context.log, context.host)),
      m_mailActions(std::make_unique<MailActions>(context.store, context.settings, context.log,
          context.host, context.options.categories,
          [&clock = context.clock]() -> QString { return Stamp(clock.now()).both(); })),
      m_notices(std::make_unique<RunNotices>(context.store, context.settings, context.log,
          context.clock, context.options.categories))
{
    m_notices->setNotifier(context.notifier);
    // System actions exist only with both a session and a process list; without them a type 1 job
    // logs that the activity is not available and ends as failed.
    if (context.session && context.processes)
        m_systemActions = std::make_unique<SystemActions>(context.store, context.log,
            context.host, *context.session, *context.processes);
    // Used only for entries with a success test: the job's own evaluator replaces the plain
    // judgement of the exit code.
    m_evaluate = [this](const QString &job, int exitCode) {
        const SuccessEvaluator::Result result = m_successEvaluator->EvaluateSuccess(job, exitCode);
        return std::pair(result.success, result.reason);
    };
}

// Mail still going ends while the runs it belongs to can still be recorded.
JobRuns::~JobRuns() { quit(); }

void JobRuns::updateRow(const QString &key, const RowUpdate &update)
{
    m_context.host.updateJobRow(key, update);
    m_builder.tellJobsToday();
}

void JobRuns::log(const QString &line, LogLevel level) { m_context.log.logMessage(line, level); }

void JobRuns::flushRecords() { m_records->flush(); }

bool JobRuns::needsLooking() const
{
    // True while a log-off or restart is under way, while records wait to be written, or while any
    // mail is outstanding.
    return m_ending || m_records->hasWaiting() || m_mailActions->worker().outstanding() > 0;
}

void JobRuns::setHistory(std::shared_ptr<RunHistory> history, OutputCapture *capture)
{
    // A capture without a history is dropped: its output would have nowhere to go, so launch never
    // starts one.
    m_capture = history ? capture : nullptr;
    m_history = std::move(history);
}

void JobRuns::beginRecord(const QueueEntry &entry, const Reason &reason)
{
    qint64 id = 0;
    if (m_history) {
        // An id of 0 means the history made no row; only a real id enters m_historyRuns, with no
        // capture yet.
        if ((id = m_history->begin(recordOf(entry, reason, m_context.clock.now()))))
            m_historyRuns.insert(entry.key, {m_history, id, 0});
    }
    // The listener hears of the start even without a history row, and is then given id 0.
    if (m_context.listener) {
        m_listenedRuns.insert(entry.key, entry.jobName);
        m_context.listener->runStarted(entry.key, entry.jobName, id, HistoryText::cause(reason.cause));
    }
}

void JobRuns::endRecord(const QString &key, RunEnd end)
{
    // Takes the run out, so a later call for this key finds nothing; a missing key gives an empty
    // HistoryRun and the early return below.
    const HistoryRun run = m_historyRuns.take(key);
    if (m_context.listener && m_listenedRuns.contains(key)) {
        // A program killed by a signal ends with 128 + the signal, as the log says.
        const std::optional<int> code = end.signal ? std::optional<int>(128 + *end.signal) : end.exitCode;
        m_context.listener->runEnded(key, m_listenedRuns.take(key), run.id, HistoryText::result(end.result), code);
    }
    if (!run.history || run.id == 0)
        return;
    // The end time is the moment of recording, whatever the caller set.
    end.end = m_context.clock.now();
    run.history->end(run.id, end);
}

void JobRuns::noteMailOutcome(const QString &key, bool sent)
{
    // value() gives an empty run for a key without a history row, and the note is then skipped.
    const HistoryRun run = m_historyRuns.value(key);
    if (run.history)
        run.history->noteMail(run.id, HistoryText::mailOutcome(sent));
}

QByteArray JobRuns::endCapture(const QString &key)
{
    const auto it = m_historyRuns.find(key);
    // The capture id is zeroed as it is taken, so a second call for the same run returns nothing;
    // a negative line-count setting is read as 0.
    if (!m_capture || it == m_historyRuns.end() || it->capture == 0)
        return {};
    const qint64 capture = std::exchange(it->capture, 0);
    const int lines = m_context.settings.integer(settings::NotifyOutputLines);
    return m_capture->programEnded(capture, std::max(lines, 0));
}

void JobRuns::refused(int index, const Reason &reason)
{
    QueueEntry &e = m_context.queue[index];
    m_notices->runEnded(Job{e.key, e.jobName}, {RunNotices::Outcome::PrestartRefused, {}, {}});
    // The loop asks again at every tick of the minute; one row says it.
    const qint64 minute = m_context.clock.now().toSecsSinceEpoch() / 60;
    // Example: refusals at 120 s and 179 s since the epoch share minute 2 and give one row, while
    // the notice above still goes out each time.
    if (!m_history || m_refusedAt.value(e.key) == minute)
        return;
    m_refusedAt.insert(e.key, minute);
    const RunRecord run = recordOf(e, reason, m_context.clock.now());
    RunEnd end;
    end.end = run.start;
    end.result = RunResult::PrestartRefused;
    m_history->refused(run, end);
    // The causing job is cleared only once a row that names it has been written.
    e.causeJob.clear();
}

void JobRuns::start(int index, const Reason &reason)
{
    QueueEntry &e0 = m_context.queue[index];
    // The record is begun before causeJob is cleared, so the history row still names the job that
    // caused this start.
    beginRecord(e0, reason);
    e0.causeJob.clear();
    const QueueEntry &e = e0;
    const Job job{e.key, e.jobName};
    const LogCategories &categories = m_context.categories();
    // Type 0 is a program; 1 a system action; 2 to 5 file actions; 6 an activity registered for
    // the type, or else mail.
    switch (e.jobType) {
    case 0:
        launch(index);
        return;
    case 1: {
        bool result = false;
        if (m_systemActions) {
            const int activity = e.terminationOrShutdown;
            result = m_systemActions->perform(job, activity, e.notifyOrForce);
            // A log-off or restart has ended the program; nothing after it happens.
            if (SystemActions::endsProgram(activity)) {
                // No end is recorded here; m_ending keeps needsLooking true.
                m_ending = true;
                return;
            }
        } else if (categories.debugInfo) {
            log(EngineText::activityNotAvailable(job.name, e.jobType));
        }
        finishNonProgramRun(job, result);
        return;
    }
    case 2:
    case 3:
    case 4:
    case 5: {
        // Without a first source there is nothing to act on.
        const bool result = !m_context.store.readString(job.key, u"sSysSourceFileName0"_s).isEmpty()
            && m_fileActions->perform(job, e.jobType, m_context.options.useRecycleBin);
        finishNonProgramRun(job, result);
        return;
    }
    case 6: {
        bool result = false;
        // The lookup is by job type; without a registered activity, a type 6 job is sent as mail.
        JobActivity *activity = m_activities.value(e.jobType, nullptr);
        if (!activity) {
            // Sent beside the loop; the entry, and its row, stay active until the result
            // is taken.
            updateRow(job.key, m_rows.runStarted(Stamp(m_context.clock.now()).both()));
            // While the key is in m_awaitingMail, supervise leaves the entry active and does not
            // end it.
            m_awaitingMail.insert(job.key);
            // The callback holds a copy of the job and finds everything by key, so it never relies
            // on the entry's index.
            m_mailActions->startEmailJob(job, [this, job](bool success) {
                m_awaitingMail.remove(job.key);
                noteMailOutcome(job.key, success);
                finishNonProgramRun(job, success);
            });
            return;
        }
        // An error still ends the walk, but never leaves the run active: an active entry
        // without a process would later count as a success.
        try {
            result = activity->run(job, m_context.queue[index]);
        } catch (...) {
            // Records the run as failed and marks the entry complete before the error goes on to
            // the caller.
            endNonProgramRun(job, false);
            throw;
        }
        finishNonProgramRun(job, result);
        return;
    }
    default:
        if (categories.debugInfo)
            log(EngineText::unknownJobType(job.name, e.jobType));
        // An unknown type still ends as a failed run, with its stamps, row update and history end.
        endNonProgramRun(job, false);
        return;
    }
}

void JobRuns::finishNonProgramRun(const Job &job, bool result)
{
    // The action may have let events run (a message, a process list) that rebuilt the
    // queue: the run's end is recorded by job, wherever its entry went.
    runPostAction(job, result);
    // The post-run action comes first, so any job it starts is requested before this run's end is
    // recorded.
    endNonProgramRun(job, result);
}

void JobRuns::endNonProgramRun(const Job &job, bool result)
{
    const Stamp now(m_context.clock.now());
    // Start and end carry the same stamp, since the action ran within this call.
    m_records->record(job.key, {{u"sLastStartDate"_s, now.date}, {u"sLastEndDate"_s, now.date},
        {u"sLastStartTime"_s, now.time}, {u"sLastEndTime"_s, now.time},
        {u"bLastStartStatus"_s, ValueCodec::formatBoolean(result)}});
    const int index = m_context.queue.findKey(job.key);
    // A job no longer in the queue still gets its stamps and row; only the run state needs the
    // entry.
    if (index >= 0)
        m_context.queue[index].runState = QueueEntry::Complete;
    updateRow(job.key, m_rows.runEnded(now.both(),
        result ? EngineText::successful() : EngineText::failed(), true, job.key));
    RunEnd end;
    end.result = result ? RunResult::Succeeded : RunResult::Failed;
    // The notice reads the history id before endRecord takes the run out of m_historyRuns; after
    // that, value() would give 0.
    m_notices->runEnded(job, {result ? RunNotices::Outcome::Succeeded : RunNotices::Outcome::Failed,
        {}, {}, m_historyRuns.value(job.key).id});
    endRecord(job.key, end);
}

void JobRuns::launch(int index)
{
    QueueEntry &e = m_context.queue[index];
    const Job job{e.key, e.jobName};
    const bool notify = e.notifyOrForce;
    JobStore &store = m_context.store;
    // The prestart result supplies the start directory; an unset one leaves it empty.
    const Prestart::Result prestart = m_prestart.CheckPrestart(job);
    const QString program = store.readString(job.key, u"sProgram"_s);
    const QString arguments = store.readString(job.key, u"sCommand Line"_s);
    // Only for the log lines; the launch itself uses the words split below.
    const QString commandLine = arguments.isEmpty() ? program : program + u' ' + arguments;
    const int appearance = store.readInteger(job.key, u"iWinAppearance"_s, 0);
    const int priority = store.readInteger(job.key, u"iWinPriority"_s, 0);

    // Recorded before the program starts: a kill in between loses this start, but a
    // restart never makes it twice.
    const Stamp now(m_context.clock.now());
    m_records->record(job.key, {{u"sLastStartDate"_s, now.date}, {u"sLastStartTime"_s, now.time}});

    QString reason;
    std::optional<ProcessHandle> handle;
    const auto words = CommandLine::splitJob(program, arguments, &reason);
    // A failed split keeps whatever splitJob put into reason; a split with no words gives the
    // reason that no program is set.
    if (words && !words->isEmpty()) {
        LaunchRequest request;
        request.arguments = *words;
        request.workingDirectory = prestart.startDirectory.value_or(QString());
        request.priority = priority;
        request.appearance = appearance;
        const auto run = m_historyRuns.find(job.key);
        qint64 capture = 0;
        // Output is captured only for a run that has a history row, and only with the setting on.
        if (m_capture && run != m_historyRuns.end() && m_context.settings.boolean(settings::CaptureOutput)) {
            // At least 4 KB: a setting of 1 gives 4096 bytes, and a setting of 100 gives 102400.
            const qint64 limit = qint64(std::max(m_context.settings.integer(settings::OutputLimitKB), 4)) * 1024;
            // Capture ids count up from 1, since 0 means no capture.
            capture = ++m_lastCapture;
            // The bytes kept go to the history the run began in, whichever is open then.
            request.outputFd = m_capture->startRun(capture, run->history->outputFile(run->id), limit,
                [history = run->history, id = run->id](qint64, qint64, qint64 kept) {
                    history->noteOutput(id, kept);
                });
        }
        const LaunchResult result = m_context.launcher.start(request);
        // The output descriptor is closed in this process once the launch is over, started or not;
        // the capture id is kept on the run only when a descriptor was made.
        if (request.outputFd >= 0) {
            ::close(request.outputFd);
            run->capture = capture;
        }
        handle = result.handle;
        reason = result.error;
    } else if (words) {
        reason = u"no program is set"_s;
    }

    if (handle) {
        updateRow(job.key, m_rows.runStarted(now.both(), job.key));
        if (m_context.categories().jobStarts)
            log(EngineText::startedOk(job.name, commandLine));
        // The handle is what supervise polls from now on.
        e.process = handle;
    } else {
        // Not started: the entry is complete at once and only its Next Run cell changes, while the
        // Last Start stamp is already stored.
        e.runState = QueueEntry::Complete;
        if (const auto next = m_rows.nextRunOf(job.key)) {
            RowUpdate update;
            update.nextRun = next;
            updateRow(job.key, update);
        }
        log(EngineText::failedToStart(job.name, commandLine), LogLevel::Failure);
        if (m_context.categories().debugInfo)
            log(EngineText::failedToStartReason(job.name, reason));
        // Any output caught before the failure feeds the notice's last line.
        const QByteArray output = endCapture(job.key);
        m_notices->runEnded(job, {RunNotices::Outcome::CouldNotStart, reason,
            RunNotices::lastLine(output), m_historyRuns.value(job.key).id});
        RunEnd end;
        end.result = RunResult::CouldNotStart;
        end.detail = reason;
        endRecord(job.key, end);
    }
    // A program that did not start stays active until its notifications are sent.
    if (notify) {
        const bool started = handle.has_value();
        if (!started)
            e.runState = QueueEntry::Active;
        m_awaitingMail.insert(job.key);
        // The callback finds the entry again by key, since the queue may be rebuilt before the
        // mail ends; an empty result leaves no outcome to note, and false means the mail failed.
        m_mailActions->NotifyJob(job, true, started, [this, job, started](std::optional<bool> sent) {
            m_awaitingMail.remove(job.key);
            if (sent)
                noteMailOutcome(job.key, *sent);
            if (sent == false)
                m_notices->runEnded(job, {RunNotices::Outcome::MailFailed, {}, {}});
            const int i = m_context.queue.findKey(job.key);
            if (!started && i >= 0)
                m_context.queue[i].runState = QueueEntry::Complete;
        });
    }
}

void JobRuns::takeMailResults() { m_mailActions->worker().deliver(); }

void JobRuns::quit()
{
    // From here on runPostAction does nothing, so no run that ends later starts anything new.
    m_quitting = true;
    m_mailActions->worker().stop();
}

void JobRuns::supervise(int index, const TickTime &t, bool minuteChanged)
{
    QueueEntry &e = m_context.queue[index];
    if (t.logsWindowLines(m_context.categories()))
        log(EngineText::jobActiveTestPassed(e.jobName));
    // runMinutes counts the minute changes seen while the run is active; the duration limit
    // compares against it.
    if (minuteChanged)
        ++e.runMinutes;
    // While its mail is being sent the run's end waits for the result; a program's time
    // limits still hold meanwhile.
    if (m_awaitingMail.contains(e.key)) {
        if (e.process)
            applyTermination(index, t);
        return;
    }
    // Without a process the status stays default: a finished action ends here with exit code 0 and
    // no signal.
    ProcessStatus status;
    if (e.process) {
        status = m_context.launcher.poll(*e.process);
        // A running program only has its limits checked; its end comes on a later tick.
        if (status.running) {
            applyTermination(index, t);
            return;
        }
    }
    endProgramRun(index, status.exitCode.value_or(0), status.signal);
}

void JobRuns::endProgramRun(int index, int exitCode, std::optional<int> signal)
{
    TimerQueue &queue = m_context.queue;
    QueueEntry &e = queue[index];
    const Job job{e.key, e.jobName};
    const bool notify = e.notifyOrForce;
    const LogCategories &categories = m_context.categories();
    e.process.reset();
    // The plain judgement uses both exit code and signal; a success test replaces it and sees only
    // the exit code.
    auto [success, reason] = SuccessEvaluator::judgeExit(exitCode, signal);
    if (e.successTest && m_evaluate)
        std::tie(success, reason) = m_evaluate(job.key, exitCode);
    if (categories.jobEnds)
        log(success ? EngineText::endedSuccessfully(job.name, exitCode)
                    : EngineText::endedFailed(job.name, reason),
            outcomeLevel(success));
    const Stamp now(m_context.clock.now());
    // Only the end is stored here; the start stamp was written at launch.
    m_records->record(job.key, {{u"sLastEndDate"_s, now.date}, {u"sLastEndTime"_s, now.time},
        {u"bLastStartStatus"_s, ValueCodec::formatBoolean(success)}});
    // startedToo is false, which keeps the Last Start cell from the launch.
    updateRow(job.key, m_rows.runEnded(now.both(),
        success ? EngineText::successful() : EngineText::failedBecause(reason), false, job.key));
    const QByteArray output = endCapture(job.key);
    RunEnd end;
    end.result = success ? RunResult::Succeeded : RunResult::Failed;
    if (!success)
        end.detail = reason;
    if (signal)
        end.signal = signal;
    else
        end.exitCode = exitCode;
    // Sent before the history run is taken out, so the notice still gets its id.
    m_notices->runEnded(job, {success ? RunNotices::Outcome::Succeeded : RunNotices::Outcome::Failed,
        reason, RunNotices::lastLine(output), m_historyRuns.value(job.key).id});
    // Without notification, the end is recorded and the post-run action runs at once.
    if (!notify) {
        endRecord(job.key, end);
        finishProgramRun(job, success);
        return;
    }
    // The post-run action follows the notifications; the entry stays active meanwhile.
    m_awaitingMail.insert(job.key);
    // mutable lets the callback set the mail outcome on its own copy of end; the captured output
    // goes with the mail.
    m_mailActions->NotifyJob(job, false, success, [this, job, success, end](std::optional<bool> sent) mutable {
        m_awaitingMail.remove(job.key);
        if (sent)
            end.mail = HistoryText::mailOutcome(*sent);
        if (sent == false)
            m_notices->runEnded(job, {RunNotices::Outcome::MailFailed, {}, {}, m_historyRuns.value(job.key).id});
        endRecord(job.key, end);
        finishProgramRun(job, success);
    }, output);
}

void JobRuns::finishProgramRun(const Job &job, bool success)
{
    TimerQueue &queue = m_context.queue;
    JobStore &store = m_context.store;
    const LogCategories &categories = m_context.categories();
    runPostAction(job, success);

    // The queue may have been rebuilt while the mail was sent, and a post-run action may
    // append to it: the entry is found again by its key.
    const int index = queue.findKey(job.key);
    if (index >= 0)
        queue[index].runState = QueueEntry::Complete;
    if (categories.debugInfo)
        log(EngineText::naturalTermination(job.name, index));
    // A job marked for deletion is erased after its run; its entry is taken out of use and the job
    // list is refreshed for today's date.
    if (store.readBoolean(job.key, u"bDeleteJob"_s, false)) {
        if (index >= 0)
            queue[index].inUse = false;
        store.eraseJob(job.key);
        m_builder.refreshJobList(m_context.clock.now().date());
    }
}

void JobRuns::runPostAction(const Job &job, bool success)
{
    // Nothing new starts once the program is quitting.
    if (m_quitting)
        return;
    JobStore &store = m_context.store;
    // The code and target are chosen by the run's result; a code of 0 means no post-run action.
    const int code = store.readInteger(job.key, success ? u"iPostSuccessCode"_s : u"iPostFailCode"_s, 0);
    if (code != 0)
        RunPostJobAction(job.name, code,
            store.readString(job.key, success ? u"sPostSuccessFile"_s : u"sPostFailFile"_s));
}

bool JobRuns::RunPostJobAction(const QString &job, int code, const QString &target)
{
    const LogCategories &categories = m_context.categories();
    // Code 1 asks for another job by name and marks it as caused by this one; it returns false
    // even when that job starts.
    if (code == 1) {
        if (m_builder.startOnRequest(target)) {
            const int index = m_context.queue.find(target);
            if (index >= 0)
                m_context.queue[index].causeJob = job;
            if (categories.jobStarts)
                log(EngineText::invokedJob(job, target));
        } else {
            log(EngineText::failedToInvokeJob(job, target), LogLevel::Failure);
        }
        return false;
    }
    // Only code 2 remains: a command started detached, with no entry or handle kept in the queue.
    if (code != 2)
        return false;
    QString reason;
    const auto words = CommandLine::split(target, &reason);
    bool started = false;
    if (words && !words->isEmpty()) {
        LaunchRequest request;
        request.arguments = *words;
        const LaunchResult result = m_context.launcher.startDetached(request);
        started = result.handle.has_value();
        reason = result.error;
    }
    if (started) {
        if (categories.jobStarts)
            log(EngineText::kickedOffProgram(job, target));
    } else {
        log(EngineText::failedToKickOff(job, target), LogLevel::Failure);
        if (categories.debugInfo)
            log(EngineText::failedToStartReason(job, reason));
    }
    return started;
}

void JobRuns::applyTermination(int index, const TickTime &t)
{
    QueueEntry &e = m_context.queue[index];
    const LogCategories &categories = m_context.categories();
    const bool windowLines = t.logsWindowLines(categories);
    bool terminate = false;
    // Case 1 ends a run after terminationDuration minutes and case 2 at a time of day; any other
    // value never ends it.
    switch (e.terminationOrShutdown) {
    case 1:
        if (windowLines)
            log(EngineText::checkingTermByDuration(e.jobName, index, e.terminationDuration, e.runMinutes));
        // Example: a limit of 5 ends the run at the first check where runMinutes has reached 5.
        terminate = e.terminationDuration <= e.runMinutes;
        break;
    case 2:
        if (windowLines)
            log(EngineText::checkingTermAtTime(e.jobName, index, e.terminationHour,
                e.terminationMinute, e.terminationSecond));
        // A set terminationPassed forces the end once and is cleared; otherwise hour, minute and
        // second compare in order, so 14:30:00 is reached at 14:30:00 but not at 14:29:59.
        terminate = std::exchange(e.terminationPassed, false)
            || std::tuple(t.hour, t.minute, t.second)
                >= std::tuple(e.terminationHour, e.terminationMinute, e.terminationSecond);
        break;
    default:
        break;
    }
    // Without a process there is nothing to end.
    if (!terminate || !e.process)
        return;
    // The level only goes into the log line.
    const int level = m_context.store.readInteger(e.key, u"iTerminationLevel"_s, 0);
    if (m_context.launcher.terminate(*e.process)) {
        if (categories.jobEnds)
            log(EngineText::scheduledTermination(e.jobName, level), LogLevel::Failure);
        if (categories.debugInfo)
            log(EngineText::forcedTermination(e.jobName, index));
        // The entry is complete at once: no end stamp is stored here and no post-run action or
        // mail follows, unlike a natural end.
        e.process.reset();
        e.runState = QueueEntry::Complete;
        const QByteArray output = endCapture(e.key);
        RunEnd end;
        end.result = RunResult::Terminated;
        end.detail = e.terminationOrShutdown == 1
            ? HistoryText::terminatedAfter(e.terminationDuration)
            : HistoryText::terminatedAt(e.terminationHour, e.terminationMinute, e.terminationSecond);
        m_notices->runEnded(Job{e.key, e.jobName}, {RunNotices::Outcome::Terminated, end.detail,
            RunNotices::lastLine(output), m_historyRuns.value(e.key).id});
        endRecord(e.key, end);
    } else {
        // The entry stays active with its process, so the next check tries again.
        log(EngineText::terminationFailed(e.jobName), LogLevel::Failure);
    }
}
