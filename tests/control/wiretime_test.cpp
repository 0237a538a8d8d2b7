// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "control/jobinfo.h"

#include <QDateTime>


#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Builds a moment at a fixed UTC offset given in seconds, so each case carries its own offset
// whatever the machine's time zone is; e.g. -5 * 3600 - 1800 is -19800 s, written as -05:30.
QDateTime at(int y, int m, int d, int h, int min, int s, int offsetSeconds)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s), Qt::OffsetFromUTC, offsetSeconds);
}

// The wall time at the moment's own offset, and back to the same moment.
TEST(WireTime, FormatsTheLocalTimeWithItsOffsetAndParsesItBack)
{
    const struct
    {
        QDateTime time;
        const char *text;
    } cases[] = {
        {at(2026, 12, 13, 23, 0, 0, 3600), "2026-12-13T23:00:00+01:00"},
        {at(2026, 12, 13, 0, 0, 0, 0), "2026-12-13T00:00:00+00:00"},
        {at(2027, 1, 1, 0, 30, 5, -5 * 3600 - 1800), "2027-01-01T00:30:05-05:30"},
        {at(2028, 2, 29, 23, 59, 59, 5 * 3600 + 2700), "2028-02-29T23:59:59+05:45"},
        {at(1969, 12, 31, 23, 59, 59, -1800), "1969-12-31T23:59:59-00:30"}, // before the epoch
        {at(1900, 3, 1, 12, 0, 0, 0), "1900-03-01T12:00:00+00:00"},
        {at(9999, 12, 31, 23, 59, 59, 14 * 3600), "9999-12-31T23:59:59+14:00"},
        {QDateTime(QDate(2026, 6, 1), QTime(8, 15, 0, 999), Qt::UTC), "2026-06-01T08:15:00+00:00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = WireTime::format(c.time);
        EXPECT_EQ(text, QString::fromLatin1(c.text));
        // The formatted text drops milliseconds, so the round trip is compared with the moment cut
        // to the whole second: the last case's 08:15:00.999 parses back as 08:15:00.000, which
        // equals time.addMSecs(-999).
        EXPECT_EQ(WireTime::parse(text), c.time.addMSecs(-c.time.time().msec()));
        // QDateTime equality compares moments only, so the parsed offset needs its own check.
        EXPECT_EQ(WireTime::parse(text).offsetFromUtc(), c.time.offsetFromUtc());
    }
    // An invalid time formats as an empty string, and an empty string parses as invalid.
    EXPECT_EQ(WireTime::format(QDateTime()), QString());
    EXPECT_FALSE(WireTime::parse(QString()).isValid());
}

} // namespace
