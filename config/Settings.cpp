// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/Settings.h"

#include "platform/Platform.h"
#include "platform/SystemNames.h"

const char* const kDefaultGsParameters =
    "-q -dNOPAUSE -dBATCH -dDOINTERPOLATE -dUseFlateCompression=true -sDEVICE=pdfwrite -r600";

SettingsRecord::SettingsRecord()
    : GsExecutable(platform::kDefaultGsExecutable)
{
}

SettingsRecord Settings;

void InitAppDir()
{
    Settings.AppDir = platform::ExtractFilePath(platform::ExecutablePath());
}
