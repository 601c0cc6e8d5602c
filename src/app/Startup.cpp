#include "app/Startup.h"

#include "app/TFVaduvizuFirmWare.h"

namespace vaduvizu {

Startup::Startup(const FolderLayout& folders, MessageBoxes& boxes, HttpClient& http,
                 UrlOpener& urls, const UpdateSeams& updateSeams)
    : context{state,
              texts,
              boxes,
              http,
              urls,
              Grid_Row_Buffer,
              [this] { m_mainWindow->Change_Language(); }},
      m_mainWindow(std::make_unique<TFVaduvizuFirmWare>(context, updateSeams, folders)) {
    m_mainWindow->Create_Windows();
}

Startup::~Startup() = default;

} // namespace vaduvizu
