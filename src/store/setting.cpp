// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "store/setting.h"

namespace settings {

namespace {
// Each entry points at one of the header's inline constexpr rows, so a row exists once across the
// whole program and the pointer here is that same object. A row that is declared in the header but
// not listed here is left out of every walk over all().
constexpr const Setting *table[] = {
    &TimerInterval, &GeneralFontColor, &GeneralFontName, &GeneralFontSize, &GeneralFontStyle,
    &StartAsWindow, &MinimizeToSysTray, &LogFile, &LogJobStarts, &LogJobEnds, &LogJobPrestarts,
    &LogJobListChanges, &LogEmails, &LogDebugInfo, &CleanLogAtSOD, &DaysToKeepInLog,
    &UseSystemId, &SystemId, &UseUserId, &UserId, &ListStatus, &ListSchedule, &ListProgram,
    &ListLastStart, &ListLastEnd, &ListLastStatus, &ListNextRun, &DesktopNotify, &UseRecycleBin, &LoadStartupFile,
    &StartupFileName, &LoadStartupFileOnce, &StartupFileLoaded, &DeleteStartupFile,
    &UseMaximizePassword, &UseClosePassword, &UseConfigPassword, &UseJobSecure, &HalvPass,
    &PositionLeft, &PositionTop, &PositionWidth, &PositionHeight, &MiniFormLeft, &MiniFormTop,
    &MiniFormWidth, &MiniFormHeight, &HelpLeft, &HelpTop, &HelpWidth, &HelpHeight,
    &HelpFontColor, &HelpFontName, &HelpFontSize, &HelpFontStyle, &InstalledVersion,
    &InstallGroup, &InStartUpGroup, &TimedListColFirst, &TimedListColOther,
    &HistoryFile, &CaptureOutput, &OutputLimitKB, &HistoryDays, &HistoryRuns, &HistoryLimitMB,
    &NotifyOutputLines, &CatchUpDelaySec, &CatchUpSpacingSec,
    &AllowMapi, &AllowInternet, &SMTPServer, &SMTPPort, &SMTPUserAddress, &SMTPDefRecip,
    &SMTPDefSubject, &Encoding, &CharSet, &MAPIDefRecip, &MAPIDefSubject, &SendmailCommand,
    &SMTPSecurity, &SMTPAuthUser, &SMTPAuthPassword, &SMTPCAFile, &SMTPStandardHeaders,
};
} // namespace

// The array converts to a span of its full length. The array and the rows it points at have static
// storage, so the span and its pointers stay valid for the whole run.
std::span<const Setting *const> all() { return table; }

} // namespace settings
