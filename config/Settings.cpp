// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/Settings.h"

#include "convert/GsProcess.h"
#include "platform/Platform.h"
#include "platform/SystemNames.h"

const char* const kDefaultGsParameters =
    "-q -dNOPAUSE -dBATCH -dDOINTERPOLATE -dUseFlateCompression=true -sDEVICE=pdfwrite -r600";

SettingsRecord::SettingsRecord()
    : GsExecutable(platform::kDefaultGsExecutable)
{
}

StoredSettings::StoredSettings()
    : GsExecutable(platform::kDefaultGsExecutable)
{
}

StoredSettings SettingsRecord::Stored() const
{
    StoredSettings stored;
    stored.GsParameters = GsParameters;
    stored.GsExecutable = GsExecutable;
    stored.Engine = Engine;
    return stored;
}

void SettingsRecord::Take(const StoredSettings& stored)
{
    GsParameters = stored.GsParameters;
    GsExecutable = stored.GsExecutable;
    Engine = stored.Engine;
}

SettingsRecord Settings;

void InitAppDir()
{
    Settings.AppDir = platform::ExtractFilePath(platform::ExecutablePath());
}

namespace config {

std::string ProgramToRun(const SettingsRecord& settings)
{
    return settings.GsOnPath ? std::string(platform::kGsExecutableName) : settings.GsExecutable;
}

bool ProgramStarts(const SettingsRecord& settings)
{
    return settings.GsOnPath || ProbeGsExecutable(settings.GsExecutable);
}

ConversionSettings ConversionSettingsOf(const SettingsRecord& settings)
{
    ConversionSettings run;
    run.program = ProgramToRun(settings);
    run.parameters = settings.GsParameters;
    run.preserveAttributes = settings.PreserveAttributes;
    run.engine = settings.Engine;
    return run;
}

}  // namespace config
