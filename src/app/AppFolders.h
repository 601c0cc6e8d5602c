#pragma once

#include "common/AppState.h"

#include <QString>

namespace vaduvizu {

// The folders of one run. A portable folder holds everything: the programs, the shipped
// language files and the user's data. An installation into a folder the user cannot write
// (or a system-wide package) keeps the user's data in a per-user folder instead, while the
// programs and the shipped language files stay where they were installed.
struct FolderLayout {
    FolderLayout() = default;
    // A portable folder: programs, shipped languages and data all in applicationFolder.
    FolderLayout(const QString& applicationFolder) // NOLINT: a folder is a layout
        : programFolder(applicationFolder), dataFolder(applicationFolder),
          shippedLanguageFolder(applicationFolder + QStringLiteral("/LANGUAGE")) {}

    QString programFolder;         // the configurator and the updater Ethernet_Update
    QString dataFolder;            // settings file, job file, MASTER, PROJECTS, LANGUAGE
    QString shippedLanguageFolder; // the language files and flags that came with the programs
};

// The data folder of a package, relative to its program folder (/usr/lib/vaduvizu).
inline constexpr char PackageDataFromPrograms[] = "../../share/vaduvizu";

// Whether this process may create files in folder. Unlike a look at the permission bits, this
// also says no to root on a read-only file system.
bool isWritableFolder(const QString& folder);

// The folders of a run of the program in programFolder:
// - beside it a LANGUAGE folder (a build or a portable folder): the data stay there when
//   writable(programFolder), else go to perUserFolder; the shipped languages are beside it;
// - no LANGUAGE beside it but the package's data folder PackageDataFromPrograms holds one
//   (an installed package): the data always go to perUserFolder, so that not even root
//   writes into the system's program folders;
// - neither (a first start in an empty folder): the data stay in programFolder when writable,
//   else go to perUserFolder; the shipped language folder is programFolder/LANGUAGE.
FolderLayout chooseFolders(const QString& programFolder, const QString& perUserFolder,
                           bool (*writable)(const QString&) = isWritableFolder);

// Sets the application folder (the data folder) and the master, projects and language folders
// below it, and creates MASTER, PROJECTS and LANGUAGE, in that order, when missing (the data
// folder itself too). A folder that cannot be created is not reported here.
void setUpFolders(AppState& state, const FolderLayout& folders);

// The active project folder after start-up: projects folder + "/" + name when that folder
// exists, otherwise empty (the name is kept, so it is written back at close).
// A remembered name that would lead outside the projects folder (a path separator, "."
// or "..") leaves no project active as well.
void resolveActiveProject(AppState& state);

} // namespace vaduvizu
