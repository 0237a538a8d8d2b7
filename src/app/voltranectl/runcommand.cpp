// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "commands.h"
#include "jobsource.h"

using namespace Qt::StringLiterals;

// Exactly one argument is taken, so a name with blanks must arrive as one quoted argument. Success
// only means the scheduler accepted RunJob, hence the wording "Asked".
int Commands::run(Context &context, const QStringList &arguments)
{
    if (arguments.size() != 1)
        return context.usage(u"run: give one job name (quote a name with blanks)"_s);
    if (!context.bus().isRunning())
        return context.noScheduler();
    const QDBusMessage reply = context.bus().call(u"RunJob"_s, {arguments.first()});
    if (reply.type() != QDBusMessage::ReplyMessage)
        return JobSource::replyFailure(context, reply);
    if (context.json())
        context.printJson({{u"job"_s, arguments.first()}, {u"requested"_s, true}});
    else
        context.print(u"Asked the scheduler to start \""_s + arguments.first() + u"\" now.\n"_s);
    return Done;
}
