/*
 * Decides where the programs, the shipped languages and the user's data live, then derives the
 * data subfolders, creates them and finds the remembered project. The calls go in order:
 * chooseFolders, setUpFolders, then resolveActiveProject, which needs the projects folder that
 * setUpFolders sets.
 */
#include "app/AppFolders.h"

#include "common/Paths.h"
#include "projects/ProjectStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace vaduvizu {

namespace {

// absolutePath() also turns "\" into "/" on Windows and drops a trailing separator.
QString cleanFolder(const QString& folder) {
    // An empty folder stays empty rather than becoming the current directory, which QDir gives for
    // an empty path.
    return folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath());
}

} // namespace

bool isWritableFolder(const QString& folder) {
    // access() answers for this process, root included, and fails on a read-only mount.
    return QFileInfo(folder).isDir() && ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
}

FolderLayout chooseFolders(const QString& programFolder, const QString& perUserFolder,
                           bool (*writable)(const QString&)) {
    FolderLayout folders;
    folders.programFolder = cleanFolder(programFolder);
    const QString besidePrograms = joinPath(folders.programFolder, QStringLiteral("LANGUAGE"));
    const QString inPackageData =
        QDir::cleanPath(folders.programFolder + u'/' + QLatin1String(PackageDataFromPrograms) +
                        QStringLiteral("/LANGUAGE"));
    const bool packaged = !QFileInfo(besidePrograms).isDir() && QFileInfo(inPackageData).isDir();
    folders.shippedLanguageFolder = packaged ? inPackageData : besidePrograms;
    // Because of the short-circuit, writable is never asked about a packaged program folder.
    folders.dataFolder = !packaged && writable(folders.programFolder) ? folders.programFolder
                                                                      : cleanFolder(perUserFolder);
    return folders;
}

void setUpFolders(AppState& state, const FolderLayout& folders) {
    // Cleaned again, so a layout from the one-argument constructor with a trailing or backslash
    // separator is normalised too.
    state.applicationFolder = cleanFolder(folders.dataFolder);
    state.programFolder = cleanFolder(folders.programFolder);
    state.masterFolder = joinPath(state.applicationFolder, QStringLiteral("MASTER"));
    state.projectsFolder = joinPath(state.applicationFolder, QStringLiteral("PROJECTS"));
    state.languageFolder = joinPath(state.applicationFolder, QStringLiteral("LANGUAGE"));
    state.shippedLanguageFolder = cleanFolder(folders.shippedLanguageFolder);

    // Failures are left to the operations that need the folder later. A per-user data folder
    // may not exist yet at all.
    if (!QFileInfo(state.applicationFolder).isDir())
        QDir().mkpath(state.applicationFolder);
    for (const QString* folder :
         {&state.masterFolder, &state.projectsFolder, &state.languageFolder})
        if (!QFileInfo(*folder).isDir())
            QDir().mkdir(*folder);
}

void resolveActiveProject(AppState& state) {
    // Cleared first, so that a folder from an earlier call does not survive a name that is now
    // refused or missing.
    state.activeProjectFolder.clear();
    if (state.activeProjectName.isEmpty() || !isSafeProjectName(state.activeProjectName))
        return;
    const QString folder = joinPath(state.projectsFolder, state.activeProjectName);
    if (QFileInfo(folder).isDir())
        state.activeProjectFolder = folder;
}

} // namespace vaduvizu
