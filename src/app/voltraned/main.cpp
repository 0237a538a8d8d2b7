// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

// voltraned: the scheduler without a desktop. Runs the engine on its timer, echoes every
// log line to standard output, ends on SIGTERM or SIGINT and leaves running programs running;
// SIGHUP reads the settings and the job list again. Under systemd it reports its readiness,
// status and stop, and keeps the watchdog fed from its event loop.

#include "consolehost.h"
#include "control/schedulerbus.h"
#include "engine/engine.h"
#include "engine/enginetimer.h"
#include "engine/noticetext.h"
#include "engine/processdatalister.h"
#include "engine/runnotices.h"
#include "history/outputcollector.h"
#include "interchange/preloadsettings.h"
#include "interchange/startupjoblist.h"
#include "log/activitylog.h"
#include "platform/clock.h"
#include "platform/diskspace.h"
#include "platform/freedesktopnotifier.h"
#include "platform/instancelock.h"
#include "platform/logindsessioncontrol.h"
#include "platform/posixprocesslauncher.h"
#include "platform/programoptions.h"
#include "platform/registry.h"
#include "platform/signalwatcher.h"
#include "platform/systemdservice.h"
#include "store/jobstore.h"
#include "store/settings.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

const ProgramOptions::Program program{"voltraned", "Usage: voltraned [/LOADFILE FILE]",
    "\n"
    "Runs Halvorn's job scheduler without a desktop: the jobs of the registry file start on\n"
    "their schedules and every log line is echoed to standard output.\n"
    "\n"
    "  /LOADFILE FILE   load the settings pre-load file FILE before the settings are read\n"
    "  --help           show this text\n"
    "  --version        show the version\n"
    "\n"
    "SIGTERM or SIGINT end the scheduler and leave running programs running; SIGHUP reads\n"
    "the settings and the job list again. One scheduler runs per registry file: a second\n"
    "start ends at once with status 0.\n"};

} // namespace

int main(int argc, char *argv[])
{
    if (const auto status = ProgramOptions::handle(argc, argv, program))
        return *status;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("voltraned"));

    // One scheduler at a time, desktop or headless: a second start ends at once, silently.
    InstanceLock lock;
    if (!lock.tryAcquire()) {
        if (lock.errorString().isEmpty())
            return 0;
        // Not another scheduler: the lock itself cannot be used, and two schedulers must
        // never run at once.
        std::fprintf(stderr, "voltraned: %s\n", lock.errorString().toLocal8Bit().constData());
        return 1;
    }

    SignalWatcher watcher;

    Registry registry(Registry::Role::Scheduler);
    Settings settings(registry);
    JobStore store(registry);
    SystemClock clock;
    SystemdService service;
    ConsoleHost host(service);
    ActivityLog log(settings, clock);
    log.setSink(&host);
    PosixProcessLauncher launcher;
    LogindSessionControl session;
    ProcessDataLister processes;
    // Notices reach the desktop of the user's session when there is one; no action, as
    // nothing here can show a run's output.
    FreedesktopNotifier notifier(NoticeText::appName(), QStringLiteral("voltrane"), QStringLiteral("voltrane"));
    Engine engine({store, settings, log, clock, launcher, host,
        [](const QString &folder) { return DiskSpace::freeBytes(folder); }, &session, &processes,
        &notifier});
    // Started programs outlive the scheduler, and so does the keeping of their output.
    engine.setOutputCollector(OutputCollector::programPath());
    notifier.setProblemSink([&engine](const QString &why) { engine.notices().serviceProblem(why); });

    // The settings pre-load file comes before any setting is read.
    PreloadSettings preload(settings, log, [&host](const QString &text) { host.showMessage(text); });
    preload.run(QCoreApplication::arguments());
    engine.readSettings();
    engine.openHistory();
    engine.startOfDay(Engine::StartOfDayKind::StartUp);
    // Machines without a desktop get their jobs this way: the start-up job list file.
    StartupJobList startupJobs(store, settings, log, clock);
    if (startupJobs.run())
        engine.refreshJobList();
    engine.setFirstShow(false);
    service.ready();

    // Mail still being sent ends at once, recorded as failed; nothing new starts.
    QObject::connect(&watcher, &SignalWatcher::terminationRequested, &app, [&engine, &service] {
        service.stopping();
        engine.quit();
        QCoreApplication::quit();
    });
    // The engine looks when something can happen and sleeps in between.
    EngineTimer timer(engine, launcher, registry.path());
    QObject::connect(&watcher, &SignalWatcher::reloadRequested, &app, [&engine, &timer] {
        engine.reloadSettingsAndRefresh();
        timer.wakeNow();
    });
    // Other programs (voltranectl, panel applets) ask and steer through the session bus.
    SchedulerBus bus(engine, store, clock, QStringLiteral("voltraned"), registry.path(),
        {[&engine, &timer] {
             engine.reloadSettingsAndRefresh();
             timer.wakeNow();
         },
            [&timer] { timer.wakeNow(); }});
    bus.publish();
    // What came due while no scheduler ran is said, and caught up where a job asks for it;
    // after the timer's watchers are in place, so no other process's write goes unseen.
    engine.schedulerStarted();
    timer.start();

    return app.exec();
}
