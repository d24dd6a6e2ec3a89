// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/Settings.h"

#include "convert/GsProcess.h"
#include "platform/Platform.h"
#include "platform/SystemNames.h"

#include <utility>

const char* const kDefaultGsParameters =
    "-q -dNOPAUSE -dBATCH -dDOINTERPOLATE -dUseFlateCompression=true -sDEVICE=pdfwrite -r600 -dCompatibilityLevel=1.5";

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
    stored.Jobs = Jobs;
    return stored;
}

void SettingsRecord::Take(const StoredSettings& stored)
{
    GsParameters = stored.GsParameters;
    GsExecutable = stored.GsExecutable;
    Engine = stored.Engine;
    Jobs = stored.Jobs;
}

SettingsRecord Settings;

void InitAppDir()
{
    Settings.AppDir = platform::ExtractFilePath(platform::ExecutablePath());
}

namespace config {

std::string ProgramToRun(const SettingsRecord& settings)
{
    // What the dialog shows and saves is what runs, wherever another Ghostscript lies.
    if (ProbeGsExecutable(settings.GsExecutable))
        return settings.GsExecutable;
    return settings.GsOnPath ? std::string(platform::kGsExecutableName) : std::string();
}

bool ProgramStarts(const SettingsRecord& settings)
{
    return !ProgramToRun(settings).empty();
}

ConversionSettings ConversionSettingsOf(const SettingsRecord& settings)
{
    return ConversionSettingsOf(settings, ProgramToRun(settings));
}

ConversionSettings ConversionSettingsOf(const SettingsRecord& settings, std::string program)
{
    ConversionSettings run;
    run.program = std::move(program);
    run.parameters = settings.GsParameters;
    run.preserveAttributes = settings.PreserveAttributes;
    run.engine = settings.Engine;
    run.jobs = settings.Jobs;
    return run;
}

}  // namespace config
