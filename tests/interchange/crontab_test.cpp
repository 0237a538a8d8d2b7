// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "engine/localtimeline.h"
#include "engine/nextstart.h"
#include "engine/schedule.h"
#include "interchange/crontab.h"
#include "platform/commandline.h"
#include "support/localzone.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <set>

using namespace Qt::StringLiterals;

namespace {

// Cron's own reading of five time fields, kept apart from the mapper's: numbers, "*",
// ranges, steps and lists; Sunday as 0 or 7; the two day fields matched together when
// either begins with "*", else either one.
class CronReference
{
public:
    // Splits on spaces and expands each of the five fields into the set of values it matches, in
    // the order minute, hour, day of month, month, weekday; the line must have all five fields or
    // the indexing goes past the list.
    explicit CronReference(const QString &line)
    {
        const QStringList f = line.split(u' ', Qt::SkipEmptyParts);
        m_minutes = field(f[0], 0, 59);
        m_hours = field(f[1], 0, 23);
        m_days = field(f[2], 1, 31);
        m_months = field(f[3], 1, 12);
        m_weekdays = field(f[4], 0, 7);
        // A weekday set holding 7 also gets 0, so Sunday matches whichever number the line used.
        if (m_weekdays.count(7))
            m_weekdays.insert(0);
        m_daysStar = f[2].startsWith(u'*');
        m_weekdaysStar = f[4].startsWith(u'*');
    }
    // The next `count` minutes after `from`'s minute at which cron starts the line.
    QStringList after(const QDateTime &from, int count) const
    {
        QStringList times;
        // Starts at the next whole minute: from 10:50:20, 60 - 20 = 40 seconds gives 10:51:00, and
        // from exactly 10:50:00 it adds 60, so `from`'s own minute is never counted.
        QDateTime t = from.addSecs(60 - from.time().second());
        // Steps one minute at a time for at most 400 days of minutes (576000), so a line that
        // matches rarely or never returns fewer than `count` times instead of looping on.
        for (int i = 0; i < 60 * 24 * 400 && times.size() < count; ++i, t = t.addSecs(60)) {
            const QDate d = t.date();
            const bool day = m_days.count(d.day()) > 0;
            // QDate numbers Monday 1 to Sunday 7; taking it modulo 7 turns Sunday into 0, which
            // the set holds whenever 0 or 7 was written.
            const bool weekday = m_weekdays.count(d.dayOfWeek() % 7) > 0;
            const bool dayMatch = m_daysStar || m_weekdaysStar ? day && weekday : day || weekday;
            if (m_minutes.count(t.time().minute()) && m_hours.count(t.time().hour())
                && m_months.count(d.month()) && dayMatch)
                times << t.toString(u"yyyy-MM-dd hh:mm"_s);
        }
        return times;
    }

private:
    static std::set<int> field(const QString &text, int min, int max)
    {
        std::set<int> values;
        for (const QString &item : text.split(u',')) {
            const QString range = item.section(u'/', 0, 0);
            const int step = item.contains(u'/') ? item.section(u'/', 1).toInt() : 1;
            int from = min, to = max;
            if (range != u"*"_s) {
                from = range.section(u'-', 0, 0).toInt();
                to = range.contains(u'-') ? range.section(u'-', 1).toInt() : from;
            }
            for (int v = from; v <= to; v += step)
                values.insert(v);
        }
        return values;
    }
    std::set<int> m_minutes, m_hours, m_days, m_months, m_weekdays;
    bool m_daysStar = false, m_weekdaysStar = false;
};

// Returns the data of the first value named `name`, or an empty string when the job has none,
// which the mail tests read as the value being left out.
QString valueOf(const Crontab::MappedJob &job, const QString &name)
{
    for (const auto &[n, d] : job.values)
        if (n == name)
            return d;
    return {};
}

struct MapCase
{
    const char *name;
    const char *line; // crontab line, with the command "true"
    const char *cron; // the five fields cron reads it as (the shortcut's for "@")
    const char *from; // local time, UTC zone
    QStringList kind; // iFrequency, iCustomTimeType
};

// Each line is checked against the reference's reading of its `cron` text, so a shortcut is given
// there as its five-field form and a weekday name as its number.
const MapCase mapCases[] = {
    {"OneTimeOfDay", "30 2 * * * true", "30 2 * * *", "2026-12-13 01:00", {u"1"_s, u"0"_s}},
    {"ListedMinutesEveryHour", "0,30 * * * * true", "0,30 * * * *", "2026-12-13 23:10", {u"1"_s, u"1"_s}},
    {"StepsThatDivideTheHour", "*/15 * * * * true", "*/15 * * * *", "2026-12-13 10:50", {u"1"_s, u"1"_s}},
    {"RangeWithStep", "10-40/10 * * * * true", "10-40/10 * * * *", "2026-12-13 10:50", {u"1"_s, u"1"_s}},
    {"HoursAndMinutesAsListedTimes", "5,35 9-11 * * 1-5 true", "5,35 9-11 * * 1-5", "2026-12-11 11:20", {u"4"_s, u"2"_s}},
    {"StepsOfHours", "20 */6 * * * true", "20 */6 * * *", "2026-12-13 13:00", {u"1"_s, u"2"_s}},
    {"DaysOfTheMonth", "0 12 1,15,31 * * true", "0 12 1,15,31 * *", "2026-11-20 00:00", {u"6"_s, u"0"_s}},
    {"OddDaysByStep", "0 8 */2 * * true", "0 8 */2 * *", "2026-01-30 09:00", {u"6"_s, u"0"_s}},
    {"WeekdayNames", "0 6 * * mon-fri true", "0 6 * * 1-5", "2026-12-11 07:00", {u"4"_s, u"0"_s}},
    {"SundayAsSeven", "0 22 * * 7 true", "0 22 * * 0", "2026-12-13 23:00", {u"4"_s, u"0"_s}},
    {"EitherDayFieldFullIsEveryDay", "0 8 1-31 * 1 true", "0 8 1-31 * 1", "2026-12-13 09:00", {u"1"_s, u"0"_s}},
    {"Hourly", "@hourly true", "0 * * * *", "2026-12-13 23:30", {u"1"_s, u"1"_s}},
    {"Daily", "@daily true", "0 0 * * *", "2026-12-13 10:00", {u"1"_s, u"0"_s}},
    {"Weekly", "@weekly true", "0 0 * * 0", "2026-12-13 10:00", {u"4"_s, u"0"_s}},
    {"Monthly", "@monthly true", "0 0 1 * *", "2026-12-13 10:00", {u"6"_s, u"0"_s}},
};

// Lets gtest show a failing case by its name instead of its raw bytes.
void PrintTo(const MapCase &c, std::ostream *out) { *out << c.name; }

class CrontabMapping : public ::testing::TestWithParam<MapCase>
{
};

} // namespace

TEST_P(CrontabMapping, StartsWhenCronWould)
{
    const MapCase &c = GetParam();
    const LocalZone zone("UTC");
    // Each line must map to exactly one job with nothing refused before its starts can be
    // compared; the first refusal's reason is printed otherwise.
    const Crontab::Mapping m = Crontab::map(QString::fromLatin1(c.line));
    ASSERT_TRUE(m.refused.isEmpty()) << m.refused.value(0).reason.toStdString();
    ASSERT_EQ(m.jobs.size(), 1);
    const Crontab::MappedJob &job = m.jobs[0];
    EXPECT_EQ((QStringList{valueOf(job, u"iFrequency"_s), valueOf(job, u"iCustomTimeType"_s)}), c.kind);

    const QDateTime from = QDateTime::fromString(QString::fromLatin1(c.from), u"yyyy-MM-dd hh:mm"_s);
    ASSERT_TRUE(from.isValid());
    // Loaded in this minute, which a listed or fixed time has already had.
    NextStartState state;
    // The minute is numbered as Julian day * 1440 + hour * 60 + minute, the same minute the
    // reference skips by beginning after `from`.
    state.ruleMinutes.append(from.date().toJulianDay() * 1440 + from.time().hour() * 60 + from.time().minute());
    const LocalTimeline timeline(from);
    QStringList starts;
    // Five starts of the schedule built from the mapped values are joined as text and compared
    // with the reference's first five, so a mismatch prints both lists whole.
    for (const NextStart &start : nextStarts(Schedule::fromValues(job.values), state, timeline, 5))
        starts << QDateTime(start.date(), start.time()).toString(u"yyyy-MM-dd hh:mm"_s);
    EXPECT_EQ(starts.join(u", "_s).toStdString(),
        CronReference(QString::fromLatin1(c.cron)).after(from, 5).join(u", "_s).toStdString());
}

// Each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(Lines, CrontabMapping, ::testing::ValuesIn(mapCases),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Crontab, LinesThatDoNotMapAreListedWithTheirReasons)
{
    const QString text = uR"(# a comment, then lines cron accepts but a schedule cannot hold
0 0 1 1 * true
@yearly true
0 0 1 * 1 true
*/7 * * * * true
0 */5 * * * true
*/2 * * * * true
* * * * * true
*/15 9-17 * * * true
61 * * * * true
0 0 * * *
@every true
just words
15 3 * * * true
)"_s;
    const Crontab::Mapping m = Crontab::map(text);
    QStringList refused;
    for (const auto &r : m.refused)
        refused << QString::number(r.line) + u": "_s + r.reason;
    EXPECT_EQ(refused, (QStringList{
        u"2: a month list: a schedule has no months"_s,
        u"3: once a year: a schedule has no months"_s,
        u"4: days of the month and weekdays together: a schedule has one or the other"_s,
        u"5: the step 7 does not divide 60, so cron's times are not evenly spaced"_s,
        u"6: the step 5 does not divide 24, so cron's times are not evenly spaced"_s,
        u"7: 30 minutes in each hour: at most 25 can be listed"_s,
        u"8: 60 minutes in each hour: at most 25 can be listed"_s,
        u"9: 36 times of day: at most 25 can be listed"_s,
        u"10: the minute field \"61\" is not valid"_s,
        u"11: no command"_s,
        u"12: unknown shortcut @every"_s,
        u"13: neither a job nor a variable"_s,
    }));
    ASSERT_EQ(m.jobs.size(), 1);
    EXPECT_EQ(m.jobs[0].name, u"cron 14: true"_s);
    EXPECT_EQ(m.jobs[0].values[0], (Registry::Value{u"sJobName"_s, u"cron 14: true"_s}));
}

TEST(Crontab, RebootIsOneMinuteAfterStartUpAndSaysItIsApproximate)
{
    const Crontab::Mapping m = Crontab::map(u"@reboot /usr/bin/mount-backup --now\n"_s);
    ASSERT_EQ(m.jobs.size(), 1);
    // Only the program, not its arguments, follows the line number in the name.
    EXPECT_EQ(m.jobs[0].name, u"cron 1: /usr/bin/mount-backup"_s);
    EXPECT_EQ(valueOf(m.jobs[0], u"iCustomTimeType"_s), u"4"_s);
    EXPECT_EQ(valueOf(m.jobs[0], u"iCustomTimeHourMin"_s), u"1"_s);
    EXPECT_EQ(valueOf(m.jobs[0], u"iFrequency"_s), u"1"_s);
    EXPECT_EQ(m.jobs[0].notes,
        QStringList{u"approximate: starts one minute after the scheduler starts, not at boot"_s});
}

TEST(Crontab, MailtoIsAnEndNotificationBySmtpWhenMailIsSetUp)
{
    // The first MAILTO lists two addresses and the second is empty; each applies only to the job
    // line after it.
    const QString text = u"MAILTO=\"ops@example.org, me@example.org\"\n0 1 * * * backup\nMAILTO=\"\"\n0 2 * * * quiet\n"_s;
    Crontab::Options options;
    options.smtpMail = true;
    const Crontab::Mapping mail = Crontab::map(text, options);
    ASSERT_EQ(mail.jobs.size(), 2);
    const Crontab::MappedJob &job = mail.jobs[0];
    EXPECT_EQ(valueOf(job, u"bNotifyCode"_s), u"1"_s);
    EXPECT_EQ(valueOf(job, u"iNotifyType"_s), u"1"_s);
    EXPECT_EQ(valueOf(job, u"iNotifyStart"_s), u"-1"_s);
    EXPECT_EQ(valueOf(job, u"iNotifyEnd"_s), u"1"_s);
    // The list is split at the comma, its spaces dropped, and each address becomes its own
    // recipient value numbered from 0.
    EXPECT_EQ(valueOf(job, u"sNotifyRecip0"_s), u"ops@example.org"_s);
    EXPECT_EQ(valueOf(job, u"sNotifyRecip1"_s), u"me@example.org"_s);
    EXPECT_TRUE(valueOf(mail.jobs[1], u"bNotifyCode"_s).isEmpty()); // MAILTO="" mails nobody

    const Crontab::Mapping noMail = Crontab::map(text);
    // Without SMTP mail no notification values are written; the job instead carries a note saying
    // what was left out.
    EXPECT_TRUE(valueOf(noMail.jobs[0], u"bNotifyCode"_s).isEmpty());
    EXPECT_EQ(noMail.jobs[0].notes,
        QStringList{u"MAILTO=ops@example.org, me@example.org left out: SMTP mail is not set up"_s});
}

// The job's program and arguments, run as the launcher runs them (split, no shell).
TEST(Crontab, TheCommandRunsThroughTheShellWithTheVariablesAndThePercentRules)
{
    // FOO keeps its inner quotes and spaces once the outer quotes and the spaces around '=' go; in
    // the command '\%' is a literal percent sign, the first bare % ends the command, and the rest,
    // each further % a line break, becomes the shell's input, so cat prints 'in 1' and then
    // 'in%2'.
    const QString text = uR"(FOO = " x 'y' "
PATH=/usr/bin:/bin
0 1 * * * printf '\%s|' "$FOO" "$PATH" "$SHELL"; cat # a comment%in 1%in\%2%
)"_s;
    const Crontab::Mapping m = Crontab::map(text);
    ASSERT_EQ(m.jobs.size(), 1);
    // splitJob turns the stored program and command line into words that are run directly with no
    // shell of their own, so the shell named inside the command line does all the expanding.
    const auto words = CommandLine::splitJob(valueOf(m.jobs[0], u"sProgram"_s),
        valueOf(m.jobs[0], u"sCommand Line"_s));
    ASSERT_TRUE(words && words->size() > 1);
    QProcess run;
    run.start(words->first(), words->mid(1));
    ASSERT_TRUE(run.waitForFinished(10000));
    EXPECT_EQ(QString::fromUtf8(run.readAllStandardOutput()),
        u" x 'y' |/usr/bin:/bin|/bin/sh|in 1\nin%2\n"_s);
    EXPECT_EQ(m.jobs[0].name, u"cron 3: printf"_s);
}

TEST(Crontab, VariablesApplyToTheLinesAfterThem)
{
    const Crontab::Mapping m = Crontab::map(u"0 1 * * * a\nSHELL=/bin/bash\n0 2 * * * b\n"_s);
    ASSERT_EQ(m.jobs.size(), 2);
    // The first job runs through the default /bin/sh; the SHELL line reaches only the job after
    // it, which carries the variable and runs through /bin/bash.
    EXPECT_TRUE(valueOf(m.jobs[0], u"sCommand Line"_s).contains(u"/bin/sh -c a"_s));
    EXPECT_TRUE(valueOf(m.jobs[1], u"sCommand Line"_s).contains(u"SHELL=/bin/bash"_s));
    EXPECT_TRUE(valueOf(m.jobs[1], u"sCommand Line"_s).endsWith(u"/bin/bash -c b"_s));
}
