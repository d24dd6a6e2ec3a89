// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/Settings.h"

#include "ghostscript/GsProcess.h"
#include "platform/Files.h"
#include "platform/Names.h"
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
    stored.Box = Box;
    stored.CheckBox = CheckBox;
    stored.Timeout = Timeout;
    stored.Server = Server;
    return stored;
}

void SettingsRecord::Take(const StoredSettings& stored)
{
    GsParameters = stored.GsParameters;
    GsExecutable = stored.GsExecutable;
    Engine = stored.Engine;
    Jobs = stored.Jobs;
    Box = stored.Box;
    CheckBox = stored.CheckBox;
    Timeout = stored.Timeout;
    Server = stored.Server;
}

SettingsRecord Settings;

void InitAppDir()
{
    Settings.AppDir = platform::ExtractFilePath(platform::ExecutablePath());
}

namespace config {

GsCandidates GsCandidatesOf(const SettingsRecord& settings)
{
    return {settings.GsExecutable, settings.GsOnPath};
}

ConversionSettings ConversionSettingsOf(const SettingsRecord& settings, std::string program)
{
    ConversionSettings run;
    run.program = std::move(program);
    run.parameters = settings.GsParameters;
    run.preserveAttributes = settings.PreserveAttributes;
    run.engine = settings.Engine;
    run.jobs = settings.Jobs;
    run.box = settings.Box;
    run.checkBox = settings.CheckBox;
    run.timeoutSeconds = settings.Timeout;
    return run;
}

}  // namespace config
