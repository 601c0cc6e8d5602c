#pragma once

#include "app/AppFolders.h"
#include "platform/ProgramLauncher.h"
#include "projects/ProjectStore.h"
#include "update/UpdateSeams.h"
#include "update/UpdaterProgram.h"

#include <QWidget>
#include <memory>

class QAction;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;

namespace vaduvizu {

struct AppContext;
class ClickableLabel;
class TFNew_Project;
class TFOpenConf;
class TFAbout;
class TFSoftOptions;
class TFParGen;
class TFRegistration;
class TFBoot;
class TFLoRa_Set_Access;
class TFFleet;
namespace image {
class ImageCompiler;
}

// The main window: the product, the active configuration and the four steps from a project
// to an updated device. Closing it writes the settings file and ends the application.
class TFVaduvizuFirmWare : public QWidget {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 694;
    static constexpr int ClientHeight = 396;
    static constexpr int FirstTimerInterval = 60000;    // ms until the first version check
    static constexpr int RepeatTimerInterval = 7200000; // ms between later checks

    // Runs FormCreate: the folders of the run, settings, timer, texts, active project.
    // The device update reaches the system through seams.
    TFVaduvizuFirmWare(AppContext& context, const UpdateSeams& seams, const FolderLayout& folders,
                       QWidget* parent = nullptr);
    ~TFVaduvizuFirmWare() override;

    // Creates every other window once, in the start-up order; they live as long as this one.
    // The dialogs that are opened later build their controls when first shown or translated.
    void Create_Windows();

    void Set_Lang();
    // Every window takes its texts from the (already reloaded) text table again.
    void Change_Language();
    // Writes the settings file from the application state; throws FileError on failure.
    void Save_Setting();
    // Closes the window for a termination signal (a logout, Ctrl+C): the settings are written
    // as on a close by the user, but a failure goes to standard error instead of a message
    // box, which nobody may be there to answer. Returns false when they could not be written.
    bool closeForTermination();
    void Set_Files();
    const ProjectFiles& projectFiles() const { return m_files; }

    // Starts the program NomeSW with the command line Parameter in the application folder (the
    // user's data folder) and waits for its end, for at most the wait limit; a program still
    // running then is left running. Meanwhile the application takes no user input but keeps
    // repainting. A program that cannot be started is reported in an error box naming it.
    LaunchOutcome Start_Program(const QString& NomeSW, const QString& Parameter);
    // The wait limit of Start_Program; tests shorten it.
    void setProgramWaitLimit(int milliseconds) { m_programWaitLimit = milliseconds; }

    // Enables Timer_Update when internet access and the update check are both allowed.
    void Update_Timer();
    void Timer_UpdateTimer();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate(const FolderLayout& folders);
    void createControls();
    void Btn_Click();
    // Opens the network server registration of the active project (Step 2's context menu, Ctrl+R).
    void Register_Device();
    // Opens the plant window: many converters prepared and updated from one template (Step 4's
    // context menu, Ctrl+Shift+U).
    void Commission_Plant();
    void Create_New_Project();
    void Open_Project();
    // Step 4: payload check, images compiled into the project's bin folder, update dialog.
    void Update_Device();
    void Show_Active_Project();
    void FormClose();
    void LL_UpdateLinkClick(const QString& link);
    void Maker_LinkClick();

    AppContext& m_context;
    UpdateSeams m_seams;
    int m_programWaitLimit = UpdaterWaitLimit;
    ProjectFiles m_files;
    bool m_terminating = false;     // closing for a termination signal
    bool m_settingsUnsaved = false; // the last close could not write the settings
    QString m_updateLink;           // download page while LL_Update announces a newer version
    // Owns the image records from the first build to the end of the run; every build starts
    // from their defaults.
    std::unique_ptr<image::ImageCompiler> m_compiler;

    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QLabel* LL_Update = nullptr;
    QPushButton* Btn_Info = nullptr;
    QPushButton* Btn_Opz = nullptr;
    QPushButton* Btn_Close = nullptr;
    QLabel* L_Begin = nullptr;
    QFrame* Shape2 = nullptr;
    QLabel* L_Name_Conf = nullptr;
    QLabel* L_Name_Conf_L2 = nullptr;
    QLabel* L_Step[8] = {};
    QPushButton* Btn_New = nullptr;
    QPushButton* Btn_Open = nullptr;
    QPushButton* Btn_Prm_Gen = nullptr;
    QPushButton* Btn_LoRaWAN_Access = nullptr;
    QPushButton* Btn_CreateBin = nullptr;
    QAction* A_Register = nullptr; // the device on a network server
    QAction* A_Fleet = nullptr;    // many devices from one template
    ClickableLabel* L_Maker_Link = nullptr;
    QFrame* Shape1 = nullptr;
    QTimer* Timer_Update = nullptr;

    TFNew_Project* m_newProject = nullptr;
    TFOpenConf* m_openConf = nullptr;
    TFAbout* m_about = nullptr;
    TFSoftOptions* m_options = nullptr;
    TFParGen* m_parGen = nullptr;
    TFRegistration* m_registration = nullptr;
    TFBoot* m_boot = nullptr;
    TFLoRa_Set_Access* m_loraAccess = nullptr;
    TFFleet* m_fleet = nullptr;
};

} // namespace vaduvizu
