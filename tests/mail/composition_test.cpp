// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "judge.h"
#include "mail/smtp.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh client whose sender and recipient are fixed and whose standard headers
// are off, so the composed header has no Date or Message-ID line and can be compared byte for
// byte. The temporary directory holds the attachment files and is removed with the fixture.
class Composition : public ::testing::Test
{
protected:
    void SetUp() override
    {
        smtp.StandardHeaders = false;
        smtp.From = QStringLiteral("me@example.org");
        smtp.Recipient = QStringLiteral("you@example.org");
    }
    // Writes the bytes to a file of that name in the temporary directory and returns its full
    // path, ready for Attachments. Empty data gives a zero-length file, as the boundary test needs
    // for Empty.BIN.
    QString file(const QString &name, const QByteArray &data)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(data);
        return path;
    }
    // Gives the composed lines as one byte array joined by CRLF, the form the expected strings
    // below are written in.
    QByteArray message() { return joinLines(smtp.composeMessage(), "\r\n"); }

    QTemporaryDir dir;
    TSMTP smtp;
};

// An entry of the form "address|name" shows as name<address> with no space, and one without '|' as
// <address>. Each further CC entry goes on a continuation line indented by ten blanks, and every
// entry but the last ends with a comma. ReturnReceipt repeats the sender in Return-Receipt-To,
// ptHigh gives X-Priority 1, and a plain ASCII body is sent as 7bit us-ascii.
TEST_F(Composition, MimeWithoutAttachmentsCarriesTheTextPartInItsHeader)
{
    smtp.CC = QStringList{QStringLiteral("a@x.org|A"), QStringLiteral("b@x.org"), QStringLiteral("c@x.org|C")};
    smtp.ReturnReceipt = true;
    smtp.Priority = TPriority::ptHigh;
    smtp.Subject = QStringLiteral("Hi");
    smtp.Body = QStringList{QStringLiteral("text")};
    EXPECT_EQ(message(), "From:     <me@example.org>\r\n"
                         "To:       <you@example.org>\r\n"
                         "CC:       A<a@x.org>,\r\n"
                         "          <b@x.org>,\r\n"
                         "          C<c@x.org>\r\n"
                         "Return-Receipt-To: <me@example.org>\r\n"
                         "X-Priority: 1\r\n"
                         "Subject:  Hi\r\n"
                         "Mime-Version: 1.0\r\n"
                         "Content-Type: text/plain; charset=\"us-ascii\"\r\n"
                         "Content-Transfer-Encoding: 7bit\r\n"
                         "\r\n"
                         "text\r\n");
}

TEST_F(Composition, StandardHeadersFollowTheSubjectElseTheRecipients)
{
    smtp.StandardHeaders = true;
    smtp.Priority = TPriority::ptLow;
    QByteArrayList lines = smtp.composeMessage();
    // Without a subject the order is From, To, Date, Message-ID, then the priority line, so Date
    // is at index 2; ptLow gives X-Priority 5.
    EXPECT_TRUE(lines[2].startsWith("Date: ")) << lines[2].constData();
    // The Message-ID ends with the sender's domain, example.org here.
    EXPECT_TRUE(lines[3].startsWith("Message-ID: <") && lines[3].endsWith("@example.org>"));
    EXPECT_EQ(lines[4], "X-Priority: 5");
    smtp.Subject = QStringLiteral("S");
    // With a subject, index 2 is taken by the priority line, which precedes Subject as in the
    // first test, and Date moves to index 4 after Subject.
    lines = smtp.composeMessage();
    EXPECT_EQ(lines[3], "Subject:  S");
    EXPECT_TRUE(lines[4].startsWith("Date: "));
}

TEST_F(Composition, MimeAttachmentBlocksAndOneBoundaryPerClient)
{
    // boundary() can be asked before any message is composed; it has eight characters, each a
    // digit from 0 to 8.
    const QByteArray boundary = smtp.boundary();
    ASSERT_EQ(boundary.size(), 8);
    for (char c : boundary)
        EXPECT_TRUE(c >= '0' && c <= '8');
    // The binary file goes as base64 and the .TXT file as text/plain quoted-printable, so the '='
    // in "a=b" becomes =3D. The names in the part headers keep the case they were given.
    smtp.Attachments = QStringList{file(QStringLiteral("Empty.BIN"), {}), file(QStringLiteral("Notes.TXT"), "a=b\n")};
    smtp.Body = QStringList{QStringLiteral("body")};
    const QByteArray first = message();
    // Each part opens with CRLF, "--" and the boundary, and the message ends with the closing
    // delimiter "--boundary--". The empty file still gets its blank separator line and an empty
    // body.
    EXPECT_TRUE(first.endsWith(QByteArray("\r\nbody\r\n"
                               "\r\n--" + boundary + "\r\n"
                               "Content-Type: application/octet-stream; name=\"Empty.BIN\"\r\n"
                               "Content-Transfer-Encoding: base64\r\n"
                               "Content-Disposition: attachment; filename=\"Empty.BIN\"\r\n"
                               "\r\n\r\n\r\n"
                               "\r\n--" + boundary + "\r\n"
                               "Content-Type: text/plain; name=\"Notes.TXT\"\r\n"
                               "Content-Transfer-Encoding: quoted-printable\r\n"
                               "\r\n"
                               "a=3Db\r\n"
                               "\r\n--" + boundary + "--\r\n")))
        << first.constData();
    // The multipart header carries X-Encoding: MIME and a one-line preamble, and the body text is
    // the first part, as us-ascii text/plain.
    EXPECT_TRUE(first.contains(QByteArray("Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n"
                               "X-Encoding: MIME\r\n\r\nThis is a multi-part message in MIME format.\r\n\r\n--"
                               + boundary + "\r\nContent-Type: text/plain; charset=\"us-ascii\"\r\n")));
    EXPECT_TRUE(message().contains(boundary)); // the same client keeps its boundary
}

// With UU encoding no MIME headers are written, and each file follows the body as a begin/end
// block named in lower case with mode 600. The length character is 32 plus the byte count: "abc"
// gives '#' (35), and 45 bytes of 'x' give a full line led by 'M' (77).
TEST_F(Composition, UUencodeBlocks)
{
    smtp.setEncoding(TEncoding::etUU);
    smtp.Attachments = QStringList{file(QStringLiteral("One.TXT"), "abc"), file(QStringLiteral("TWO.bin"), QByteArray(45, 'x'))};
    const QByteArray m = message();
    EXPECT_FALSE(m.contains("Mime-Version"));
    EXPECT_TRUE(m.contains("\r\nX-Encoding:      UUENCODE\r\n"));
    // A block whose data ends in the zero-length line gets no second one.
    EXPECT_TRUE(m.contains("\r\n\r\nbegin 600 one.txt\r\n#86)C`\r\n`\r\nend\r\n\r\n\r\nbegin 600 two.bin\r\nM"));
    // The last block ends with its zero-length line, then "end".
    EXPECT_TRUE(m.endsWith("\r\n`\r\nend\r\n"));
    EXPECT_FALSE(m.contains("``\r\n`\r\n"));
}

// Of the three attachments only ok.bin can be read, yet the notice counts all 3. No part goes out
// for any of them, and the notice follows the body before the closing boundary.
TEST_F(Composition, EncodingFailureNoticeClosesTheMultipart)
{
    smtp.Attachments = QStringList{file(QStringLiteral("ok.bin"), "x"), dir.filePath(QStringLiteral("gone.bin")),
                                   dir.path() /* not a regular file */};
    smtp.Body = QStringList{QStringLiteral("b")};
    const QByteArray m = message();
    EXPECT_TRUE(m.endsWith(QByteArray("\r\nb\r\n\r\n**3 file(s) were attached to this\r\n"
                           "**message.  They could not be sent due to error during encoding\r\n"
                           "\r\n--" + smtp.boundary() + "--\r\n"))) << m.constData();
    // The readable file is dropped along with the others, so its name appears nowhere in the
    // message.
    EXPECT_FALSE(m.contains("ok.bin"));
}

// A name holding a comma and quotes goes as a quoted string with backslash escapes. A name that is
// not ASCII goes as a utf-8 base64 encoded word. In both the name and the subject, CR and LF each
// become a blank, so "\r\n" leaves two blanks and no line can start a new header.
TEST_F(Composition, NothingInjectsAHeaderAndNamesAreQuotedOrEncoded)
{
    smtp.From = QStringLiteral("me@example.org|Doe, John \"JD\"");
    smtp.Recipient = QStringLiteral("you@example.org|Zoë\r\nBcc: evil@x.org");
    smtp.Subject = QStringLiteral("Report\r\nBcc: evil@x.org");
    smtp.Attachments = QStringList{file(QStringLiteral("a\"b\\c.bin"), "1"), file(QStringLiteral("résumé.bin"), "2")};
    const QByteArrayList lines = smtp.composeMessage();
    EXPECT_EQ(lines[0], "From:     \"Doe, John \\\"JD\\\"\"<me@example.org>");
    EXPECT_EQ(lines[1], "To:       =?utf-8?B?" + QStringLiteral("Zoë  Bcc: evil@x.org").toUtf8().toBase64() + "?=<you@example.org>");
    EXPECT_EQ(lines[2], "Subject:  Report  Bcc: evil@x.org");
    for (const QByteArray &line : lines)
        EXPECT_FALSE(line.startsWith("Bcc"));
    const QByteArray m = joinLines(lines);
    // A quote or backslash in a file name is escaped inside name="...". A non-ASCII file name goes
    // in the percent-encoded filename* form, where é is the two UTF-8 bytes C3 A9.
    EXPECT_TRUE(m.contains("name=\"a\\\"b\\\\c.bin\""));
    EXPECT_TRUE(m.contains("filename*=utf-8''r%C3%A9sum%C3%A9.bin"));
}

TEST_F(Composition, TextFormChosenByContent)
{
    // Non-ASCII text switches the part to utf-8 quoted-printable: ü is C3 BC and ß is C3 9F.
    smtp.Body = QStringList{QStringLiteral("Grüße")};
    QByteArray m = message();
    EXPECT_TRUE(m.contains("charset=\"utf-8\"\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\nGr=C3=BC=C3=9Fe\r\n"));

    // A 1200-character line of plain ASCII is still sent as quoted-printable, so soft breaks keep
    // every line at 998 octets or fewer.
    smtp.Body = QStringList{QString(1200, u'a')};
    m = message();
    EXPECT_TRUE(m.contains("Content-Transfer-Encoding: quoted-printable"));
    for (const QByteArray &line : smtp.composeMessage())
        EXPECT_LE(line.size(), 998);

    // With ISO-8859-1, é is the single byte E9, and a literal '=' must become =3D.
    smtp.setCharSet(TCharSet::csISO8859);
    smtp.Body = QStringList{QStringLiteral("caf\u00e9 = ok")};
    m = message();
    EXPECT_TRUE(m.contains("charset=\"iso-8859-1\"\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\ncaf=E9 =3D ok\r\n"));

    // Choosing UU encoding puts the character set back to US-ASCII.
    smtp.setEncoding(TEncoding::etUU);
    EXPECT_EQ(smtp.charSet(), TCharSet::csUSASCII);
}

// Header lines are folded near 78 octets at blanks, never over 998; a run that could not
// be folded under that goes as encoded words, which fold between them.
TEST_F(Composition, LongHeaderLinesAreFolded)
{
    // 120 words of the form "word0000 " make a subject of 1079 characters after trimming.
    QString words;
    for (int i = 0; i < 120; ++i)
        words += QStringLiteral("word%1 ").arg(i, 4, 10, QLatin1Char('0'));
    // The four cases are blank-separated ASCII, 1200 characters with no blank, non-ASCII text, and
    // a short word followed by a 1100-character run.
    const QString cases[] = {words.trimmed(), QString(1200, u'x'), QStringLiteral("Gr\u00fc\u00dfe ").repeated(150),
                             QStringLiteral("x").repeated(30) + u' ' + QString(1100, u'y')};
    for (const QString &subject : cases) {
        // Inside the loop, words is this flag and hides the string built above.
        const bool words = subject.startsWith(u"word");
        smtp.Subject = subject;
        // The recipient name gets the same text, so the To line must fold as well.
        smtp.Recipient = QStringLiteral("you@example.org|") + subject;
        const QByteArrayList lines = smtp.composeMessage();
        QByteArray header;
        bool inSubject = false;
        for (const QByteArray &line : lines) {
            // The first empty line ends the header.
            if (line.isEmpty())
                break;
            // A continuation line starts with a blank, so inSubject stays true until the next
            // header begins.
            inSubject = line.startsWith("Subject:") || (inSubject && line.startsWith(' '));
            // The 78 limit applies to every line in the word case and to every subject line; the
            // other lines, such as To, need only stay within 998.
            EXPECT_LE(line.size(), words || inSubject ? 78 : 998) << line.left(100).constData();
            header += line + "\r\n";
        }
        // Unfolded, the subject is what was given.
        const qsizetype at = header.indexOf("\r\nSubject:  ") + 12;
        // With standard headers off, Mime-Version is the header right after Subject.
        QByteArray unfolded = header.mid(at, header.indexOf("\r\nMime-Version") - at);
        // Only the CRLF is removed: folding breaks before a blank that is kept, so the text joins
        // back unchanged.
        unfolded.replace("\r\n", "");
        if (unfolded.startsWith("=?")) {
            QByteArray decoded;
            for (const QByteArray &word : unfolded.split(' '))
                decoded += QByteArray::fromBase64(word.mid(10, word.size() - 12));
            EXPECT_EQ(QString::fromUtf8(decoded), subject);
        } else {
            EXPECT_EQ(QString::fromUtf8(unfolded), subject);
        }
    }
}

// Pseudo files say 0 until read; a text attachment may hold lines of any length.
TEST_F(Composition, AttachmentsOfUnknownSizeAndWithLongLinesGoWhole)
{
    // A single 30000-byte line is followed by a short line that must survive intact.
    const QString longLine = file(QStringLiteral("min.html"), QByteArray(30000, 'a') + "\n<p>end</p>\n");
    // /proc/meminfo reports a size of 0 but yields data when read, so it must be encoded from what
    // is read.
    smtp.Attachments = QStringList{QStringLiteral("/proc/meminfo"), longLine};
    const QByteArrayList lines = smtp.composeMessage();
    // An empty encodingError means both attachments were encoded.
    EXPECT_TRUE(smtp.encodingError().isEmpty()) << smtp.encodingError().toStdString();
    const qsizetype at = lines.indexOf("Content-Disposition: attachment; filename=\"meminfo\"");
    ASSERT_GT(at, 0);
    QByteArray encoded;
    // The line after the disposition is blank, so the base64 data runs from at + 2 to the next
    // empty line.
    for (qsizetype i = at + 2; i < lines.size() && !lines[i].isEmpty(); ++i)
        encoded += lines[i];
    EXPECT_TRUE(QByteArray::fromBase64(encoded).startsWith("MemTotal:"));
    const QByteArray m = joinLines(lines, "\r\n");
    // The long line is split by quoted-printable soft breaks, which are '=' at the end of a line.
    EXPECT_TRUE(m.contains("aaa=\r\naaa"));
    EXPECT_TRUE(m.contains("\r\n<p>end</p>\r\n"));
    for (const QByteArray &line : lines)
        EXPECT_LE(line.size(), 998);
}

} // namespace
