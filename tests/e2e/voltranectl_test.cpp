// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "platform/registry.h"
#include "store/jobstore.h"
#include "store/settings.h"
#include "support/files.h"
#include "support/privatebus.h"
#include "support/tempprofile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// A status of -1 with empty text marks a run that did not finish in time.
struct Result
{
    int status = -1;
    QString out;
    QString err;
    // Output that is not a JSON object gives an empty object, so every value() lookup then returns
    // its default.
    QJsonObject json() const { return QJsonDocument::fromJson(out.toUtf8()).object(); }
};

// Runs voltranectl with the given environment and waits up to 30 s.
Result ctl(const QStringList &arguments, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(VOLTRANECTL), arguments);
    // On timeout the result is the default Result, and QProcess's destructor kills the process.
    if (!process.waitForFinished(30000))
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
        QString::fromUtf8(process.readAllStandardError())};
}

// Three jobs: one every day at a fixed time, one on demand whose name holds blanks and
// that leaves a mark when it runs, and one held.
void writeJobs(const QString &registryPath, const QString &marker, const QString &daily = u"Nightly backup"_s)
{
    // The registry path is passed explicitly, so the same function can fill a second registry.
    Registry registry(Registry::Role::ShortLived, registryPath);
    JobStore store(registry);
    store.writeString(daily, u"sJobName"_s, daily);
    store.writeInteger(daily, u"iFrequency"_s, 1);
    // Together with the minute and second below, this makes 23:59:59, which the tests look for as
    // T23:59:59 in next_start.
    store.writeInteger(daily, u"iHour"_s, 23);
    store.writeInteger(daily, u"iMin"_s, 59);
    store.writeInteger(daily, u"iSec"_s, 59);
    store.writeString(daily, u"sProgram"_s, u"/bin/true"_s);
    const QString onDemand = u"Mark the spot"_s;
    store.writeString(onDemand, u"sJobName"_s, onDemand);
    // The on-demand job gets -1 here. The list command without --all leaves it out.
    store.writeInteger(onDemand, u"iCustomTimeType"_s, -1);
    store.writeString(onDemand, u"sProgram"_s, u"/bin/sh"_s);
    // Each run appends one "marked" line, so a marker file equal to "marked\n" shows exactly one
    // run. The second echo is what the output command returns.
    store.writeString(onDemand, u"sCommand Line"_s,
        u"-c 'echo marked >> "_s + marker + u"; echo hello from the job; exit 0'"_s);
    const QString held = u"Held"_s;
    store.writeString(held, u"sJobName"_s, held);
    store.writeInteger(held, u"iFrequency"_s, 1);
    // The held job is left out of the list without --all, like the on-demand one.
    store.writeBoolean(held, u"bHold"_s, true);
    store.writeString(held, u"sProgram"_s, u"/bin/true"_s);
}

// The destructor sends SIGTERM and then kills after 10 s, so a failed ASSERT still ends the
// process.
class Scheduler
{
public:
    Scheduler(const QString &program, const QProcessEnvironment &env)
    {
        m_process.setProcessEnvironment(env);
        // The start is not awaited here; answers() waits until the program replies.
        m_process.start(program, {});
    }
    ~Scheduler()
    {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_process.processId()), SIGTERM);
            if (!m_process.waitForFinished(10000))
                m_process.kill();
        }
    }
    qint64 pid() const { return m_process.processId(); }
    // Unlike the destructor, this has no kill fallback. Afterwards, the destructor finds the
    // process NotRunning and does nothing.
    void stop()
    {
        ::kill(pid_t(m_process.processId()), SIGTERM);
        m_process.waitForFinished(10000);
    }
    QByteArray output() { return m_process.readAllStandardOutput(); }

private:
    QProcess m_process;
};

// Up once voltranectl finds it on the bus.
bool answers(const QStringList &registryOption = {}, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    // Polls until `status` exits 0. For example, {"--registry", path} runs `--registry path
    // status`.
    return waitFor([&] { return ctl(registryOption + QStringList{u"status"_s}, env).status == 0; });
}

TEST(Voltranectl, WithoutASchedulerReadsTheFilesAndRefusesToSteer)
{
    TempProfile profile;
    writeJobs(profile.registryPath(), profile.path(u"marks"_s));

    Result list = ctl({u"list"_s});
    EXPECT_EQ(list.status, 0) << list.err.toStdString();
    // The human listing begins with its NEXT column header.
    EXPECT_TRUE(list.out.startsWith(u"NEXT "_s)) << list.out.toStdString();
    EXPECT_TRUE(list.out.contains(u"Nightly backup"_s));
    EXPECT_FALSE(list.out.contains(u"Mark the spot"_s));
    // The daily job is listed; the on-demand and held jobs are only counted.
    EXPECT_TRUE(list.out.contains(u"1 job listed; 2 on demand or held (--all shows them)."_s)) << list.out.toStdString();
    EXPECT_TRUE(list.out.contains(u"next starts computed from the files"_s));

    // --json goes before the command and --all after it; source "files" marks a listing made
    // without a scheduler.
    const QJsonObject all = ctl({u"--json"_s, u"list"_s, u"--all"_s}).json();
    EXPECT_EQ(all.value(u"source"_s).toString(), u"files"_s);
    const QJsonArray jobs = all.value(u"jobs"_s).toArray();
    ASSERT_EQ(jobs.size(), 3);
    // The daily job comes first, and the tests rely on that order.
    EXPECT_EQ(jobs[0].toObject().value(u"name"_s).toString(), u"Nightly backup"_s);
    EXPECT_TRUE(jobs[0].toObject().value(u"next_start"_s).toString().contains(u"T23:59:59"_s));
    // The second job has never run, so its last_start is JSON null.
    EXPECT_TRUE(jobs[1].toObject().value(u"last_start"_s).isNull());
    // All twelve fields are checked on the held job.
    for (const QString &field : {u"key"_s, u"name"_s, u"type"_s, u"status"_s, u"schedule"_s, u"next_start"_s,
             u"last_start"_s, u"last_end"_s, u"last_result"_s, u"held"_s, u"secure"_s, u"on_demand"_s})
        EXPECT_TRUE(jobs[2].toObject().contains(field)) << field.toStdString();

    // `next 2` gives two starts, and both belong to the only timed job.
    const Result next = ctl({u"next"_s, u"2"_s});
    EXPECT_EQ(next.status, 0);
    EXPECT_EQ(next.out.count(u"Nightly backup"_s), 2) << next.out.toStdString();

    // Without a scheduler: status 3 and what it says; steering is refused with 3 too.
    const Result status = ctl({u"status"_s});
    // Exit code 3 means no scheduler answers.
    EXPECT_EQ(status.status, 3);
    EXPECT_TRUE(status.out.contains(u"No scheduler runs for the registry"_s));
    EXPECT_FALSE(ctl({u"--json"_s, u"status"_s}).json().value(u"running"_s).toBool(true));
    // Every steering command is refused with code 3 and a message on standard error.
    for (const QStringList &args : {QStringList{u"run"_s, u"Mark the spot"_s}, {u"hold"_s, u"Held"_s},
             {u"release"_s, u"Held"_s}, {u"reload"_s}}) {
        const Result refused = ctl(args);
        EXPECT_EQ(refused.status, 3) << args.join(u' ').toStdString();
        EXPECT_TRUE(refused.err.contains(u"no scheduler runs"_s)) << refused.err.toStdString();
    }
    // No marker file means `run` did not execute the job locally instead.
    EXPECT_FALSE(QFile::exists(profile.path(u"marks"_s)));

    // A wrong command line is status 2.
    for (const QStringList &args : {QStringList{}, {u"frobnicate"_s}, {u"list"_s, u"--bogus"_s},
             {u"next"_s, u"many"_s}, {u"run"_s}, {u"check"_s}, {u"--registry"_s}})
        EXPECT_EQ(ctl(args).status, 2) << args.join(u' ').toStdString();

    // A registry that does not exist has no jobs, and is not made by looking.
    const QString missing = profile.path(u"nothing-here.db"_s);
    // A missing registry lists as empty with code 0.
    const Result empty = ctl({u"--registry"_s, missing, u"list"_s});
    EXPECT_EQ(empty.status, 0);
    EXPECT_TRUE(empty.out.contains(u"0 jobs listed."_s)) << empty.out.toStdString();
    EXPECT_TRUE(empty.out.contains(u"the registry file "_s + missing + u" does not exist"_s)) << empty.out.toStdString();
    // Looking at a missing registry must not create it.
    EXPECT_FALSE(QFileInfo::exists(missing));

    // One that cannot be read is a failure, not a registry without jobs.
    const QString damaged = profile.path(u"damaged.db"_s);
    // 4096 bytes that form no readable registry: every reading command must fail with code 1 and
    // write nothing to standard output.
    writeFile(damaged, QByteArray(4096, 'x'));
    for (const QString &command : {u"list"_s, u"next"_s, u"history"_s}) {
        const Result unreadable = ctl({u"--registry"_s, damaged, command});
        EXPECT_EQ(unreadable.status, 1) << command.toStdString();
        EXPECT_TRUE(unreadable.out.isEmpty()) << unreadable.out.toStdString();
        EXPECT_TRUE(unreadable.err.contains(u"voltranectl: the registry file "_s + damaged + u" cannot be read: "_s))
            << unreadable.err.toStdString();
    }
    // In JSON mode, the same failure is named by an error code.
    EXPECT_EQ(ctl({u"--json"_s, u"--registry"_s, damaged, u"list"_s}).json().value(u"error"_s).toString(),
        u"RegistryUnreadable"_s);
}

TEST(Voltranectl, AsksAndSteersARunningVoltraned)
{
    if (!PrivateBus::isAvailable())
        GTEST_SKIP() << "dbus-daemon is not installed";
    TempProfile profile;
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    const QString marks = profile.path(u"marks"_s);
    writeJobs(profile.registryPath(), marks);
    Scheduler daemon(QStringLiteral(VOLTRANED), QProcessEnvironment::systemEnvironment());
    // The daemon is started without waiting; answers() waits until it replies on the bus.
    ASSERT_TRUE(answers());

    const Result status = ctl({u"status"_s});
    EXPECT_EQ(status.status, 0);
    // The human status names the pid of the daemon this test started.
    EXPECT_TRUE(status.out.startsWith(u"voltraned (pid "_s + QString::number(daemon.pid()) + u") runs the jobs of "_s))
        << status.out.toStdString();
    // The held job is queued too, as a rebuild queues it.
    EXPECT_TRUE(status.out.contains(u"Jobs today: 2\n"_s)) << status.out.toStdString();
    const QJsonObject state = ctl({u"--json"_s, u"status"_s}).json();
    EXPECT_TRUE(state.value(u"running"_s).toBool());
    EXPECT_EQ(state.value(u"program"_s).toString(), u"voltraned"_s);
    EXPECT_EQ(state.value(u"pid"_s).toInteger(), daemon.pid());
    // The default registry's scheduler uses the bare bus name, while a second registry's name
    // carries a suffix, as the next test checks.
    EXPECT_EQ(state.value(u"bus_name"_s).toString(), u"org.halvorn.Scheduler1"_s);
    EXPECT_FALSE(state.value(u"suspended"_s).toBool(true));
    EXPECT_TRUE(state.value(u"next_start"_s).toString().contains(u"T23:59:59"_s));

    const Result list = ctl({u"list"_s, u"--all"_s});
    EXPECT_EQ(list.status, 0);
    // With a scheduler answering, the note about files is gone.
    EXPECT_FALSE(list.out.contains(u"computed from the files"_s));
    EXPECT_TRUE(list.out.contains(u"3 jobs listed."_s)) << list.out.toStdString();
    EXPECT_EQ(ctl({u"--json"_s, u"list"_s}).json().value(u"source"_s).toString(), u"scheduler"_s);
    // `next 3` returns three entries in `starts`.
    EXPECT_EQ(ctl({u"--json"_s, u"next"_s, u"3"_s}).json().value(u"starts"_s).toArray().size(), 3);

    // A name with blanks needs only the shell's quotes, in any letter case.
    const Result run = ctl({u"run"_s, u"mark THE spot"_s});
    // The name differs in letter case from the stored one and still matches.
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    // Exactly one marker line means exactly one run.
    EXPECT_TRUE(waitFor([&] { return readFile(marks) == "marked\n"; }));
    // Polls the listing until the job's last_result is "succeeded"; if the job is not found, the
    // poll returns false and tries again.
    EXPECT_TRUE(waitFor([&] {
        for (const QJsonValue &job : ctl({u"--json"_s, u"list"_s, u"--all"_s}).json().value(u"jobs"_s).toArray())
            if (job.toObject().value(u"name"_s).toString() == u"Mark the spot"_s)
                return job.toObject().value(u"last_result"_s).toString() == u"succeeded"_s;
        return false;
    }));
    EXPECT_TRUE(readFile(profile.path(u"state/halvorn/voltrane.log"_s)).contains("User manually invoked job: Mark the spot ok."));

    // The run in the history, and what it printed, as bytes.
    const Result history = ctl({u"history"_s, u"mark the spot"_s});
    EXPECT_EQ(history.status, 0) << history.err.toStdString();
    EXPECT_TRUE(history.out.contains(u"succeeded"_s) && history.out.contains(u"run now"_s)) << history.out.toStdString();
    // Across all jobs there is one run: hold and release do not count as runs.
    const QJsonArray runs = ctl({u"--json"_s, u"history"_s, u"--limit"_s, u"5"_s}).json().value(u"runs"_s).toArray();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].toObject().value(u"result"_s).toString(), u"succeeded"_s);
    EXPECT_EQ(runs[0].toObject().value(u"exit_code"_s).toInt(-1), 0);
    // Without --run, output returns the latest run's output. It is polled because the output may
    // be stored after the result.
    EXPECT_TRUE(waitFor([&] { return ctl({u"output"_s, u"Mark the spot"_s}).out == u"hello from the job\n"_s; }));
    // The id from the JSON history is used to ask for that run's output.
    const QString runId = QString::number(runs[0].toObject().value(u"id"_s).toInteger());
    EXPECT_EQ(ctl({u"output"_s, u"Mark the spot"_s, u"--run"_s, runId}).out, u"hello from the job\n"_s);
    // A run id that has no run gives code 1.
    EXPECT_EQ(ctl({u"output"_s, u"Mark the spot"_s, u"--run"_s, u"999"_s}).status, 1);
    EXPECT_EQ(ctl({u"history"_s, u"No such job"_s}).status, 1);

    // The job is held by its lower-case name.
    EXPECT_EQ(ctl({u"hold"_s, u"nightly backup"_s}).status, 0);
    QJsonArray jobs = ctl({u"--json"_s, u"list"_s, u"--all"_s}).json().value(u"jobs"_s).toArray();
    // Index 0 is the daily job, as in the file-based listing.
    EXPECT_TRUE(jobs[0].toObject().value(u"held"_s).toBool()) << QJsonDocument(jobs).toJson().constData();
    // While held, the daily job also moves to the "on demand or held" count.
    EXPECT_TRUE(ctl({u"list"_s}).out.contains(u"0 jobs listed; 3 on demand or held"_s));
    // toBool(true) makes a missing `held` key fail the check.
    EXPECT_EQ(ctl({u"--json"_s, u"release"_s, u"Nightly backup"_s}).json().value(u"held"_s).toBool(true), false);
    EXPECT_TRUE(ctl({u"list"_s}).out.contains(u"1 job listed"_s));
    {
        Registry registry;
        // readBoolean defaults to true here, so the check passes only if release stored false.
        EXPECT_FALSE(JobStore(registry).readBoolean(u"Nightly backup"_s, u"bHold"_s, true));
    }

    const Result reload = ctl({u"reload"_s});
    EXPECT_EQ(reload.status, 0);
    EXPECT_TRUE(reload.out.contains(u"read its settings and jobs again"_s));

    // A job that does not exist: status 1, the scheduler's error, also in JSON.
    const Result missing = ctl({u"--json"_s, u"run"_s, u"No such job"_s});
    // Even in JSON mode the message goes to standard error, with the error code in the JSON.
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.json().value(u"error"_s).toString(), u"NoSuchJob"_s);
    EXPECT_TRUE(missing.err.contains(u"no job is named \"No such job\""_s)) << missing.err.toStdString();
    EXPECT_EQ(ctl({u"hold"_s, u"No such job"_s}).status, 1);

    // After the daemon stops, status and run give 3 again, while history and output are read from
    // the files.
    daemon.stop();
    EXPECT_EQ(ctl({u"status"_s}).status, 3);
    EXPECT_EQ(ctl({u"run"_s, u"Mark the spot"_s}).status, 3);
    // The history and the output from the files, without a scheduler.
    EXPECT_EQ(ctl({u"--json"_s, u"history"_s, u"Mark the spot"_s}).json().value(u"source"_s).toString(), u"files"_s);
    EXPECT_EQ(ctl({u"output"_s, u"Mark the spot"_s}).out, u"hello from the job\n"_s);
}

// Each registry's scheduler has a bus name of its own; --registry picks one.
TEST(Voltranectl, ASecondRegistryHasASchedulerOfItsOwn)
{
    if (!PrivateBus::isAvailable())
        GTEST_SKIP() << "dbus-daemon is not installed";
    TempProfile profile;
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    writeJobs(profile.registryPath(), profile.path(u"marks"_s), u"First daily"_s);
    const QString second = profile.path(u"second/registry.db"_s);
    // The second registry's directory must exist before writeJobs opens the file in it.
    QDir().mkpath(profile.path(u"second"_s));
    writeJobs(second, profile.path(u"marks2"_s), u"Second daily"_s);
    QProcessEnvironment secondEnv = QProcessEnvironment::systemEnvironment();
    secondEnv.insert(u"HALVORN_REGISTRY"_s, second);

    Scheduler first(QStringLiteral(VOLTRANED), QProcessEnvironment::systemEnvironment());
    // The second daemon is pointed at the second registry only through the environment.
    Scheduler other(QStringLiteral(VOLTRANED), secondEnv);
    ASSERT_TRUE(answers());
    // Both schedulers must answer, each under the name voltranectl derives from its registry.
    ASSERT_TRUE(answers({u"--registry"_s, second}));

    const QJsonObject state = ctl({u"--json"_s, u"--registry"_s, second, u"status"_s}).json();
    EXPECT_EQ(state.value(u"pid"_s).toInteger(), other.pid());
    // The suffix after the last dot later names the second registry's history directory.
    EXPECT_TRUE(state.value(u"bus_name"_s).toString().startsWith(u"org.halvorn.Scheduler1.R"_s));
    EXPECT_TRUE(ctl({u"--registry"_s, second, u"list"_s}).out.contains(u"Second daily"_s));
    EXPECT_TRUE(ctl({u"list"_s}).out.contains(u"First daily"_s));
    // The environment names the registry as --registry does.
    EXPECT_EQ(ctl({u"--json"_s, u"status"_s}, secondEnv).json().value(u"pid"_s).toInteger(), other.pid());

    // A run through the second registry writes marks2 only, and the first registry's marks file
    // stays absent.
    EXPECT_EQ(ctl({u"--registry"_s, second, u"run"_s, u"Mark the spot"_s}).status, 0);
    EXPECT_TRUE(waitFor([&] { return readFile(profile.path(u"marks2"_s)) == "marked\n"; }));
    EXPECT_FALSE(QFile::exists(profile.path(u"marks"_s)));
}

// An on-demand job that says which registry it belongs to.
void sayJob(const QString &registryPath, const QString &word, const QString &historyFile = QString())
{
    Registry registry(Registry::Role::ShortLived, registryPath);
    JobStore store(registry);
    store.writeString(u"Say"_s, u"sJobName"_s, u"Say"_s);
    store.writeInteger(u"Say"_s, u"iCustomTimeType"_s, -1);
    store.writeString(u"Say"_s, u"sProgram"_s, u"/bin/sh"_s);
    store.writeString(u"Say"_s, u"sCommand Line"_s, u"-c 'echo from "_s + word + u"'"_s);
    // The history file is set only when one is given; otherwise the registry keeps whatever its
    // default is.
    if (!historyFile.isEmpty())
        Settings(registry).setText(settings::HistoryFile, historyFile);
}

// Two schedulers of two registries at once, each with its history (the second's named as
// its bus name is), or both pointed at one file by hand: each numbers its runs from the
// file, never as the other does, and shows only its own runs and their output, also
// without a scheduler.
void twoRegistries(bool oneFile)
{
    TempProfile profile;
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    // The history file of the first registry. When oneFile is true, the second registry is pointed
    // at this file.
    const QString firstHistory = profile.path(u"state/halvorn/history.db"_s);
    const QString second = profile.path(u"second/registry.db"_s);
    QDir().mkpath(profile.path(u"second"_s));
    sayJob(profile.registryPath(), u"first"_s);
    sayJob(second, u"second"_s, oneFile ? firstHistory : QString());
    QProcessEnvironment secondEnv = QProcessEnvironment::systemEnvironment();
    secondEnv.insert(u"HALVORN_REGISTRY"_s, second);
    const QStringList other{u"--registry"_s, second};

    // Run ids from both registries, gathered into one set.
    QSet<qint64> ids;
    {
        // Scoped so that both schedulers are stopped by their destructors before the file-based
        // checks below.
        Scheduler a(QStringLiteral(VOLTRANED), QProcessEnvironment::systemEnvironment());
        Scheduler b(QStringLiteral(VOLTRANED), secondEnv);
        ASSERT_TRUE(answers());
        ASSERT_TRUE(answers(other));
        // Polls the Say history of one registry until it holds exactly `count` runs and all of
        // them succeeded.
        const auto succeeded = [&](const QStringList &registry, int count) {
            return waitFor([&] {
                const QJsonArray runs = ctl(registry + QStringList{u"--json"_s, u"history"_s, u"Say"_s})
                                            .json().value(u"runs"_s).toArray();
                return runs.size() == count
                    && std::all_of(runs.begin(), runs.end(), [](const QJsonValue &r) {
                           return r.toObject().value(u"result"_s).toString() == u"succeeded"_s;
                       });
            });
        };
        // Each round runs Say once in each registry and waits, so after round i each history holds
        // i runs.
        for (int i = 1; i <= 2; ++i) {
            EXPECT_EQ(ctl({u"run"_s, u"Say"_s}).status, 0);
            EXPECT_EQ(ctl(other + QStringList{u"run"_s, u"Say"_s}).status, 0);
            EXPECT_TRUE(succeeded({}, i));
            EXPECT_TRUE(succeeded(other, i));
        }
        // Every run id of each registry must show that registry's own word as its output.
        for (const auto &[registry, said] : {std::pair{QStringList(), u"from first\n"_s}, std::pair{other, u"from second\n"_s}}) {
            for (const QJsonValue &run : ctl(registry + QStringList{u"--json"_s, u"history"_s}).json().value(u"runs"_s).toArray()) {
                const qint64 id = run.toObject().value(u"id"_s).toInteger();
                ids << id;
                EXPECT_TRUE(waitFor([&] {
                    return ctl(registry + QStringList{u"output"_s, u"Say"_s, u"--run"_s, QString::number(id)}).out == said;
                })) << id;
            }
        }
        // With separate files, the second history lies in a directory named after the last section
        // of the bus name, which starts with R.
        if (!oneFile) {
            const QString tag = ctl(other + QStringList{u"--json"_s, u"status"_s}).json().value(u"bus_name"_s)
                                    .toString().section(u'.', -1);
            EXPECT_TRUE(tag.startsWith(u'R'));
            EXPECT_TRUE(QFile::exists(profile.path(u"state/halvorn/"_s + tag + u"/history.db"_s)));
        }
    }
    // In one file no id is given twice; two files number their runs each.
    EXPECT_EQ(ids.size(), oneFile ? 4 : 2);
    const QByteArray log = readFile(profile.path(u"state/halvorn/voltrane.log"_s));
    // Neither scheduler may have logged these texts while numbering runs.
    EXPECT_FALSE(log.contains("UNIQUE")) << log.constData();
    EXPECT_FALSE(log.contains("cannot be used")) << log.constData();
    // From the files, without a scheduler.
    const QJsonObject files = ctl(other + QStringList{u"--json"_s, u"history"_s}).json();
    EXPECT_EQ(files.value(u"source"_s).toString(), u"files"_s);
    EXPECT_EQ(files.value(u"runs"_s).toArray().size(), 2);
    EXPECT_EQ(ctl(other + QStringList{u"output"_s, u"Say"_s}).out, u"from second\n"_s);
    EXPECT_EQ(ctl({u"output"_s, u"Say"_s}).out, u"from first\n"_s);
}

TEST(Voltranectl, TwoRegistriesHaveAHistoryEach)
{
    if (!PrivateBus::isAvailable())
        GTEST_SKIP() << "dbus-daemon is not installed";
    // Each registry keeps its own history file.
    twoRegistries(false);
}

TEST(Voltranectl, TwoRegistriesPointedAtOneHistoryKeepTheirRunsApart)
{
    if (!PrivateBus::isAvailable())
        GTEST_SKIP() << "dbus-daemon is not installed";
    // Both registries share the first registry's history file.
    twoRegistries(true);
}

// The desktop program answers as the headless one does, on a display of its own.
TEST(Voltranectl, AsksAndSteersTheDesktopProgram)
{
    if (!PrivateBus::isAvailable() || QStandardPaths::findExecutable(u"Xvfb"_s).isEmpty())
        GTEST_SKIP() << "dbus-daemon or Xvfb is not installed";
    TempProfile profile;
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    const QString marks = profile.path(u"marks"_s);
    writeJobs(profile.registryPath(), marks);
    {
        Registry registry;
        // InstalledVersion is set before the desktop program starts, as in the other desktop
        // tests.
        Settings(registry).setText(settings::InstalledVersion, u"1.30"_s);
    }
    // The server picks a free display itself.
    QProcess server;
    // -displayfd 1 makes Xvfb choose a free display and write its number on standard output.
    server.start(u"Xvfb"_s, {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"800x600x24"_s});
    ASSERT_TRUE(server.waitForStarted());
    ASSERT_TRUE(waitFor([&] {
        server.waitForReadyRead(100);
        return server.canReadLine();
    }));
    // The number read is turned into a display name such as ":5".
    const QString display = u":"_s + QString::fromLatin1(server.readLine()).trimmed();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"DISPLAY"_s, display);
    // Removed so the desktop program uses the X display rather than a platform from the caller's
    // environment.
    env.remove(u"QT_QPA_PLATFORM"_s);
    {
        // Scoped so the desktop program is stopped before the X server it uses.
        Scheduler desktop(QStringLiteral(VOLTRANE), env);
        ASSERT_TRUE(answers());
        const QJsonObject state = ctl({u"--json"_s, u"status"_s}).json();
        EXPECT_EQ(state.value(u"program"_s).toString(), u"voltrane"_s);
        EXPECT_EQ(state.value(u"pid"_s).toInteger(), desktop.pid());
        EXPECT_EQ(ctl({u"--json"_s, u"list"_s, u"--all"_s}).json().value(u"jobs"_s).toArray().size(), 3);
        EXPECT_EQ(ctl({u"run"_s, u"Mark the spot"_s}).status, 0);
        EXPECT_TRUE(waitFor([&] { return readFile(marks) == "marked\n"; }));
        EXPECT_EQ(ctl({u"hold"_s, u"Nightly backup"_s}).status, 0);
        Registry registry;
        // With no default given, this passes only if hold stored true.
        EXPECT_TRUE(JobStore(registry).readBoolean(u"Nightly backup"_s, u"bHold"_s));
        EXPECT_EQ(ctl({u"reload"_s}).status, 0);
    }
    server.terminate();
    server.waitForFinished(10000);
}

// What bash offers after `COMMAND WORDS<Tab>`, with the programs found on PATH.
QStringList bashCompletion(const QString &script, const QString &function, const QStringList &words)
{
    // Each word is single-quoted, with an embedded quote written as '\'', so the word reaches
    // COMP_WORDS unchanged; for example, it's becomes 'it'\''s'.
    QString quoted;
    for (const QString &word : words)
        quoted += u" '"_s + QString(word).replace(u"'"_s, u"'\\''"_s) + u"'"_s;
    QProcess bash;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The build directories come first on PATH, so the programs the scripts call are the ones just
    // built.
    env.insert(u"PATH"_s, QFileInfo(QStringLiteral(VOLTRANECTL)).path() + u':'
        + QFileInfo(QStringLiteral(VOLTRANE_REG)).path() + u':' + env.value(u"PATH"_s));
    bash.setProcessEnvironment(env);
    // COMP_CWORD is the last index, so the last word, possibly empty, is the one completed.
    // COMPREPLY is printed one entry per line.
    bash.start(u"/bin/bash"_s, {u"-c"_s, u"source '"_s + script + u"'; COMP_WORDS=("_s + quoted
        + u"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "_s + function + u"; printf '%s\\n' \"${COMPREPLY[@]}\""_s});
    bash.waitForFinished(30000);
    QStringList offered = QString::fromUtf8(bash.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // Sorted so that the comparisons do not depend on the order of the offers.
    offered.sort();
    return offered;
}

TEST(Voltranectl, BashCompletesCommandsJobNamesAndRegistryKeys)
{
    TempProfile profile;
    writeJobs(profile.registryPath(), profile.path(u"marks"_s));
    const QString ctlScript = QStringLiteral(DIST_DIR "/completions/voltranectl.bash");
    // "re" matches two commands.
    EXPECT_EQ(bashCompletion(ctlScript, u"_voltranectl"_s, {u"voltranectl"_s, u"re"_s}),
        (QStringList{u"release"_s, u"reload"_s}));
    // From the files here, as no scheduler runs; quoted for the shell, any letter case.
    EXPECT_EQ(bashCompletion(ctlScript, u"_voltranectl"_s, {u"voltranectl"_s, u"run"_s, u"mark"_s}),
        QStringList{u"Mark\\ the\\ spot"_s});
    // An empty word after hold offers all three job names, and the --json before the command does
    // not disturb this.
    EXPECT_EQ(bashCompletion(ctlScript, u"_voltranectl"_s, {u"voltranectl"_s, u"--json"_s, u"hold"_s, QString()}).size(), 3);
    const QString regScript = QStringLiteral(DIST_DIR "/completions/voltrane-reg.bash");
    // A key is completed with its backslashes doubled and its blank escaped.
    EXPECT_EQ(bashCompletion(regScript, u"_voltrane_reg"_s,
                  {u"voltrane-reg"_s, u"list"_s, u"Software\\\\Tarnwick\\\\Halvorn\\\\TimedJobs\\\\N"_s}),
        QStringList{u"Software\\\\Tarnwick\\\\Halvorn\\\\TimedJobs\\\\Nightly\\ backup"_s});
}

TEST(Voltranectl, CheckNamesEveryProblemWithItsLineAndChangesNothing)
{
    TempProfile profile;
    const QString file = profile.path(u"jobs.sav"_s);
    writeFile(file, "[SaveFileInfo]\nsFileType=Halvorn Job List Save File\n\n[Backup]\nsJobName=Backup\n"
                    "iFrequency=5\nsFreq0=2027/02/30\n\n[Typo]\nsJobName=Typo\niFrequency=1\niHuor=3\n");
    const Result human = ctl({u"check"_s, file});
    // Any problem found makes check exit with code 1.
    EXPECT_EQ(human.status, 1);
    EXPECT_EQ(human.out, file + u":7: job \"Backup\": sFreq0: \"2027/02/30\" is a date that does not exist\n"_s
            + file + u":12: job \"Typo\": iHuor: unknown value name: no part of the scheduler reads it\n"_s);
    const QJsonObject json = ctl({u"--json"_s, u"check"_s, file}).json();
    EXPECT_EQ(json.value(u"format"_s).toString(), u"job list"_s);
    EXPECT_EQ(json.value(u"jobs"_s).toInt(), 2);
    ASSERT_EQ(json.value(u"problems"_s).toArray().size(), 2);
    EXPECT_EQ(json.value(u"problems"_s).toArray()[1].toObject().value(u"line"_s).toInt(), 12);
    // Checking a file must not create the registry.
    EXPECT_FALSE(QFileInfo::exists(profile.registryPath()));

    writeFile(file, "[SaveFileInfo]\nsFileType=Halvorn Job List Save File\n[Fine]\nsJobName=Fine\niFrequency=1\n");
    const Result fine = ctl({u"check"_s, file});
    EXPECT_EQ(fine.status, 0);
    // A single job is reported in the singular.
    EXPECT_EQ(fine.out, file + u": 1 job, no problems found.\n"_s);
    // A file that does not exist is a failure too.
    EXPECT_EQ(ctl({u"check"_s, profile.path(u"absent.sav"_s)}).status, 1);
}

} // namespace
