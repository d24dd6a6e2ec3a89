// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/ConfigPlace.h"

#include "platform/Files.h"
#include "platform/Names.h"
#include "platform/OpenFiles.h"
#include "platform/SavedFiles.h"
#include "platform/UserFolders.h"

// A build that makes no package (the Windows one) knows only its own install folder.
#ifndef VELLORA_PACKAGE_BINDIR
#define VELLORA_PACKAGE_BINDIR VELLORA_INSTALL_BINDIR
#endif

const char* const kConfigFileName = "vellora.config";

namespace {

// The program's own folder inside the user's configuration folder.
const char* const kProgramFolderName = "vellora";

// The bin folders installs put the program in: CMake's install prefix, and the package's, which
// may differ from the prefix of the build it was made from.
const char* const kInstallBinFolders[] = {VELLORA_INSTALL_BINDIR, VELLORA_PACKAGE_BINDIR};

std::string ProgramFolderIn(const std::string& userConfigFolder)
{
    return platform::IncludeTrailingPathDelimiter(userConfigFolder) + kProgramFolderName;
}

bool BesideTheProgram(const ConfigPlaceFacts& facts)
{
    return facts.hasConfig || (facts.writable && !facts.installBinFolder) || facts.userConfigFolder.empty();
}

// dir itself when it exists, else the nearest existing folder above it; dir when none does.
std::string NearestExistingFolder(const std::string& dir)
{
    std::string folder = platform::ExcludeTrailingPathDelimiter(dir);
    while (!folder.empty()) {
        if (platform::DirectoryExists(folder))
            return platform::IncludeTrailingPathDelimiter(folder);
        const std::string parent = platform::ExtractFileDir(folder);
        if (parent == folder)
            break;
        folder = parent;
    }
    return dir;
}

}  // namespace

std::string ChooseConfigPath(const ConfigPlaceFacts& facts)
{
    if (BesideTheProgram(facts))
        return facts.appDir + kConfigFileName;
    return ProgramFolderIn(facts.userConfigFolder) + platform::PathDelim + kConfigFileName;
}

ConfigPlaceFacts ConfigPlaceFactsOf(const std::string& appDir)
{
    ConfigPlaceFacts facts;
    facts.appDir = appDir;
    facts.hasConfig = platform::PathExists(appDir + kConfigFileName);
    facts.writable = platform::CanWriteInFolder(appDir);
    facts.installBinFolder = IsInstallBinFolder(appDir);
    facts.userConfigFolder = platform::UserConfigFolder();
    return facts;
}

std::string StartConfigPath(const std::string& appDir)
{
    return ChooseConfigPath(ConfigPlaceFactsOf(appDir));
}

bool IsInstallBinFolder(const std::string& dir)
{
    // An installer's folder under the system's own folder for programs (Program Files), wherever
    // the user chose to put it there.
    if (platform::IsInSystemProgramsFolder(dir))
        return true;
    // By identity: the same folder may be reached by other names (/bin and /usr/bin).
    const platform::FileIdentity folder = platform::IdentityOf(dir);
    for (const char* installed : kInstallBinFolders) {
        if (folder == platform::IdentityOf(installed))
            return true;
    }
    return false;
}

bool MakeUserConfigFolderFor(const std::string& path)
{
    const std::string userConfigFolder = platform::UserConfigFolder();
    if (userConfigFolder.empty())
        return false;
    const std::string own = ProgramFolderIn(userConfigFolder);
    if (platform::ExtractFileDir(path) != own)
        return false;
    // Nothing is made where another user controls the way: the file would not be used anyway.
    if (!platform::UnderOwnControl(own))
        return false;
    return platform::DirectoryExists(own) ||
           (platform::MakePrivateFolder(userConfigFolder) && platform::MakePrivateFolder(own));
}

std::string OpenDialogFolder(const std::string& configPath)
{
    return NearestExistingFolder(platform::ExtractFilePath(configPath));
}

std::string MakeSaveDialogFolder(const std::string& configPath)
{
    MakeUserConfigFolderFor(configPath);
    return OpenDialogFolder(configPath);
}
