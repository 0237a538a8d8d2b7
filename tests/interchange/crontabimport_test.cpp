// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "interchange/crontabimport.h"
#include "platform/registry.h"
#include "store/jobstore.h"
#include "store/settings.h"
#include "support/tempprofile.h"

#include <QFile>
#include <QTextStream>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class CrontabImportTest : public ::testing::Test
{
protected:
    TempProfile profile;
    Registry registry{Registry::Role::Scheduler};
    JobStore store{registry};
    Settings settings{registry};
    QString out, err;
    QString input;

    // Runs the command once with fresh output buffers. It builds an Io from the two capture
    // streams and two readers. The first reader returns input whatever the path, and tests that
    // pass "-" use it. The second stands for the user's crontab and is used when no file is named:
    // run({}) fails with the crontab -l message, and run({}, table) imports table.
    int run(const QStringList &arguments, std::optional<QString> userCrontab = std::nullopt)
    {
        out.clear();
        err.clear();
        QTextStream o(&out), e(&err);
        CrontabImport::Io io{o, e, [this](QString *) { return std::optional(input); },
            [userCrontab](QString *why) {
                if (!userCrontab)
                    *why = u"no crontab for tester"_s;
                return userCrontab;
            }};
        const int code = CrontabImport::run(arguments, store, settings, io);
        // QTextStream buffers its writes, so out and err may lack the last text until flushed.
        o.flush();
        e.flush();
        return code;
    }
};

const QString table = u"MAILTO=ops@example.org\n0 2 * * * /usr/bin/backup --full\n0 0 1 1 * yearly\n@hourly sync\n"_s;

} // namespace

TEST_F(CrontabImportTest, ADryRunShowsTheJobsAndWritesNothing)
{
    input = table;
    EXPECT_EQ(run({u"--dry-run"_s, u"-"_s}), CrontabImport::someRefused);
    EXPECT_TRUE(store.listJobs().isEmpty());
    EXPECT_TRUE(out.contains(u"cron 2: /usr/bin/backup  <-  line 2: 0 2 * * * /usr/bin/backup --full\n"_s)) << out.toStdString();
    // Each job is followed by indented lines with the values it would get; "0 2" in the hour field
    // becomes iHour = 2.
    EXPECT_TRUE(out.contains(u"    iHour = 2\n"_s));
    // No SMTP server is set in this test, so MAILTO is only noted; the next test sets one and gets
    // sNotifyRecip0.
    EXPECT_TRUE(out.contains(u"    note: MAILTO=ops@example.org left out: SMTP mail is not set up\n"_s));
    EXPECT_TRUE(out.endsWith(u"would make 2 jobs\n"_s));
    // Refused lines go to err alone, with their line number, the reason and the original text.
    EXPECT_EQ(err, u"line 3 not imported (a month list: a schedule has no months): 0 0 1 1 * yearly\n"_s);
}

TEST_F(CrontabImportTest, TheJobsAreWrittenWithNamesNoJobHasYet)
{
    settings.setText(settings::SMTPServer, u"mail.example.org"_s);
    store.writeString(u"cron 4: sync"_s, u"sJobName"_s, u"cron 4: sync"_s);
    // No arguments: the table comes from the user-crontab reader.
    EXPECT_EQ(run({}, table), CrontabImport::someRefused);
    EXPECT_TRUE(out.endsWith(u"made 2 jobs\n"_s));
    EXPECT_EQ(store.listJobs(), (QStringList{u"cron 2: /usr/bin/backup"_s, u"cron 4: sync"_s, u"cron 4: sync (2)"_s}));
    EXPECT_EQ(store.readString(u"cron 4: sync (2)"_s, u"sJobName"_s), u"cron 4: sync (2)"_s);
    // The @hourly line becomes iCustomTimeType 1.
    EXPECT_EQ(store.readInteger(u"cron 4: sync (2)"_s, u"iCustomTimeType"_s), 1);
    EXPECT_EQ(store.readString(u"cron 2: /usr/bin/backup"_s, u"sNotifyRecip0"_s), u"ops@example.org"_s);

    // Once more: every name is taken, so each gets the next free one.
    EXPECT_EQ(run({}, table), CrontabImport::someRefused);
    EXPECT_TRUE(store.jobExists(u"cron 2: /usr/bin/backup (2)"_s));
    EXPECT_TRUE(store.jobExists(u"cron 4: sync (3)"_s));
}

TEST_F(CrontabImportTest, FilesUsageAndUnreadableInput)
{
    const QString path = profile.path(u"crontab"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("# nothing\n\n*/5 * * * * poll\n");
    file.close();
    EXPECT_EQ(run({path}), CrontabImport::ok);
    EXPECT_TRUE(err.isEmpty());
    EXPECT_TRUE(store.jobExists(u"cron 3: poll"_s));

    // A missing file fails, and err gives the path followed by the reason.
    EXPECT_EQ(run({path + u".missing"_s}), CrontabImport::failed);
    EXPECT_TRUE(err.startsWith(u"cannot read "_s + path + u".missing: "_s));
    EXPECT_EQ(run({}), CrontabImport::failed);
    EXPECT_EQ(err, u"cannot read crontab -l: no crontab for tester\n"_s);
    EXPECT_EQ(run({u"--now"_s}), CrontabImport::usageError);
    EXPECT_EQ(run({u"a"_s, u"b"_s}), CrontabImport::usageError);
    EXPECT_EQ(err, u"Usage: voltranectl import-crontab [--dry-run] [FILE | -]\n"_s);
    // A crontab holding only comments is not a failure; it reports that there was nothing to
    // import.
    input = u"# only comments\n"_s;
    EXPECT_EQ(run({u"-"_s}), CrontabImport::ok);
    EXPECT_EQ(out, u"no crontab line to import\n"_s);
}
