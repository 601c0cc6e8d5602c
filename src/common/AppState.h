#pragma once

#include <QString>

namespace vaduvizu {

// The state that lives for the whole run; one instance per process, read and written in
// place. Paths are absolute, with "/" separators and no trailing separator.
struct AppState {
    // The folder of the user's data: the settings file, the update job file, MASTER,
    // PROJECTS and LANGUAGE. In a portable folder the programs' own folder, else a per-user
    // folder.
    QString applicationFolder;
    QString masterFolder;
    QString projectsFolder;
    QString languageFolder;
    // Where the configurator and the updater lie, and the language files and flags shipped
    // with them; a language file in languageFolder wins over a shipped one of the same name.
    // Both may be the folders above.
    QString programFolder;
    QString shippedLanguageFolder;

    // No project is active while activeProjectFolder is empty. Set both together.
    QString activeProjectName;
    QString activeProjectFolder;

    QString deviceIpAddress;
    QString currentLanguage;

    bool enableInternet = false;
    bool enableUpdate = false;
    bool enableJumpFieldTables = false;
    bool doubleClickAutoSize = false;

    // Remembered choices of the update dialog; not stored in the settings file.
    bool readBack = true;
    int updateOption = 0;

    bool hasActiveProject() const { return !activeProjectFolder.isEmpty(); }
};

} // namespace vaduvizu
