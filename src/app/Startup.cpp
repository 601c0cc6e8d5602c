/*
 * Assembles the run: a context over this object's state, texts and row buffer plus the given
 * services, whose language callback reaches the main window, then that window and all other
 * windows.
 */
#include "app/Startup.h"

#include "app/TFVaduvizuFirmWare.h"

namespace vaduvizu {

Startup::Startup(const QString& applicationFolder, MessageBoxes& boxes, HttpClient& http,
                 UrlOpener& urls, const UpdateSeams& updateSeams)
    : context{state,
              texts,
              boxes,
              http,
              urls,
              Grid_Row_Buffer,
              [this] { m_mainWindow->Change_Language(); }},
      m_mainWindow(std::make_unique<TFVaduvizuFirmWare>(context, updateSeams, applicationFolder)) {
    m_mainWindow->Create_Windows();
}

Startup::~Startup() = default;

} // namespace vaduvizu
