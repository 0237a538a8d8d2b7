// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include "platform/registry.h"

#include <QList>
#include <QString>
#include <QStringList>

// A user's crontab made into jobs: one program job per line whose times the schedule values
// express exactly, every other line refused with its reason. Pure: it reads nothing and
// writes nothing.
namespace Crontab {

struct Options
{
    // SMTP mail is set up: a MAILTO becomes an end notification by SMTP.
    bool smtpMail = false;
};

struct MappedJob
{
    int line = 0; // 1-based, in the crontab
    QString name; // "cron <line>: <command's first word>"
    QString text; // the crontab line
    QList<Registry::Value> values; // the job's values as the store holds them, sJobName first
    QStringList notes; // what the user should know: an approximation, an ignored MAILTO
};

struct Refusal
{
    int line = 0;
    QString text;
    QString reason;
};

struct Mapping
{
    QList<MappedJob> jobs;
    QList<Refusal> refused;
};

Mapping map(const QString &crontab, const Options &options = {});

// The program and arguments that run `command` (the crontab's command field, % rules
// applied here) through the shell with the crontab's variables in the environment.
struct Command
{
    QString program;
    QString arguments;
};
Command command(const QString &commandField, const QList<QPair<QString, QString>> &variables);

} // namespace Crontab
