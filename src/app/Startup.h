#pragma once

#include "app/AppFolders.h"
#include "common/AppState.h"
#include "grid/GridRowCommands.h"
#include "texts/TextTable.h"
#include "update/UpdateSeams.h"
#include "widgets/AppContext.h"

#include <QString>
#include <memory>

namespace vaduvizu {

class TFVaduvizuFirmWare;

// The application as it stands after start-up: the state and text table of the run, the main
// window (created first, its FormCreate setting up the folders of the run, a portable folder
// when given a single folder) and every other window, created once in the fixed order.
// Nothing is shown yet.
class Startup {
public:
    Startup(const FolderLayout& folders, MessageBoxes& boxes, HttpClient& http, UrlOpener& urls,
            const UpdateSeams& updateSeams);
    ~Startup();
    Startup(const Startup&) = delete;
    Startup& operator=(const Startup&) = delete;

    AppState state;
    TextTable texts;
    GridRowBuffer Grid_Row_Buffer;
    AppContext context;

    TFVaduvizuFirmWare& mainWindow() { return *m_mainWindow; }

private:
    std::unique_ptr<TFVaduvizuFirmWare> m_mainWindow;
};

} // namespace vaduvizu
