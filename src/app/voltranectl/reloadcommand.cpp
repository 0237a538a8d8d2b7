// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "commands.h"
#include "jobsource.h"

using namespace Qt::StringLiterals;

// Reload needs a running scheduler and has no file fallback. Any answer other than a reply goes to
// replyFailure, which makes it status 1, or 3 when the scheduler went away.
int Commands::reload(Context &context, const QStringList &arguments)
{
    if (!arguments.isEmpty())
        return context.usage(u"reload: unexpected argument: "_s + arguments.first());
    if (!context.bus().isRunning())
        return context.noScheduler();
    const QDBusMessage reply = context.bus().call(u"Reload"_s);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return JobSource::replyFailure(context, reply);
    if (context.json())
        context.printJson({{u"reloaded"_s, true}});
    else
        context.print(u"The scheduler read its settings and jobs again.\n"_s);
    return Done;
}
