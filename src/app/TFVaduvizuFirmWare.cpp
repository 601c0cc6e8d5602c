/*
 * Builds and runs the main window: fixed controls, the settings read at start-up and written on
 * close, a version-check timer, and the step buttons that open the dialogs. Construction runs
 * FormCreate, which places the controls, reads folders and settings and shows the active project;
 * Create_Windows must follow before any button, shortcut or timer tick needs a dialog. Clicks and
 * timer work run inside guarded, so a thrown failure is reported through the message boxes instead
 * of ending the run. The active project lives in the shared state, which Show_Active_Project and
 * Set_Files read back after every change.
 */
#include "app/TFVaduvizuFirmWare.h"

#include "about/TFAbout.h"
#include "about/VersionCheck.h"
#include "app/AppFolders.h"
#include "app/SettingsFile.h"
#include "common/AppState.h"
#include "common/ProductIdentity.h"
#include "fleet/TFFleet.h"
#include "image/ImageCompiler.h"
#include "image/TFRegistration.h"
#include "options/TFSoftOptions.h"
#include "parameters/TFParGen.h"
#include "platform/MessageBoxes.h"
#include "platform/UrlOpener.h"
#include "projects/TFNew_Project.h"
#include "projects/TFOpenConf.h"
#include "rules/TFLoRa_Set_Access.h"
#include "texts/LanguageFile.h"
#include "texts/TextTable.h"
#include "update/TFBoot.h"
#include "update/UpdateCommand.h"
#include "widgets/AppContext.h"
#include "widgets/ClickableLabel.h"
#include "widgets/GeneralErrorHandler.h"
#include "widgets/NamedChild.h"
#include "widgets/PictureIcons.h"
#include "widgets/UserInputBlocker.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTextStream>
#include <QTimer>
#include <initializer_list>

namespace vaduvizu {

namespace {

// Layout of the step rows: labels 44 pixels apart, each button row 16 pixels above its label.
constexpr int FirstStepTop = 128;
// Step labels sit one below the other from FirstStepTop on; stepTop turns a step number into its
// label's top.
constexpr int StepDistance = 44;
constexpr int ButtonAboveLabel = 16;
constexpr int StepButtonLeft = 80;
constexpr QSize StepButtonSize(170, 36);
constexpr QSize PictureButtonSize(50, 50);

// The network server registration: an entry of Step 2's context menu and a shortcut of the
// window, so the specified buttons and their keyboard order stay as they are.
constexpr int TextRegisterDevice = 2908;
constexpr int TextRegisterDeviceHint = 2909;
// The plant window the same way, from Step 4's context menu.
constexpr int TextCommissionPlant = 1106;
constexpr int TextCommissionPlantHint = 1107;

// Step 1 gives 128, step 4 gives 128 + 3 * 44 = 260; its button row then starts at 260 - 16 = 244.
int stepTop(int step) {
    return FirstStepTop + (step - 1) * StepDistance;
}

// Bold grey text at a place: the look of the product line, the step labels and the maker link.
template <class Label> Label* greyHeading(Label* label, QPoint at, int pointSize = 0) {
    // A pointSize of 0 or less keeps the label's own font size; only the weight and the WindowText
    // colour change.
    label->move(at);
    QFont font = label->font();
    if (pointSize > 0)
        font.setPointSize(pointSize);
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::gray);
    label->setPalette(palette);
    return label;
}

QLabel* placed(QLabel* label, QPoint at) {
    label->move(at);
    return label;
}

// Labels are placed with move only, so adjustSize is what lets a longer translated text show in
// full.
void setLabelText(QLabel* label, const QString& text) {
    label->setText(text);
    label->adjustSize();
}

QPushButton* placed(QPushButton* button, QPoint at, QSize size) {
    button->setGeometry(QRect(at, size));
    // With autoDefault off, no step button takes on the default-button role when it gets focus.
    button->setAutoDefault(false);
    return button;
}

QPushButton* pictureButton(QPushButton* button, int left, const QIcon& icon) {
    // Picture buttons share the top row at y 8; their left edges 516, 574 and 632 leave 8 pixels
    // between the 50-pixel buttons.
    placed(button, QPoint(left, 8), PictureButtonSize);
    button->setIcon(icon);
    button->setIconSize(QSize(32, 32));
    return button;
}

QFrame* greyLine(QFrame* frame, QRect geometry, QFrame::Shape shape) {
    frame->setGeometry(geometry);
    frame->setFrameShape(shape);
    frame->setFrameShadow(QFrame::Plain);
    QPalette palette = frame->palette(); // a plain frame is drawn in the text colour
    palette.setColor(QPalette::WindowText, QColor(0xc0, 0xc0, 0xc0));
    frame->setPalette(palette);
    return frame;
}

} // namespace

TFVaduvizuFirmWare::TFVaduvizuFirmWare(AppContext& context, const UpdateSeams& seams,
                                       const FolderLayout& folders, QWidget* parent)
    : QWidget(parent), m_context(context), m_seams(seams) {
    setObjectName(QStringLiteral("TFVaduvizuFirmWare"));
    FormCreate(folders);
}

TFVaduvizuFirmWare::~TFVaduvizuFirmWare() = default;

void TFVaduvizuFirmWare::FormCreate(const FolderLayout& folders) {
    AppState& state = m_context.state;
    createControls();

    // The folders must be known before the settings path below, which is built from
    // state.applicationFolder.
    setUpFolders(state, folders);
    // The project and the two options are reset before the settings file is read, so no value from
    // an earlier state survives a file that lacks them.
    state.activeProjectName.clear();
    state.activeProjectFolder.clear();
    state.readBack = true;
    state.updateOption = 0;
    readSettings(state, state.applicationFolder + QLatin1Char('/') + SettingsFileName);

    // The timer is made after the settings, so Update_Timer sees the internet and update flags the
    // file gave.
    Timer_Update = new QTimer(this);
    Timer_Update->setObjectName(QStringLiteral("Timer_Update"));
    Timer_Update->setInterval(FirstTimerInterval);
    connect(Timer_Update, &QTimer::timeout, this, &TFVaduvizuFirmWare::Timer_UpdateTimer);
    Update_Timer();

    setWindowTitle(QString::fromUtf8(product::MainWindowCaption));
    setLabelText(L_SW_Code, QString::fromUtf8(product::SoftwareCode));
    setLabelText(L_SW_Desc, QString::fromUtf8(product::Description));

    // Texts come first because Set_Lang reads them; the active project is resolved before Set_Lang
    // shows it and before Set_Files derives its paths.
    Load_Texts(m_context.texts, state);
    resolveActiveProject(state);
    Set_Lang(); // also shows the active project by the labels' rule
    Set_Files();
}

void TFVaduvizuFirmWare::createControls() {
    // Only a title and a close box: together with setFixedSize the window cannot be resized,
    // minimised or maximised.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(ClientWidth, ClientHeight);

    L_SW_Code = greyHeading(namedChild<QLabel>(this, "L_SW_Code"), {16, 8}, 20);
    L_SW_Desc = greyHeading(namedChild<QLabel>(this, "L_SW_Desc"), {16, 42});

    LL_Update = placed(namedChild<QLabel>(this, "LL_Update"), {208, 19});
    LL_Update->setTextFormat(Qt::RichText);
    // Links are not opened by Qt itself: linkActivated goes to LL_UpdateLinkClick, which opens
    // them through the context's UrlOpener.
    LL_Update->setOpenExternalLinks(false);
    LL_Update->hide();
    connect(LL_Update, &QLabel::linkActivated, this, &TFVaduvizuFirmWare::LL_UpdateLinkClick);

    Btn_Info = pictureButton(namedChild<QPushButton>(this, "Btn_Info"), 516, informationIcon());
    Btn_Opz = pictureButton(namedChild<QPushButton>(this, "Btn_Opz"), 574, optionsIcon());
    Btn_Close = pictureButton(namedChild<QPushButton>(this, "Btn_Close"), 632, closeIcon());

    L_Begin = greyHeading(namedChild<QLabel>(this, "L_Begin"), {16, 84});
    Shape2 = greyLine(namedChild<QFrame>(this, "Shape2"), QRect(80, 70, 348, 36), QFrame::Box);
    L_Name_Conf = placed(namedChild<QLabel>(this, "L_Name_Conf"), {87, 75});
    L_Name_Conf_L2 = placed(namedChild<QLabel>(this, "L_Name_Conf_L2"), {87, 88});

    // L_Step holds steps 1 to 8 at indices 0 to 7; hidden labels still get their texts in
    // Set_Lang.
    for (int step = 1; step <= 8; ++step) {
        const QString name = QStringLiteral("L_Step_%1").arg(step);
        L_Step[step - 1] = greyHeading(namedChild<QLabel>(this, name), {16, stepTop(step)});
        // Steps 5 to 8 belong to the further protocol editors, not offered in this product.
        L_Step[step - 1]->setVisible(step <= 4);
    }

    // A button's top is its step label's top less 16: step 2 gives 172 - 16 = 156.
    auto stepButton = [this](const char* name, int step, int left) {
        return placed(namedChild<QPushButton>(this, name), {left, stepTop(step) - ButtonAboveLabel},
                      StepButtonSize);
    };
    Btn_New = stepButton("Btn_New", 1, StepButtonLeft);
    // Btn_New ends at 80 + 170 = 250, so Btn_Open at 258 leaves an 8-pixel gap on the same row.
    Btn_Open = stepButton("Btn_Open", 1, 258);
    Btn_Prm_Gen = stepButton("Btn_Prm_Gen", 2, StepButtonLeft);
    Btn_LoRaWAN_Access = stepButton("Btn_LoRaWAN_Access", 3, StepButtonLeft);
    Btn_CreateBin = stepButton("Btn_CreateBin", 4, StepButtonLeft);

    L_Maker_Link = greyHeading(namedChild<ClickableLabel>(this, "L_Maker_Link"), {565, stepTop(4)});
    setLabelText(L_Maker_Link, makerHost());
    connect(L_Maker_Link, &ClickableLabel::clicked, this, &TFVaduvizuFirmWare::Maker_LinkClick);

    // The line lies 51 pixels below the last button row, at 244 + 51 = 295, 15 pixels under the
    // button's bottom at 280.
    const int lastButtonTop = stepTop(4) - ButtonAboveLabel;
    Shape1 = greyLine(namedChild<QFrame>(this, "Shape1"), QRect(10, lastButtonTop + 51, 674, 1),
                      QFrame::HLine);

    // One slot serves all eight buttons; Btn_Click tells them apart by sender().
    for (QPushButton* button : {Btn_New, Btn_Open, Btn_Close, Btn_Info, Btn_Opz, Btn_Prm_Gen,
                                Btn_LoRaWAN_Access, Btn_CreateBin})
        connect(button, &QPushButton::clicked, this, &TFVaduvizuFirmWare::Btn_Click);

    // Added to the window with a window-wide shortcut, Ctrl+R works wherever the focus is, and the
    // same action in the menu shows its text and shortcut.
    A_Register = new QAction(this);
    A_Register->setObjectName(QStringLiteral("A_Register"));
    A_Register->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    A_Register->setShortcutContext(Qt::WindowShortcut);
    addAction(A_Register);
    connect(A_Register, &QAction::triggered, this, &TFVaduvizuFirmWare::Register_Device);
    Btn_Prm_Gen->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Btn_Prm_Gen, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A new menu is made for each request and deletes itself when closed; its first entry
        // repeats the button's own click, and it opens at the clicked point in screen coordinates.
        QMenu* const menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("M_Step_2"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(Btn_Prm_Gen->text(), Btn_Prm_Gen, &QPushButton::click);
        menu->addAction(A_Register);
        menu->popup(Btn_Prm_Gen->mapToGlobal(at));
    });
    A_Fleet = new QAction(this);
    A_Fleet->setObjectName(QStringLiteral("A_Fleet"));
    A_Fleet->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U));
    A_Fleet->setShortcutContext(Qt::WindowShortcut);
    addAction(A_Fleet);
    connect(A_Fleet, &QAction::triggered, this, &TFVaduvizuFirmWare::Commission_Plant);
    Btn_CreateBin->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Btn_CreateBin, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu* const menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("M_Step_4"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(Btn_CreateBin->text(), Btn_CreateBin, &QPushButton::click);
        menu->addAction(A_Fleet);
        menu->popup(Btn_CreateBin->mapToGlobal(at));
    });

    // Centred on the screen's available area; without a screen the window keeps its place.
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFVaduvizuFirmWare::Create_Windows() {
    // Every dialog is parented to this window, so Qt deletes them with it; they are only made
    // here, once.
    m_newProject = new TFNew_Project(m_context, this);
    m_openConf = new TFOpenConf(m_context, this);
    // The two small dialogs of step 1 are built at once; the others build their controls when
    // first shown (or translated): most of the start-up would otherwise go into dialogs that
    // many runs never open.
    m_about = new TFAbout(m_context, this, Creation::WhenNeeded);
    m_options = new TFSoftOptions(m_context, this, Creation::WhenNeeded);
    m_parGen = new TFParGen(m_context, this, Creation::WhenNeeded);
    m_registration = new TFRegistration(m_context, this, Creation::WhenNeeded);
    // The update dialog starts external programs through Start_Program, so it shares its input
    // blocking and error box.
    m_boot = new TFBoot(
        m_context, m_seams,
        [this](const QString& program, const QString& parameter) {
            Start_Program(program, parameter);
        },
        this, Creation::WhenNeeded);
    m_loraAccess = new TFLoRa_Set_Access(m_context, this, Creation::WhenNeeded);
    m_fleet = new TFFleet(m_context, this, Creation::WhenNeeded);
}

// Texts are taken by index from the table; the active-project labels follow through
// Show_Active_Project, and the update link is rebuilt only while one is announced.
void TFVaduvizuFirmWare::Set_Lang() {
    const TextTable& texts = m_context.texts;
    setLabelText(L_Begin, texts[0]);
    for (int step = 1; step <= 8; ++step)
        setLabelText(L_Step[step - 1], texts[step]);
    Btn_Info->setToolTip(texts[12]);
    Btn_Opz->setToolTip(texts[13]);
    Btn_Close->setToolTip(texts[14]);
    Btn_New->setText(texts[15]);
    Btn_Open->setText(texts[16]);
    Btn_CreateBin->setText(texts[17]);
    Btn_Prm_Gen->setText(texts[20]);
    A_Register->setText(texts[TextRegisterDevice]);
    A_Register->setToolTip(texts[TextRegisterDeviceHint]);
    A_Fleet->setText(texts[TextCommissionPlant]);
    A_Fleet->setToolTip(texts[TextCommissionPlantHint]);
    Btn_LoRaWAN_Access->setText(texts[21]);
    Show_Active_Project();
    Btn_New->setToolTip(texts[22]);
    Btn_Open->setToolTip(texts[23]);
    Btn_Prm_Gen->setToolTip(texts[24]);
    Btn_LoRaWAN_Access->setToolTip(texts[25]);
    Btn_CreateBin->setToolTip(texts[26]);
    // A link already announced follows the language too.
    if (!m_updateLink.isEmpty())
        setLabelText(LL_Update, QStringLiteral("<a href=\"%1\">%2</a>")
                                    .arg(m_updateLink.toHtmlEscaped(), texts[19].toHtmlEscaped()));
}

// With a project, text 11 heads the box and the project name fills the second line; without one,
// texts 9 and 10 fill both lines.
void TFVaduvizuFirmWare::Show_Active_Project() {
    const AppState& state = m_context.state;
    const TextTable& texts = m_context.texts;
    if (state.hasActiveProject()) {
        setLabelText(L_Name_Conf, texts[11]);
        setLabelText(L_Name_Conf_L2, state.activeProjectName);
    } else {
        setLabelText(L_Name_Conf, texts[9]);
        setLabelText(L_Name_Conf_L2, texts[10]);
    }
}

void TFVaduvizuFirmWare::Change_Language() {
    Set_Lang();
    for (DialogBase* window :
         std::initializer_list<DialogBase*>{m_newProject, m_openConf, m_options, m_boot, m_parGen,
                                            m_registration, m_loraAccess, m_fleet}) {
        // A pointer is still null before Create_Windows has run, and that window is skipped.
        if (!window)
            continue;
        // A window still to be built is built now, so every window holds the new texts.
        window->ensureCreated();
        window->Set_Lang();
    }
}

void TFVaduvizuFirmWare::Save_Setting() {
    // Failures are not caught here; each caller wraps this call in guarded or its own try.
    writeSettings(m_context.state,
                  m_context.state.applicationFolder + QLatin1Char('/') + SettingsFileName);
}

void TFVaduvizuFirmWare::Set_Files() {
    // Paths derive from the active project, so this must run again after every project change, as
    // the two project commands do.
    m_files = projectFilePaths(m_context.state);
}

void TFVaduvizuFirmWare::Update_Timer() {
    // Both flags must be on; leaving a running timer alone keeps an options change from restarting
    // the countdown.
    if (!(m_context.state.enableInternet && m_context.state.enableUpdate))
        Timer_Update->stop();
    else if (!Timer_Update->isActive()) // a running timer keeps its interval going
        Timer_Update->start();
}

void TFVaduvizuFirmWare::Timer_UpdateTimer() {
    // Stopped first so no second timeout comes while the check runs; after it the interval grows
    // from one minute to two hours.
    Timer_Update->stop();
    guarded(this, m_context.boxes, [this] {
        // m_options is null until Create_Windows runs; a failed or negative check removes any link
        // shown earlier.
        if (m_options && m_options->Check_Version()) {
            m_updateLink = downloadPageUrl();
            // Set_Lang writes the new link into LL_Update in the current language before it is
            // shown.
            Set_Lang();
            LL_Update->show();
        } else {
            m_updateLink.clear();
            LL_Update->hide();
        }
    });
    Timer_Update->setInterval(RepeatTimerInterval);
    Update_Timer();
}

void TFVaduvizuFirmWare::Btn_Click() {
    const QObject* button = sender();
    guarded(this, m_context.boxes, [this, button] {
        // The first five buttons work without a project; every later branch is reached only when a
        // project is active, otherwise text 18 is shown.
        if (button == Btn_New) {
            Create_New_Project();
        } else if (button == Btn_Open) {
            Open_Project();
        } else if (button == Btn_Close) {
            close();
        } else if (button == Btn_Info) {
            m_about->exec();
        } else if (button == Btn_Opz) {
            if (m_options->exec() == QDialog::Accepted) {
                // The options hold in memory even when the file cannot be written.
                guarded(this, m_context.boxes, [this] { Save_Setting(); });
                Update_Timer();
            }
        } else if (!m_context.state.hasActiveProject()) {
            m_context.boxes.error(this, m_context.texts[18]);
        } else if (button == Btn_Prm_Gen) {
            m_parGen->exec();
        } else if (button == Btn_LoRaWAN_Access) {
            m_loraAccess->exec();
        } else if (button == Btn_CreateBin) {
            Update_Device();
        }
    });
}

void TFVaduvizuFirmWare::Register_Device() {
    guarded(this, m_context.boxes, [this] {
        // The shortcut bypasses Btn_Click, so the active-project check is repeated here.
        if (!m_context.state.hasActiveProject())
            m_context.boxes.error(this, m_context.texts[18]);
        else
            m_registration->exec();
    });
}

void TFVaduvizuFirmWare::Commission_Plant() {
    // The active project is the template it suggests; another can be chosen there.
    guarded(this, m_context.boxes, [this] { m_fleet->exec(); });
}

void TFVaduvizuFirmWare::Create_New_Project() {
    // Only an accepted dialog refreshes the labels and paths; no setActiveProject call is made
    // here, so these read the state as the dialog leaves it.
    if (m_newProject->exec() != QDialog::Accepted)
        return;
    Show_Active_Project();
    Set_Files();
}

void TFVaduvizuFirmWare::Open_Project() {
    if (m_openConf->exec() != QDialog::Accepted)
        return;
    // The chosen name becomes the active project before the labels and paths are read from the
    // state.
    setActiveProject(m_context.state, m_openConf->Name_Conf());
    Show_Active_Project();
    Set_Files();
}

void TFVaduvizuFirmWare::Update_Device() {
    // Made at the first build, not at start-up: its output buffers are large, and every
    // build starts from the defaults anyway.
    if (!m_compiler)
        m_compiler = std::make_unique<image::ImageCompiler>();
    const QString& folder = m_context.state.activeProjectFolder;
    // The first pass asks; ParametersNeverSet means nothing was built, and only the user's yes
    // starts the second pass from the defaults.
    UpdateDeviceResult result = runUpdateCommand(*m_compiler, folder, WithoutParameterFile::Ask);
    // Images of the defaults carry no keys: written into a device only when the user says so.
    if (result.outcome == UpdateDeviceResult::Outcome::ParametersNeverSet) {
        if (!m_context.boxes.confirm(this, m_context.texts[TextParametersNeverSet]))
            return;
        result = runUpdateCommand(*m_compiler, folder, WithoutParameterFile::BuildFromDefaults);
    }
    switch (result.outcome) {
    case UpdateDeviceResult::Outcome::PayloadCheckFailed:
        m_context.boxes.error(this, m_context.texts[TextPayloadCheckFailed]);
        return;
    case UpdateDeviceResult::Outcome::ParametersNeverSet: // answered above
        return;
    case UpdateDeviceResult::Outcome::Failed:
        // No stale image may reach the device: the update dialog stays closed.
        m_context.boxes.error(this, result.message);
        return;
    case UpdateDeviceResult::Outcome::ImagesWritten:
        // The update dialog opens only after both images are written.
        m_boot->exec();
        return;
    }
}

LaunchOutcome TFVaduvizuFirmWare::Start_Program(const QString& NomeSW, const QString& Parameter) {
    LaunchOutcome outcome;
    {
        // A window that does not repaint for minutes is offered for killing by the desktop;
        // so the wait goes on repainting, while input stays blocked as the update requires.
        const UserInputBlocker blocker;
        // The blocker is scoped, so user input is back before any error box appears; splitCommand
        // turns Parameter into arguments as a shell would, and the callback keeps repainting
        // during the wait.
        outcome = m_seams.programs.run(NomeSW, QProcess::splitCommand(Parameter),
                                       m_context.state.applicationFolder, m_programWaitLimit,
                                       [] { QCoreApplication::processEvents(); });
    }
    // Without this box a program that never ran would look like an update that happened.
    if (!outcome.started) {
        // The box goes over an open modal dialog such as the update dialog, so it is not hidden
        // behind it.
        QWidget* over = QApplication::activeModalWidget();
        m_context.boxes.error(over ? over : this, outcome.error);
    }
    return outcome;
}

void TFVaduvizuFirmWare::closeEvent(QCloseEvent* event) {
    // closeEvent is the single path for the close box, Btn_Close and closeForTermination, so each
    // writes the settings.
    FormClose();
    event->accept(); // the application ends even when the settings could not be written
}

void TFVaduvizuFirmWare::FormClose() {
    // A close by the user reports a failure in a box; a close for termination reports it on
    // standard error and records it in m_settingsUnsaved.
    if (!m_terminating) {
        guarded(this, m_context.boxes, [this] { Save_Setting(); });
        return;
    }
    try {
        Save_Setting();
    } catch (...) {
        QTextStream(stderr) << "vaduvizu: " << failureText(std::current_exception()) << "\n";
        m_settingsUnsaved = true;
    }
}

bool TFVaduvizuFirmWare::closeForTermination() {
    // close() calls closeEvent synchronously, so FormClose sees m_terminating set; resetting it
    // afterwards makes a later close by the user show boxes again.
    m_terminating = true;
    m_settingsUnsaved = false;
    close();
    m_terminating = false;
    return !m_settingsUnsaved;
}

void TFVaduvizuFirmWare::LL_UpdateLinkClick(const QString& link) {
    // The update link goes through the UrlOpener, as the maker link below does.
    m_context.urls.open(link);
}

void TFVaduvizuFirmWare::Maker_LinkClick() {
    m_context.urls.open(homePageUrl());
}

} // namespace vaduvizu
