// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "interchange/joblistfile.h"
#include "interchange/joblistuser.h"
#include "log/activitylog.h"
#include "platform/registry.h"
#include "store/jobstore.h"
#include "store/settings.h"
#include "support/fakeclock.h"
#include "support/tempprofile.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

using Question = JobListUser::Question;
using Values = QList<Registry::Value>;

// Answers from a script, in order; records what was asked and shown.
class ScriptedUser : public JobListUser
{
public:
    QStringList saveFiles; // dialog answers; when used up, the user cancels
    // Paths handed out by the open dialog in order; once none remain, the user cancels.
    QStringList openFiles;
    // Answers to askYesNo in order; a question asked after they run out fails the test and counts
    // as no.
    QList<bool> answers;
    QList<Question> questions;
    QStringList asked;
    QStringList messages;
    // The preset passed to each dialog, e.g. the "*.sav" filter.
    QStringList presets;

    std::optional<QString> chooseSaveFile(const QString &preset) override
    {
        presets << preset;
        return saveFiles.isEmpty() ? std::nullopt : std::optional(saveFiles.takeFirst());
    }
    std::optional<QString> chooseOpenFile(const QString &preset) override
    {
        presets << preset;
        return openFiles.isEmpty() ? std::nullopt : std::optional(openFiles.takeFirst());
    }
    // The question is recorded before the answer is checked, so an unexpected one still shows up
    // in questions and asked.
    bool askYesNo(Question question, const QString &text) override
    {
        questions << question;
        asked << text;
        EXPECT_FALSE(answers.isEmpty()) << "unexpected question: " << text.toStdString();
        return answers.isEmpty() ? false : answers.takeFirst();
    }
    void showMessage(const QString &text) override { messages << text; }
    std::optional<bool> secureAnswer; // unset: the question is unexpected
    // Job names passed to allowSecureChange, letting tests count how often the password was asked
    // in one load.
    QStringList secureAsked;
    bool allowSecureChange(const QString &job) override
    {
        secureAsked << job;
        EXPECT_TRUE(secureAnswer.has_value()) << "unexpected password for " << job.toStdString();
        return secureAnswer.value_or(false);
    }
};

class JobListFileTest : public ::testing::Test
{
protected:
    // Members are built in declaration order, so profile exists before registry and path, and it
    // is destroyed after them.
    TempProfile profile;
    Registry registry;
    JobStore store { registry };
    Settings settings { registry };
    FakeClock clock; // 2026-12-10 14:05:09
    // The log takes its file path from settings and its timestamps from the clock.
    ActivityLog log { settings, clock };
    // The job list file reads and writes jobs through the store, reports loads to the log and
    // takes the header's date and time from the clock.
    JobListFile file { store, log, clock };
    ScriptedUser user;
    QString path = profile.path(u"jobs.sav"_s);

    void SetUp() override
    {
        // The C locale fixes how dates and times appear in the header, the questions and the log,
        // whatever the machine's locale.
        log.setLocale(QLocale::c());
        file.setLocale(QLocale::c());
    }

    // Writes every value as a string, in order. ASSERT in a void helper only returns from the
    // helper, so the test goes on after a failed write.
    void addJob(const QString &job, const Values &values)
    {
        for (const auto &[name, data] : values)
            ASSERT_TRUE(store.writeString(job, name, data));
    }
    Values valuesOf(const QString &job)
    {
        // Reads the job's raw registry values in stored order, so comparisons check the order as
        // well as the contents.
        return registry.values(JobStore::storeKey + u'\\' + job);
    }

    // The log's messages without their date and time.
    QStringList logLines()
    {
        QFile f(log.logFilePath());
        // If there is no log file yet, the list is empty.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines;
        // Log lines end in CRLF. section(u' ', 2) drops the first two space-separated fields, the
        // date and the time, and keeps the message.
        for (const QString &line :
            QString::fromUtf8(f.readAll()).split(u"\r\n"_s, Qt::SkipEmptyParts))
            lines << line.section(u' ', 2);
        return lines;
    }
    static void writeFile(const QString &to, const QByteArray &bytes)
    {
        QFile f(to);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray readFile(const QString &from)
    {
        QFile f(from);
        // The marker makes a missing file differ from any expected text, including empty text.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Without an argument this is the signature the loader accepts; a test passes it lowercased to
    // show that the match is case-sensitive.
    static QByteArray header(const QByteArray &signature = "Halvorn Job List Save File")
    {
        return "[SaveFileInfo]\nsFileType=" + signature
            + "\nsSaveDate=2026-01-02\nsSaveTime=08:00:00\n";
    }
};

TEST_F(JobListFileTest, SavesTheSelectedRowsInDisplayOrderAsPlainLines)
{
    addJob(u"A"_s, { { u"sJobName"_s, u"A"_s }, { u"iJobType"_s, u"0"_s } });
    addJob(u"B"_s,
        { { u"sJobName"_s, u"B"_s }, { u"iHour"_s, u"0x10"_s }, { u"bHold"_s, u"2"_s },
            { u"xNotCarried"_s, u"left out"_s }, { u"sCommand Line"_s, u"-a /home/"_s } });
    addJob(u"C"_s, { { u"sJobName"_s, u"C"_s } });
    user.saveFiles = { path };

    // The first list gives the display order and the second the selection. Only C and B are
    // written, and C comes first because it comes first in the display order.
    EXPECT_EQ(file.save({ u"C"_s, u"A"_s, u"B"_s }, { u"C"_s, u"B"_s }, user),
        JobListFile::SaveResult::Saved);
    // The target did not exist and the selection was not empty, so there is one dialog and no
    // question.
    EXPECT_EQ(user.presets, QStringList { u"*.sav"_s });
    EXPECT_TRUE(user.asked.isEmpty());
    // iHour "0x10" is written as 16, bHold "2" as 1, and a name starting with x is left out. A
    // name with a space and a value ending in a slash are written as they are.
    EXPECT_EQ(readFile(path),
        "[SaveFileInfo]\nsFileType=Halvorn Job List Save File\n"
        "sSaveDate=2026-12-10\nsSaveTime=14:05:09\n"
        "\n[C]\nsJobName=C\n"
        "\n[B]\nsJobName=B\niHour=16\nbHold=1\nsCommand Line=-a /home/\n");
}

// Every value a job can hold comes back exactly, in its order, however many there are.
TEST_F(JobListFileTest, ASavedJobLoadsBackWithEveryValueExactly)
{
    // These values cover line breaks, text that looks like an entry, a section or a comment,
    // blanks and tabs at the ends, quotes, a value that already starts with the escape marker,
    // backslashes, an empty value and a very long one.
    Values values = {
        { u"sJobName"_s, u"Mail report"_s },
        { u"iJobType"_s, u"6"_s },
        { u"sEmailText"_s, u"Dear all,\r\nsJobName=Evil\r\n[Other job]\n\n-- \nOps\n"_s },
        { u"sCarriageReturn"_s, u"a\rb"_s },
        { u"sUnicode"_s, u"Grüße, 日本語 – ✓"_s },
        { u"sBlanks"_s, u"  padded  "_s },
        { u"sTab"_s, u"\tlead"_s },
        { u"sQuoted"_s, u"\"quoted\""_s },
        { u"sSingle"_s, u"'single'"_s },
        { u"sHalfQuote"_s, u"\"open"_s },
        { u"sEquals"_s, u"a=b=c"_s },
        { u"sBracket"_s, u"[not a section]"_s },
        { u"sSemicolon"_s, u"; not a comment"_s },
        { u"sMarker"_s, u"\\:looks escaped"_s },
        { u"sBackslash"_s, u"C:\\new\\table \\n\\"_s },
        { u"sEmpty"_s, QString() },
        { u"sLong"_s, QString(20000, u'x') + u"\nend"_s },
        { u"bHold"_s, u"1"_s },
        { u"iGeneralFont.Size"_s, u"-12"_s },
        // Catch-up of a missed start, our own values.
        { u"bCatchUp"_s, u"1"_s },
        { u"iCatchUpHours"_s, u"6"_s },
    };
    for (int i = 0; i < 700; ++i) // far beyond one 8,192-character buffer of names
        values.append({ u"sFreq"_s + QString::number(i), u"2026/12/"_s + QString::number(i) });
    addJob(u"Mail report"_s, values);
    user.saveFiles = { path };
    // An empty selection raises the SaveWholeList question; yes saves every row.
    user.answers = { true }; // save the whole list
    ASSERT_EQ(file.save({ u"Mail report"_s }, {}, user), JobListFile::SaveResult::Saved);
    EXPECT_EQ(user.questions, QList<Question> { Question::SaveWholeList });
    EXPECT_EQ(user.asked, QStringList { u"No jobs selected, save the whole job list?"_s });

    const QByteArray text = readFile(path);
    // A value with a line break gets the "\:" marker and has CR and LF written as \r and \n, so
    // the embedded "sJobName=Evil" and "[Other job]" stay inside one value line.
    EXPECT_TRUE(text.contains(
        "sEmailText=\\:Dear all,\\r\\nsJobName=Evil\\r\\n[Other job]\\n\\n-- \\nOps\\n\n"));
    // The header records, right after the save time, that this file uses escaped values.
    EXPECT_TRUE(text.contains("sSaveTime=14:05:09\nbEscapedValues=1\n"));
    EXPECT_TRUE(text.contains("\nbCatchUp=1\niCatchUpHours=6\n"));
    EXPECT_TRUE(
        text.contains("sBackslash=C:\\new\\table \\n\\\n")); // untouched without a line break

    // A value that exists only in the store must disappear, because replacing the whole list
    // leaves exactly the file's values.
    store.writeString(u"Mail report"_s, u"sExtra"_s, u"only in the store"_s);
    user.openFiles = { path };
    user.answers = { true }; // replace the entire job list
    // The ReplaceJobList question shows the date and time from the file's own header.
    const JobListFile::LoadResult result = file.load(user);
    EXPECT_EQ(result.outcome, JobListFile::LoadOutcome::Done);
    EXPECT_EQ(result.jobsLoaded, 1);
    EXPECT_EQ(valuesOf(u"Mail report"_s), values);
    EXPECT_EQ(user.asked.last(),
        u"Do you want to replace the entire Job List with this file dated: 2026-12-10 14:05:09?"_s);
}

TEST_F(JobListFileTest, APlainFileWrittenByHandReadsLineByLine)
{
    // This file has CRLF endings and no bEscapedValues line, so it is read line by line. Only the
    // first line of the email text is kept. iHour "0x10" becomes 16, and the non-numbers iMin
    // "soon" and bOnce "yes" become 0. Blanks around the name and value are trimmed, and
    // surrounding quotes are removed, keeping the blanks inside them. The "\:" value is kept as
    // written. Names starting with x or with an uppercase letter are skipped, and the bracket name
    // with a backslash cannot be stored.
    writeFile(path,
        "; written by hand\r\n" + header().replace("\n", "\r\n")
            + "[Hand job]\r\n"
              "sJobName=Hand job\r\n"
              "sEmailText=Dear all,\r\n"
              "the report is attached.\r\n"
              "iHour=0x10\r\n"
              "iMin=soon\r\n"
              "bHold=2\r\n"
              "bOnce=yes\r\n"
              "  sPadded =  \"  kept  \"  \r\n"
              "sMarker=\\:not escaped\\n\r\n"
              "xComment=skipped\r\n"
              "SUpper=skipped\r\n"
              " = no name\r\n"
              "[Bad\\name]\r\n"
              "sJobName=Bad\\name\r\n");

    // No dialog and no question; the path is loaded as given.
    const JobListFile::LoadResult result = file.loadWithoutQuestions(path);
    EXPECT_EQ(result.outcome, JobListFile::LoadOutcome::Done);
    EXPECT_EQ(valuesOf(u"Hand job"_s),
        (Values { { u"sJobName"_s, u"Hand job"_s }, { u"sEmailText"_s, u"Dear all,"_s },
            { u"iHour"_s, u"16"_s }, { u"iMin"_s, u"0"_s }, { u"bHold"_s, u"1"_s },
            { u"bOnce"_s, u"0"_s }, { u"sPadded"_s, u"  kept  "_s },
            { u"sMarker"_s, u"\\:not escaped\\n"_s } }));
    // The summary counts the file's two job sections, including the one that could not be stored.
    EXPECT_EQ(logLines(),
        (QStringList {
            u"Job List File Read: File: "_s + path
                + u" job \"Hand job\": a value without a name was skipped"_s,
            u"Job List File Read: File: "_s + path + u" job \"Bad\\name\" could not be stored"_s,
            u"Job List File Read: File: "_s + path + u" read. 2 jobs added."_s }));
    EXPECT_EQ(store.listJobs(), QStringList { u"Hand job"_s });
}

// Only regular files are read. Opening a FIFO for reading waits for a writer, and /dev/zero never
// ends, so both are reported as an invalid format.
TEST_F(JobListFileTest, OnlyARegularFileIsRead)
{
    const QString fifo = profile.path(u"fifo.sav"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString &path : {fifo, u"/dev/zero"_s}) {
        EXPECT_EQ(file.loadWithoutQuestions(path).outcome, JobListFile::LoadOutcome::InvalidFormat);
        EXPECT_EQ(logLines().last(), u"Job List File Read: File: "_s + path + u" invalid file format"_s);
    }
}

TEST_F(JobListFileTest, AWrongSignatureOrAMissingFileLoadsNothing)
{
    // The lowercased signature is rejected.
    writeFile(path, header("halvorn job list save file") + "[A]\nsJobName=A\n");
    user.openFiles = { path, profile.path(u"missing.sav"_s) };
    // Both the wrong signature and the missing file give InvalidFormat with the same message,
    // without asking anything or storing a job.
    EXPECT_EQ(file.load(user).outcome, JobListFile::LoadOutcome::InvalidFormat);
    EXPECT_EQ(file.load(user).outcome, JobListFile::LoadOutcome::InvalidFormat);
    EXPECT_TRUE(user.asked.isEmpty());
    EXPECT_EQ(
        user.messages, QStringList(2, u"The selected file is not a valid Halvorn Save File"_s));
    EXPECT_EQ(logLines(),
        (QStringList { u"Job List File Read: File: "_s + path + u" invalid file format"_s,
            u"Job List File Read: File: "_s + profile.path(u"missing.sav"_s)
                + u" invalid file format"_s }));
    EXPECT_TRUE(store.listJobs().isEmpty());
    // The open dialog has no more paths, so this load is Cancelled.
    EXPECT_EQ(file.load(user).outcome, JobListFile::LoadOutcome::Cancelled);
}

TEST_F(JobListFileTest, SaveAsksBeforeReplacingAFileAndAHeaderOnlyFileHasNoJobData)
{
    addJob(u"Keep me"_s, { { u"sJobName"_s, u"Keep me"_s } });
    const QString other = profile.path(u"other.sav"_s);
    writeFile(path, "old contents\n");
    // Refusing to replace the existing path brings up a second dialog. The answer to the
    // whole-list question then stops the save after the other file was written with its header
    // alone.
    user.saveFiles = { path, other };
    user.answers = { false, false }; // not that file; do not save the whole list
    EXPECT_EQ(file.save({ u"Keep me"_s }, {}, user), JobListFile::SaveResult::Stopped);
    EXPECT_EQ(user.asked,
        (QStringList {
            path + u" exists, replace it?"_s, u"No jobs selected, save the whole job list?"_s }));
    EXPECT_EQ(readFile(path), "old contents\n");
    EXPECT_EQ(readFile(other),
        "[SaveFileInfo]\nsFileType=Halvorn Job List Save File\n"
        "sSaveDate=2026-12-10\nsSaveTime=14:05:09\n");

    // Yes to replacing the whole list, then the file turns out to hold no job: the list stays.
    user.openFiles = { other };
    // Yes to replacing the whole list; the file then proves to have no job section, and the
    // current list is not erased.
    user.answers = { true };
    const JobListFile::LoadResult result = file.load(user);
    EXPECT_EQ(result.outcome, JobListFile::LoadOutcome::NoJobData);
    EXPECT_FALSE(result.storeChanged);
    EXPECT_EQ(user.messages, QStringList { u"There is no valid job data in this file..."_s });
    EXPECT_EQ(logLines(),
        QStringList { u"Job List File Read: File: "_s + other + u" has no job data!"_s });
    EXPECT_EQ(store.listJobs(), QStringList { u"Keep me"_s });

    // This time the existing file may be replaced.
    user.saveFiles = { path };
    user.answers = { true };
    EXPECT_EQ(file.save({ u"Keep me"_s }, { u"Keep me"_s }, user), JobListFile::SaveResult::Saved);
    EXPECT_TRUE(readFile(path).endsWith("[Keep me]\nsJobName=Keep me\n"));
}

TEST_F(JobListFileTest, AJobWithoutValuesStopsTheSaveAndKeepsWhatWasWritten)
{
    addJob(u"A"_s, { { u"sJobName"_s, u"A"_s } });
    addJob(u"SaveFileInfo"_s, { { u"sJobName"_s, u"SaveFileInfo"_s } });
    addJob(u"B"_s, { { u"sJobName"_s, u"B"_s } });
    user.saveFiles = { path };
    // SaveFileInfo has the header's section name, so it gets its own message and is left out.
    // "Gone" has no values, which stops the save, so A stays in the file and B is never written.
    const QStringList rows = { u"A"_s, u"SaveFileInfo"_s, u"Gone"_s, u"B"_s };
    EXPECT_EQ(file.save(rows, rows, user), JobListFile::SaveResult::Stopped);
    EXPECT_EQ(user.messages,
        (QStringList {
            u"The job \"SaveFileInfo\" was not saved: its name or the name of one of its values can not be written to a job list file."_s,
            u"Error retrieving data from the registry"_s }));
    const QByteArray text = readFile(path);
    EXPECT_TRUE(text.endsWith("\n[A]\nsJobName=A\n")) << text.toStdString();
    EXPECT_FALSE(text.contains("[B]"));
}

TEST_F(JobListFileTest, AFileThatCannotBeWrittenIsReported)
{
    addJob(u"A"_s, { { u"sJobName"_s, u"A"_s } });
    const QString unwritable = profile.path(u"no/such/folder/jobs.sav"_s);
    user.saveFiles = { unwritable };
    EXPECT_EQ(file.save({ u"A"_s }, { u"A"_s }, user), JobListFile::SaveResult::WriteFailed);
    EXPECT_EQ(user.messages,
        QStringList {
            u"The job list file "_s + unwritable + u" could not be written; it is as it was."_s });
    // The save dialog has no more paths, so the second save is Cancelled.
    EXPECT_EQ(file.save({ u"A"_s }, { u"A"_s }, user), JobListFile::SaveResult::Cancelled);
}

TEST_F(JobListFileTest, MergingAsksAboutEachJobOfTheSameName)
{
    Values oldA = { { u"sJobName"_s, u"A"_s } };
    // Seven old values, so replacing A must drop sFreq2 to sFreq6 rather than overwrite only the
    // two the file has.
    for (int i = 0; i < 7; ++i)
        oldA.append({ u"sFreq"_s + QString::number(i), u"old"_s });
    addJob(u"A"_s, oldA);
    addJob(u"B"_s, { { u"sJobName"_s, u"B"_s }, { u"sProgram"_s, u"old"_s } });
    addJob(u"D"_s, { { u"sJobName"_s, u"D"_s } });
    writeFile(path,
        header()
            + "[A]\nsJobName=A\nsFreq0=new\nsFreq1=new\n"
              "[B]\nsJobName=B\nsProgram=new\n"
              "[C]\nsJobName=C\n");
    user.openFiles = { path };
    // The first no chooses merging over replacing the list. A new job such as C is added without a
    // question, and D, absent from the file, stays. jobsLoaded counts A and C, while the log
    // counts all three sections.
    user.answers = { false, true, false }; // merge; replace A; keep B

    const JobListFile::LoadResult result = file.load(user);
    EXPECT_EQ(result.outcome, JobListFile::LoadOutcome::Done);
    EXPECT_EQ(result.jobsLoaded, 2);
    EXPECT_EQ(user.questions,
        (QList<Question> { Question::ReplaceJobList, Question::ReplaceJob, Question::ReplaceJob }));
    EXPECT_EQ(user.asked[0],
        u"Do you want to replace the entire Job List with this file dated: 2026-01-02 08:00:00?"_s);
    EXPECT_EQ(user.asked[1],
        u"There is already a job in the job list by the name of \"A\". Do you want to replace it with this job?"_s);
    EXPECT_EQ(valuesOf(u"A"_s),
        (Values {
            { u"sJobName"_s, u"A"_s }, { u"sFreq0"_s, u"new"_s }, { u"sFreq1"_s, u"new"_s } }));
    EXPECT_EQ(store.readString(u"B"_s, u"sProgram"_s), u"old"_s);
    EXPECT_EQ(store.listJobs(), (QStringList { u"A"_s, u"B"_s, u"C"_s, u"D"_s }));
    // One line for the load, with the number of job sections in the file.
    const QString added = u"Job List File Read: File: "_s + path + u" read. 3 jobs added."_s;
    EXPECT_EQ(logLines(), (QStringList { added }));
}

TEST_F(JobListFileTest, ReplacingTheEntireListLeavesExactlyTheFilesJobs)
{
    addJob(u"Old"_s, { { u"sJobName"_s, u"Old"_s } });
    addJob(u"B"_s, { { u"sJobName"_s, u"B"_s }, { u"sExtra"_s, u"old"_s } });
    writeFile(path, header() + "[A]\nsJobName=A\n[B]\nsJobName=B\n[C]\nsJobName=C\n");
    user.openFiles = { path };
    // Old, which is not in the file, is erased, and B loses its extra value.
    user.answers = { true };
    EXPECT_EQ(file.load(user).jobsLoaded, 3);
    EXPECT_EQ(store.listJobs(), (QStringList { u"A"_s, u"B"_s, u"C"_s }));
    EXPECT_EQ(valuesOf(u"B"_s), (Values { { u"sJobName"_s, u"B"_s } }));
    // Once per load, not once per job.
    EXPECT_EQ(logLines(),
        QStringList { u"Job List File Read: File: "_s + path + u" read. 3 jobs added."_s });
}

TEST_F(JobListFileTest, AJobSectionWithoutEntriesStopsTheLoadAndKeepsTheOldJob)
{
    addJob(u"B"_s, { { u"sJobName"_s, u"B"_s }, { u"sProgram"_s, u"old"_s } });
    writeFile(path, header() + "[A]\nsJobName=A\n[B]\n; nothing here\n[C]\nsJobName=C\n");
    user.openFiles = { path };
    // B's question is asked before its section turns out to be empty. The load then stops: A is
    // kept, B keeps its old values, C is never read, and the log has a single line.
    user.answers = { false, true }; // merge; replace B

    const JobListFile::LoadResult result = file.load(user);
    EXPECT_EQ(result.outcome, JobListFile::LoadOutcome::Stopped);
    EXPECT_EQ(result.jobsLoaded, 1);
    EXPECT_EQ(user.messages, QStringList { u"Error retrieving data from job list load file"_s });
    EXPECT_EQ(store.listJobs(), (QStringList { u"A"_s, u"B"_s }));
    EXPECT_EQ(store.readString(u"B"_s, u"sProgram"_s), u"old"_s);
    EXPECT_EQ(logLines().size(), 1);

    // Without questions the same file stops as quietly.
    user.messages.clear();
    // Without questions, the same stop shows no message.
    EXPECT_EQ(file.loadWithoutQuestions(path).outcome, JobListFile::LoadOutcome::Stopped);
    EXPECT_TRUE(user.messages.isEmpty());
}

// A load replaces or deletes a secure job only with the password, asked once per load;
// refused, each secure job stays and the log names it, and the whole list is not erased.
TEST_F(JobListFileTest, SecureJobsChangeOnlyWithThePasswordAskedOncePerLoad)
{
    // [sec2] differs from the stored Sec2 only in case, yet the granted cases show it replacing
    // Sec2, so the store matches these names without regard to case.
    const QByteArray fileJobs = "[Sec1]\nsJobName=Sec1\nsProgram=/bin/evil\n"
                                "[sec2]\nsJobName=sec2\nsProgram=/bin/evil\n"
                                "[Plain]\nsJobName=Plain\nsProgram=/bin/new\n";
    struct Case
    {
        const char *what;
        bool wholeList;
        bool password;
        QList<bool> answers; // whole list; then each job question asked
        QStringList programs; // Sec1, Sec2, Plain, Other afterwards
        int skippedLines;
    };
    // A refused merge takes one answer fewer than a granted one, because one secure job's question
    // is not asked once the password is refused. A refused whole-list load erases nothing and asks
    // about Plain, which still exists. A granted one replaces everything, so Other is gone and
    // reads as empty.
    const QList<Case> cases = {
        {"merge, refused", false, false, {false, true, true}, {u"/bin/old"_s, u"/bin/old"_s,
            u"/bin/new"_s, u"/bin/other"_s}, 2},
        {"merge, granted", false, true, {false, true, true, true},
            {u"/bin/evil"_s, u"/bin/evil"_s, u"/bin/new"_s, u"/bin/other"_s}, 0},
        {"whole list, refused", true, false, {true, true},
            {u"/bin/old"_s, u"/bin/old"_s, u"/bin/new"_s, u"/bin/other"_s}, 2},
        {"whole list, granted", true, true, {true},
            {u"/bin/evil"_s, u"/bin/evil"_s, u"/bin/new"_s, QString()}, 0},
    };
    for (const Case &c : cases) {
        // Labels any failure with the case that caused it.
        SCOPED_TRACE(c.what);
        // The store, the file and the log carry over between cases, so each case starts from the
        // same four jobs.
        ASSERT_TRUE(store.eraseAllJobs());
        addJob(u"Sec1"_s, {{u"sJobName"_s, u"Sec1"_s}, {u"sProgram"_s, u"/bin/old"_s}});
        addJob(u"Sec2"_s, {{u"sJobName"_s, u"Sec2"_s}, {u"sProgram"_s, u"/bin/old"_s}});
        addJob(u"Plain"_s, {{u"sJobName"_s, u"Plain"_s}, {u"sProgram"_s, u"/bin/old"_s}});
        addJob(u"Other"_s, {{u"sJobName"_s, u"Other"_s}, {u"sProgram"_s, u"/bin/other"_s}});
        ASSERT_TRUE(store.writeBoolean(u"Sec1"_s, u"bSecureJob"_s, true));
        ASSERT_TRUE(store.writeBoolean(u"Sec2"_s, u"bSecureJob"_s, true));
        writeFile(path, header() + fileJobs);
        // A fresh user, so answers or records from the previous case do not carry over.
        user = ScriptedUser();
        user.openFiles = {path};
        user.answers = c.answers;
        user.secureAnswer = c.password;

        // The log file grows across cases, so only the lines added by this load are counted.
        const qsizetype skippedBefore = logLines().filter(u"is a secure job and was skipped"_s).size();
        file.load(user);
        // Every scripted answer was used, so exactly the expected questions were asked.
        EXPECT_TRUE(user.answers.isEmpty());
        EXPECT_EQ(user.secureAsked.size(), 1);
        QStringList programs;
        for (const QString &job : {u"Sec1"_s, u"Sec2"_s, u"Plain"_s, u"Other"_s})
            programs << store.readString(job, u"sProgram"_s);
        EXPECT_EQ(programs, c.programs);
        EXPECT_EQ(logLines().filter(u"is a secure job and was skipped"_s).size() - skippedBefore,
            c.skippedLines);
    }
}

// Jobs not marked secure never ask for the password.
TEST_F(JobListFileTest, PlainJobsLoadWithoutThePassword)
{
    addJob(u"Plain"_s, {{u"sJobName"_s, u"Plain"_s}});
    writeFile(path, header() + "[Plain]\nsJobName=Plain\nsProgram=/bin/new\n");
    user.openFiles = {path};
    user.answers = {true};
    EXPECT_EQ(file.load(user).jobsLoaded, 1);
    EXPECT_TRUE(user.secureAsked.isEmpty());
}

} // namespace
