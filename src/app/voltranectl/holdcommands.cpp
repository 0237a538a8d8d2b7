// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "commands.h"
#include "jobsource.h"

using namespace Qt::StringLiterals;

namespace {

// Hold and release share this path; they differ only in the bus method and the wording.
int setHold(Context &context, const QStringList &arguments, bool hold)
{
    const QString word = hold ? u"hold"_s : u"release"_s;
    if (arguments.size() != 1)
        return context.usage(word + u": give one job name (quote a name with blanks)"_s);
    // There is no file fallback: holding needs the running scheduler, so without one the command
    // ends with status 3.
    if (!context.bus().isRunning())
        return context.noScheduler();
    const QDBusMessage reply = context.bus().call(hold ? u"Hold"_s : u"Release"_s, {arguments.first()});
    // Any error reply, the scheduler's own included, is turned into an exit status and a message
    // by replyFailure.
    if (reply.type() != QDBusMessage::ReplyMessage)
        return JobSource::replyFailure(context, reply);
    // Success is reported only after the scheduler has replied.
    if (context.json())
        context.printJson({{u"job"_s, arguments.first()}, {u"held"_s, hold}});
    else
        context.print(u"\""_s + arguments.first()
            + (hold ? u"\" is on hold.\n"_s : u"\" is no longer on hold.\n"_s));
    return Done;
}

} // namespace

int Commands::hold(Context &context, const QStringList &arguments) { return setHold(context, arguments, true); }
int Commands::release(Context &context, const QStringList &arguments) { return setHold(context, arguments, false); }
