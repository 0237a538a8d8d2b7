// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "log/activitylog.h"
#include "log/logcategories.h"
#include "log/logsink.h"
#include "platform/datetimetext.h"
#include "platform/registry.h"
#include "store/settings.h"
#include "support/fakeclock.h"
#include "support/tempprofile.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

struct RecordingSink : LogSink
{
    // Each line and its level, in the order the log passes them to the sink.
    QStringList lines;
    QList<LogLevel> levels;
    void logLineAdded(const QString &line, LogLevel level) override
    {
        lines.append(line);
        levels.append(level);
    }
};

class ActivityLogTest : public ::testing::Test
{
protected:
    TempProfile profile;
    Registry registry;
    Settings settings{registry};
    FakeClock clock;
    RecordingSink sink;
    ActivityLog log{settings, clock};

    void SetUp() override
    {
        // The sink is attached before any message, so it sees every line written.
        log.setSink(&sink);
        log.setLocale(QLocale(QLocale::C));
    }

    QByteArray fileContents(const QString &path)
    {
        QFile file(path);
        // A missing file reads as empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(ActivityLogTest, FirstLineCreatesTheDefaultFileAndItsFolder)
{
    // With no log file set, the default path under the profile is used, and its folder is created
    // on the first line.
    const QString path = profile.path(u"state/halvorn/voltrane.log"_s);
    ASSERT_FALSE(QDir(profile.path(u"state/halvorn"_s)).exists());
    log.logMessage(u"Job: Backup started ok \"/bin/true\""_s);
    log.logMessage(u"second"_s);
    // Each message is prefixed with the date and time and ended with CRLF; the sink gets the same
    // line without the CRLF.
    EXPECT_EQ(fileContents(path),
        "2026-12-10 14:05:09 Job: Backup started ok \"/bin/true\"\r\n2026-12-10 14:05:09 second\r\n");
    EXPECT_EQ(sink.lines, (QStringList{u"2026-12-10 14:05:09 Job: Backup started ok \"/bin/true\""_s,
                              u"2026-12-10 14:05:09 second"_s}));
    // Every command line started is in it: the user's alone, whatever the umask.
    EXPECT_EQ(QFileInfo(path).permissions() & 0x0FFF /* user, group, other */, QFile::ReadUser | QFile::WriteUser);
    EXPECT_EQ(QFileInfo(profile.path(u"state/halvorn"_s)).permissions() & 0x0FFF /* user, group, other */,
        QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

// The sink learns each line's level; the file's lines look the same at every level.
TEST_F(ActivityLogTest, LevelsReachTheSinkAndNotTheFile)
{
    log.logMessage(u"Job: Backup failed, exit code: 4"_s, LogLevel::Failure);
    log.logMessage(u"Job: Backup starts 70 s late"_s, LogLevel::Warning);
    log.logMessage(u"Job: Backup started ok"_s);
    // A message starting "Debug, " with no level given reaches the sink as Debug. A level given
    // explicitly is kept, as the last two messages show.
    log.logMessage(u"Debug, job: Backup: job inactive, testing to start"_s);
    log.logMessage(u"Debug, job: Backup: error during the run"_s, LogLevel::Failure);
    log.logMessage(u"Debugger started"_s, LogLevel::Warning);
    EXPECT_EQ(sink.levels, (QList<LogLevel>{LogLevel::Failure, LogLevel::Warning, LogLevel::Info,
                               LogLevel::Debug, LogLevel::Failure, LogLevel::Warning}));
    // The file line carries no mark of its level.
    EXPECT_TRUE(fileContents(settings.text(settings::LogFile)).startsWith("2026-12-10 14:05:09 Job: Backup failed"));
}

TEST_F(ActivityLogTest, SystemIdForm)
{
    // With the system id on, it is written quoted after the time, even when it is empty.
    settings.setBoolean(settings::UseSystemId, true);
    log.logMessage(u"empty id"_s);
    settings.setText(settings::SystemId, u"WS-7"_s);
    // The CR and LF each become "?", and the ü is written as UTF-8.
    log.logMessage(u"two\r\nlines ü"_s);
    EXPECT_EQ(fileContents(settings.text(settings::LogFile)),
        QString(u"2026-12-10 14:05:09 \"\" empty id\r\n"
                u"2026-12-10 14:05:09 \"WS-7\" two??lines ü\r\n"_s).toUtf8());
}

// Whatever a job name or command line holds, a call writes one line: control characters
// and line separators show as "?", also in the system id and on the screen.
TEST_F(ActivityLogTest, ControlCharactersShowAsQuestionMarksOneLinePerCall)
{
    settings.setBoolean(settings::UseSystemId, true);
    settings.setText(settings::SystemId, u"pc\r\n1"_s);
    const QString path = profile.path(u"state/halvorn/voltrane.log"_s);
    log.logMessage(u"Job: X started ok \"a\n2026-01-01 00:00:00 Job: FORGED ended successfully\""_s);
    // Tab, CR, ESC, U+0085, U+2028, U+2029 and DEL each become one "?". The text after ESC,
    // "[31m", stays.
    log.logMessage(u"t\ta\rb\x1b[31mc\u0085d\u2028e\u2029f\x7fg"_s);
    EXPECT_EQ(fileContents(path),
        "2026-12-10 14:05:09 \"pc??1\" Job: X started ok \"a?2026-01-01 00:00:00 Job: FORGED ended successfully\"\r\n"
        "2026-12-10 14:05:09 \"pc??1\" t?a?b?[31mc?d?e?f?g\r\n");
    ASSERT_EQ(sink.lines.size(), 2);
    EXPECT_FALSE(sink.lines[0].contains(u'\n'));
    EXPECT_TRUE(sink.lines[1].endsWith(u"t?a?b?[31mc?d?e?f?g"_s));
}

TEST_F(ActivityLogTest, LogFileIsReadForEveryLineAndAppendedNeverTruncated)
{
    const QString first = profile.path(u"first.log"_s);
    const QString second = profile.path(u"second.log"_s);
    QFile existing(first);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("old line\r\n");
    existing.close();
    // The log file setting is read for each line, so the next line goes to the new path. The
    // existing file is appended to and never truncated.
    settings.setText(settings::LogFile, first);
    log.logMessage(u"a"_s);
    settings.setText(settings::LogFile, second);
    log.logMessage(u"b"_s);
    EXPECT_EQ(fileContents(first), "old line\r\n2026-12-10 14:05:09 a\r\n");
    EXPECT_EQ(fileContents(second), "2026-12-10 14:05:09 b\r\n");
}

TEST_F(ActivityLogTest, ALineThatCannotBeWrittenGoesNowhere)
{
    // Unlike the default folder, a missing folder on a path set in settings is not created; the
    // line is dropped and the sink is not told.
    settings.setText(settings::LogFile, profile.path(u"no/such/folder/x.log"_s));
    log.logMessage(u"lost"_s);
    EXPECT_TRUE(sink.lines.isEmpty());
    EXPECT_FALSE(QDir(profile.path(u"no"_s)).exists());

    if (::geteuid() != 0) { // root may write anywhere
        const QString readOnly = profile.path(u"ro.log"_s);
        QFile file(readOnly);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        ::chmod(QFile::encodeName(readOnly).constData(), 0444);
        settings.setText(settings::LogFile, readOnly);
        log.logMessage(u"lost too"_s);
        EXPECT_TRUE(sink.lines.isEmpty());
    }
    // A failed write leaves nothing behind that blocks later lines.
    settings.setText(settings::LogFile, profile.path(u"ok.log"_s));
    log.logMessage(u"next tries again"_s);
    EXPECT_EQ(sink.lines.size(), 1);
}

TEST(LongTimeFormat, HasSecondsAndNoZone)
{
    const QTime time(14, 5, 9);
    EXPECT_EQ(DateTimeText::longTime(time, QLocale(QLocale::C)), u"14:05:09"_s);
    // The expected text has U+202F replaced by a plain space, so longTime must give a plain space
    // before PM whichever space the locale data holds.
    EXPECT_EQ(DateTimeText::longTime(time, QLocale(u"en_US"_s)), u"2:05:09\u202fPM"_s.replace(u'\u202f', u' '))
        << DateTimeText::longTimeFormat(QLocale(u"en_US"_s)).toStdString();
    EXPECT_EQ(DateTimeText::longTime(time, QLocale(u"de_DE"_s)), u"14:05:09"_s);
    // The date form does not depend on a locale.
    EXPECT_EQ(DateTimeText::date(QDate(1997, 6, 12)), u"1997-06-12"_s);
    // Locales that write the zone in brackets lose the brackets with it.
    for (const QString &name : {u"es_ES"_s, u"ca_ES"_s, u"hr_HR"_s, u"fi_FI"_s, u"zh_CN"_s}) {
        const QString text = DateTimeText::longTime(time, QLocale(name));
        EXPECT_FALSE(text.contains(u'(') || text.contains(u')') || text.contains(u'[')) << text.toStdString();
        EXPECT_EQ(text, text.trimmed()) << text.toStdString();
        EXPECT_TRUE(text.contains(u"05"_s) && text.contains(u"09"_s)) << text.toStdString();
    }
}

TEST(LogCategoriesTest, SnapshotOfTheSixSwitches)
{
    TempProfile profile;
    Registry registry;
    Settings settings(registry);
    // load copies the six switches from the settings. By default only job starts and job ends are
    // on.
    LogCategories defaults = LogCategories::load(settings);
    EXPECT_TRUE(defaults.jobStarts && defaults.jobEnds);
    EXPECT_FALSE(defaults.jobPrestarts || defaults.jobListChanges || defaults.emails || defaults.debugInfo);
    settings.setBoolean(settings::LogDebugInfo, true);
    settings.setBoolean(settings::LogJobStarts, false);
    EXPECT_FALSE(defaults.debugInfo); // a snapshot until reloaded
    const LogCategories reloaded = LogCategories::load(settings);
    EXPECT_TRUE(reloaded.debugInfo);
    EXPECT_FALSE(reloaded.jobStarts);
}

} // namespace
