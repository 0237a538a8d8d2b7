// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

// One run of a program to its end, with what it wrote; status -1 when it crashed.
struct Result
{
    int status;
    QByteArray out;
    QByteArray err;
};

inline Result run(const char *program, const QStringList &args, const QByteArray &input = QByteArray())
{
    QProcess process;
    process.start(QString::fromUtf8(program), args);
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        process.readAllStandardOutput(), process.readAllStandardError()};
}
