// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "mail/mailbase.h"

#include "mail/mailerror.h"
#include "platform/mailconnection.h"
#include "platform/qtmailconnection.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace {
// An address that does not answer gets this long before the next one is tried (RFC 8305
// asks for a short attempt delay; a loaded server may need a moment).
constexpr int kAttemptSeconds = 3;
} // namespace

// Falls back to the real QtMailConnection when none is injected; the unique_ptr owns either one.
TMailBase::TMailBase(MailConnection *connection, QObject *parent)
    : QObject(parent),
      m_connection(connection ? connection : new QtMailConnection),
      m_timer(new QTimer(this))
{
    // Ticks once a second; every tick counts m_countdown down, so TimeOut and kAttemptSeconds are
    // measured in ticks.
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // At zero the pending lookup is aborted and the timer stops before TimedOut is set, so
        // later waits return at once until ResetState or StartTimer runs.
        if (--m_countdown <= 0) {
            m_connection->abortLookup();
            StopTimer();
            TimedOut = true;
        }
        // ConnectSocket's predicate compares countdown values, so it must be re-evaluated on every
        // tick, not only on socket signals.
        wake(); // waits that also watch the countdown look again
    });
    MailConnection *c = m_connection.get();
    connect(c, &MailConnection::hostLookedUp, this,
            [this](const QList<QHostAddress> &addresses, int code) {
                HostLookupDone = true;
                ErrorCode = code;
                ErrorFlag = code != 0;
                Addresses = addresses;
                wake();
            });
    connect(c, &MailConnection::connected, this, [this] { Connected = true; wake(); });
    connect(c, &MailConnection::readyRead, this, [this] { Readable = true; wake(); });
    connect(c, &MailConnection::bytesWritten, this, [this] { wake(); });
    connect(c, &MailConnection::encrypted, this, [this] { wake(); });
    connect(c, &MailConnection::failed, this, [this](int code, const QString &detail) {
        ErrorCode = code;
        ErrorFlag = true;
        ErrorDetail = detail;
        wake();
    });
}

TMailBase::~TMailBase() = default;

// Outside a wait there is no loop to end, so a signal only sets its flag, and the next wait's
// predicate sees it before running a loop.
void TMailBase::wake()
{
    if (m_loop) {
        m_woken = true;
        m_loop->quit();
    }
}

void TMailBase::ResetState()
{
    // Clears only the per-wait flags; ErrorCode, Addresses and the port keep their last values.
    Canceled = TimedOut = false;
    ErrorFlag = HostLookupDone = Connected = Readable = false;
    ErrorDetail.clear();
}

void TMailBase::Cancel()
{
    Canceled = true;
    // Stops any pending lookup and ends the current wait, whose loop condition then sees Canceled.
    m_connection->abortLookup();
    wake();
}

// Until this runs, the deadline is Forever and StartTimer uses TimeOut alone.
void TMailBase::startSendClock() { m_sendDeadline.setRemainingTime(qint64(SendLimit) * 1000); }

void TMailBase::StartTimer()
{
    // Example: TimeOut 60 with 2500 ms of the send left gives (2500 + 999) / 1000 = 3 ticks; 120 s
    // left is clamped down to 60.
    m_countdown = TimeOut;
    // No wait outlasts the whole send's limit.
    if (!m_sendDeadline.isForever()) {
        // An exhausted send limit times out at once without starting the timer, so the next wait
        // returns immediately.
        if (m_sendDeadline.hasExpired()) {
            TimedOut = true;
            return;
        }
        const qint64 left = (m_sendDeadline.remainingTime() + 999) / 1000;
        m_countdown = int(std::clamp<qint64>(left, 1, std::max(TimeOut, 1)));
    }
    m_timer->start();
}

void TMailBase::StopTimer() { m_timer->stop(); }

QString TMailBase::WinsockErrorText(int code) { return winsockErrorText(code); }

void TMailBase::wait(const std::function<bool()> &done)
{
    // The flags are checked before each loop starts, so a wait whose condition already holds runs
    // no event loop at all.
    while (!done() && !TimedOut && !Canceled && !ErrorFlag) {
        QEventLoop loop;
        // m_loop lets wake() quit exactly this nested loop; it is cleared again before the
        // condition is rechecked.
        m_loop = &loop;
        m_woken = false;
        loop.exec();
        m_loop = nullptr;
        // Only wake() ends the loop on our behalf; anything else is the program quitting.
        if (!m_woken)
            Canceled = true;
    }
}

void TMailBase::raiseSocketError()
{
    QString text = WinsockErrorText(ErrorCode);
    // The connection's own detail is appended only to TLS failures, whose generic text says too
    // little.
    if (!ErrorDetail.isEmpty() && ErrorCode == winsock::TlsFailed)
        text += QStringLiteral(": ") + ErrorDetail;
    throw ESocketError(text);
}

// Examples: "[v6]:587" gives the bracketed host and 587; "host:25" gives host and 25; text with
// two or more colons and no brackets is returned whole with port 0. A port outside 1..65535 or not
// a number also gives 0.
std::pair<QString, quint16> TMailBase::splitServer(const QString &server)
{
    const QString s = server.trimmed();
    auto port = [](QStringView text) -> quint16 {
        bool ok = false;
        const uint p = text.toUInt(&ok);
        return ok && p > 0 && p < 65536 ? quint16(p) : 0;
    };
    if (s.startsWith(u'[')) {
        const qsizetype close = s.indexOf(u']');
        if (close > 0) {
            const QString host = s.mid(1, close - 1);
            if (s.mid(close + 1).startsWith(u':'))
                return {host, port(QStringView(s).mid(close + 2))};
            return {host, 0};
        }
    }
    // One colon: host and port; more: an IPv6 address without a port.
    if (s.count(u':') == 1) {
        const qsizetype colon = s.indexOf(u':');
        return {s.left(colon), port(QStringView(s).mid(colon + 1))};
    }
    return {s, 0};
}

void TMailBase::Connect()
{
    const auto [host, explicitPort] = splitServer(Server);
    m_host = host;
    Addresses.clear();
    QHostAddress literal;
    // A literal IPv4 or IPv6 address skips the lookup.
    if (literal.setAddress(host)) {
        Addresses = {literal};
    } else {
        if (host.isEmpty())
            throw EMailError(QStringLiteral("Error resolving remote host"));
        m_connection->lookupHost(host);
        StartTimer();
        wait([this] { return HostLookupDone; });
        StopTimer();
        // Abort runs whatever ended the wait, so a lookup still in flight after a time-out or
        // cancel cannot deliver late.
        m_connection->abortLookup();
        // A lookup error is reported ahead of a time-out or cancel that may have come with it.
        if (ErrorFlag)
            raiseSocketError();
        if (TimedOut)
            throw ETimedOutError();
        if (Canceled)
            throw ECanceledError();
        if (Addresses.isEmpty())
            throw EMailError(QStringLiteral("Error resolving remote host"));
    }
    // The first address is shown until ConnectSocket tries each in turn.
    AddressText = Addresses.first().toString();

    // A port given in Server wins over the service name; a service the system does not know falls
    // back to DefaultPort.
    if (explicitPort != 0) {
        Port = explicitPort;
        return;
    }
    if (Service.isEmpty())
        throw EMailError(QStringLiteral("Service name is not specified"));
    const quint16 found = m_connection->servicePort(Service);
    Port = found != 0 ? found : DefaultPort;
}

void TMailBase::ConnectSocket()
{
    // Every address in turn, each but the last for a few seconds at most, all within
    // TimeOut; a refusal moves on at once.
    StartTimer();
    for (qsizetype i = 0; i < Addresses.size(); ++i) {
        const bool last = i + 1 == Addresses.size();
        const int startCountdown = m_countdown;
        // A refusal of the previous address set ErrorFlag; clearing it lets the next attempt wait.
        ErrorFlag = false;
        Connected = false;
        AddressText = Addresses[i].toString();
        m_connection->connectToHost(Addresses[i], Port, TlsOnConnect, m_host);
        bool gaveUp = false;
        wait([&] {
            // Counts elapsed ticks since this attempt began; after three, a non-last address is
            // abandoned, while the last one waits for the rest of the countdown.
            gaveUp = !last && startCountdown - m_countdown >= kAttemptSeconds;
            return Connected || gaveUp;
        });
        if (Connected || Canceled || TimedOut)
            break;
        if (last)
            break;
        // Drops the abandoned or refused attempt before the next address is tried.
        m_connection->abort();
    }
    StopTimer();
    if (Canceled)
        throw ECanceledError();
    // Any error from the last address is reported through raiseSocketError.
    if (TimedOut && !Connected)
        throw ETimedOutError();
    if (!Connected)
        raiseSocketError();
}

void TMailBase::Disconnect()
{
    // Stopping the timer first keeps a leftover countdown from setting TimedOut after the
    // connection is gone.
    StopTimer();
    m_connection->abort();
}
