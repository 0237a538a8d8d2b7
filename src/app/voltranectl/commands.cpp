// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "commands.h"

#include <array>

namespace {

// In the order --help lists them.
constexpr std::array table{
    Command{"status", "", "which scheduler runs for the registry, jobs today, next start", &Commands::status},
    Command{"list", "[--all|--names]", "one line per job: next start, last start and result, schedule", &Commands::list},
    Command{"next", "[N]", "the next N starts across all jobs (default 10)", &Commands::next},
    Command{"run", "JOB", "start JOB now through the running scheduler", &Commands::run},
    Command{"hold", "JOB", "put JOB on hold", &Commands::hold},
    Command{"release", "JOB", "take JOB off hold", &Commands::release},
    Command{"reload", "", "make the scheduler read its settings and jobs again", &Commands::reload},
    Command{"history", "[JOB] [--limit N]", "runs newest first (default the last 20)", &Commands::history},
    Command{"output", "JOB [--run ID]", "the captured output of the job's last run, or of run ID", &Commands::output},
    Command{"check", "FILE", "find the problems of a job list file or registry export", &Commands::check},
};

} // namespace

namespace Commands {

// Hands out a view over the static table, in the order --help lists it. Nothing is copied, and the
// rows live for the whole program.
std::span<const Command> table() { return ::table; }

// A linear search for an exact, case-sensitive match of the command word against each row's name.
// With ten rows the cost does not matter. An unknown word gives null, which the caller must check
// before using run.
const Command *find(const QString &name)
{
    for (const Command &command : ::table)
        if (name == QLatin1StringView(command.name))
            return &command;
    return nullptr;
}

} // namespace Commands
