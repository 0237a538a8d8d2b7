// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "control/jobfilecheck.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A fixed now keeps checks such as "every date is past" giving the same answer on whatever day the
// test runs.
const QDateTime now(QDate(2026, 12, 10), QTime(14, 5, 9));

const QByteArray header = "[SaveFileInfo]\nsFileType=Halvorn Job List Save File\nsSaveDate=2026-12-10\n";

// One bad file and the single problem that JobFileCheck must report for it.
struct Case
{
    const char *what;
    QByteArray file;
    int line;            // of the one problem expected
    const char *value;   // its value name
    const char *message; // a part of its message
};

// Every file holds one fault; the line counts from the file's first line.
const Case cases[] = {
    {"unknown value name", header + "[A]\nsJobName=A\niFrequency=1\niHourz=3\n", 7, "iHourz", "unknown value name"},
    {"hour out of range", header + "[A]\nsJobName=A\niFrequency=1\niHour=24\n", 7, "iHour", "out of range (0 to 23)"},
    {"job type out of range", header + "[A]\nsJobName=A\niFrequency=1\niJobType=7\n", 7, "iJobType", "out of range"},
    {"integer that is no number", header + "[A]\nsJobName=A\niFrequency=1\niMin=half\n", 7, "iMin", "is not a number"},
    {"boolean other than 0 or 1", header + "[A]\nsJobName=A\niFrequency=1\nbHold=2\n", 7, "bHold", "not 0 or 1"},
    {"a date that does not exist", header + "[A]\nsJobName=A\niFrequency=5\nsFreq0=2027/02/29\nsFreq1=2027/03/01\n", 7, "sFreq0", "does not exist"},
    {"a date in the wrong form", header + "[A]\nsJobName=A\niFrequency=5\nsFreq0=2027-03-01\nsFreq1=2027/03/02\n", 7, "sFreq0", "not a date"},
    {"a day of the month beyond 31", header + "[A]\nsJobName=A\niFrequency=6\nsFreq0=32\nsFreq1=1\n", 7, "sFreq0", "not a day of the month"},
    {"weekdays of the wrong length", header + "[A]\nsJobName=A\niFrequency=4\nsFrequency Data=0110\n", 7, "sFrequency Data", "seven characters"},
    {"a listed minute beyond 59", header + "[A]\nsJobName=A\niFrequency=1\niCustomTimeType=1\nsCustomTime0=60\nsCustomTime1=5\n", 8, "sCustomTime0", "not a minute"},
    {"a listed time that is no time", header + "[A]\nsJobName=A\niFrequency=1\niCustomTimeType=2\nsCustomTime0=25:00:00\nsCustomTime1=08:00:00\n", 8, "sCustomTime0", "not a time of day"},
    {"every N minutes without N", header + "[A]\nsJobName=A\niFrequency=1\niCustomTimeType=3\n", 7, "iCustomTimeHourMin", "needs N"},
    {"never starts: no schedule kind", header + "[A]\nsJobName=A\nsProgram=/bin/true\n", 4, "", "would never start"},
    {"never starts: every date is past", header + "[A]\nsJobName=A\niFrequency=5\nsFreq0=2020/01/01\n", 6, "iFrequency", "would never start"},
    {"never starts: no weekday chosen", header + "[A]\nsJobName=A\niFrequency=4\nsFrequency Data=0000000\n", 6, "iFrequency", "would never start"},
    {"a section without a job name", header + "[A]\niFrequency=1\n", 4, "sJobName", "no sJobName"},
    {"a second value of one name", header + "[A]\nsJobName=A\niFrequency=1\nIFREQUENCY=2\n", 7, "IFREQUENCY", "second value"},
    {"the wrong file type", "[SaveFileInfo]\nsFileType=Something else\n[A]\nsJobName=A\niFrequency=1\n", 2, "sFileType", "file type"},
    {"neither format", "just some text\n", 1, "", "neither a job list file"},
    {"export: out of range", "Halvorn registry export 1\n[Software\\Tarnwick\\Halvorn\\TimedJobs\\A]\nsJobName=A\niFrequency=1\niSec=61\n", 5, "iSec", "out of range"},
    {"export: an escaped unknown name", "Halvorn registry export 1\n[Software\\Tarnwick\\Halvorn]\nsLogFile=x\n[Software\\Tarnwick\\Halvorn\\TimedJobs\\A]\nsJobName=A\niFrequency=1\nsPro%67ram2=x\n", 7, "sProgram2", "unknown value name"},
    {"export: a date that does not exist", "Halvorn registry export 1\n[Software\\Tarnwick\\Halvorn\\TimedJobs\\A]\nsJobName=A\niFrequency=5\nsFreq0=2026/04/31\nsFreq1=2026/12/31\n", 5, "sFreq0", "does not exist"},
};

// An empty fixture: each entry of cases runs as a test of its own.
class JobFileCheckCases : public testing::TestWithParam<Case>
{
};

TEST_P(JobFileCheckCases, NamesTheOneProblemWithItsLine)
{
    const Case &c = GetParam();
    JobFileCheck check(now);
    check.check(c.file);
    // On a wrong count, the failure lists every problem found, one per line with its line number,
    // value name and message.
    ASSERT_EQ(check.problems().size(), 1) << c.what << ": " << [&] {
        std::string all;
        for (const auto &p : check.problems())
            all += std::to_string(p.line) + " " + p.value.toStdString() + " " + p.message.toStdString() + "\n";
        return all;
    }();
    const JobFileCheck::Problem &p = check.problems().first();
    EXPECT_EQ(p.line, c.line) << c.what;
    EXPECT_EQ(p.value, QString::fromUtf8(c.value)) << c.what;
    // Only a part of the message is matched, so the wording can grow without breaking the case.
    EXPECT_TRUE(p.message.contains(QString::fromUtf8(c.message))) << c.what << ": " << p.message.toStdString();
}

// One test per entry of cases, under the prefix BadFiles.
INSTANTIATE_TEST_SUITE_P(BadFiles, JobFileCheckCases, testing::ValuesIn(cases));

// The program's saved form must pass with no problem and four jobs: escaped values, a job with
// iJobType 6 and iCustomTimeType -1 but no iFrequency, a leap day that exists, and a day of the
// month with a listed time.
TEST(JobFileCheck, AFileAsTheProgramSavesItHasNoProblem)
{
    JobFileCheck check(now);
    check.check(header
        + "bEscapedValues=1\n\n[Nightly backup]\nsJobName=Nightly backup\niJobType=0\niFrequency=1\n"
          "iHour=2\niMin=30\nsProgram=/usr/bin/rsync\nsCommand Line=-a /home/ /backup/home/\n"
          "sLastStartDate=2026-12-09\nbLastStartStatus=1\n\n"
          "[Mail report]\nsJobName=Mail report\niJobType=6\niCustomTimeType=-1\n"
          "sEmailText=\\:Dear all,\\nthe report is attached.\\n\nsEmailRecip0=a@example.org\n\n"
          "[Leap]\nsJobName=Leap\niFrequency=5\nsFreq0=2028/02/29\n\n"
          "[Quarterly]\nsJobName=Quarterly\niFrequency=6\nsFreq0=1\niCustomTimeType=2\nsCustomTime0=08:15:00\n");
    // Google Test builds the streamed message only when the check fails, so first() is reached
    // only when the list is not empty.
    EXPECT_TRUE(check.problems().isEmpty()) << check.problems().first().message.toStdString();
    EXPECT_EQ(check.jobCount(), 4);
    EXPECT_EQ(check.format(), JobFileCheck::Format::JobList);
}

// A job's problems are found when its section is read whole, after a later section may
// have said something: they are told in the file's order all the same.
TEST(JobFileCheck, ProblemsComeInTheFilesLineOrder)
{
    JobFileCheck check(now);
    check.check(header + "\n[Job one]\nsJobName=Job one\niFrequency=9\niHour=25\n[Job one]\niMin=1\n");
    QList<int> lines;
    for (const JobFileCheck::Problem &p : check.problems())
        lines.append(p.line);
    EXPECT_EQ(lines, (QList<int>{7, 8, 9})) << check.problems().first().message.toStdString();
}

} // namespace
