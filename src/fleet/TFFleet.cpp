/*
 * Runs the plant-commissioning dialog. The user names a template project, an output folder and a
 * table of devices, which can be typed, pasted or loaded from a CSV list. Prepare checks the list
 * against the template, keeps the list as devices.csv in the output folder and writes one project
 * folder per device plus a plan. Update reads that plan back and runs runFleetUpdate on a worker
 * thread. The worker's observer calls are queued to the window's thread, which updates each
 * device's row and the overall bar, then shows the report once updateFinished has joined the
 * thread. The device table's row 0 holds the headers and its column 0 the row numbers.
 */
#include "fleet/TFFleet.h"

#include "common/AppState.h"
#include "common/FileError.h"
#include "common/Paths.h"
#include "common/SafeSave.h"
#include "fleet/DeviceList.h"
#include "fleet/FleetPlan.h"
#include "fleet/FleetPrepare.h"
#include "grid/GridTableModel.h"
#include "grid/GridView.h"
#include "platform/MessageBoxes.h"
#include "platform/UrlOpener.h"
#include "rules/Project.h"
#include "texts/TextTable.h"
#include "update/UpdateJobFile.h"
#include "widgets/Accessibility.h"
#include "widgets/AppContext.h"
#include "widgets/GeneralErrorHandler.h"
#include "widgets/NamedChild.h"
#include "widgets/UserInputBlocker.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionProgressBar>
#include <QStyledItemDelegate>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>
#include <stdexcept>

namespace vaduvizu {

namespace {

constexpr int TextCommissionPlant = 1106;
constexpr int TextTemplate = 1108;
constexpr int TextOutput = 1109;
constexpr int TextChooseTemplateHint = 1110;
constexpr int TextChooseOutputHint = 1111;
constexpr int TextDevices = 1112;
constexpr int TextAddRow = 1113;
constexpr int TextRemoveRow = 1114;
constexpr int TextPaste = 1115;
constexpr int TextLoadList = 1116;
constexpr int TextSaveList = 1117;
constexpr int TextPrepare = 1118;
constexpr int TextClose = 1121;
constexpr int TextPrepareHint = 1122;
constexpr int TextProgress = 1128;
constexpr int TextOutcome = 1129;
constexpr int TextListRefused = 1130;
constexpr int TextRow = 1131;
constexpr int TextNoDevice = 1132;
constexpr int TextNothingToPaste = 1133;
constexpr int TextCellsLeftOut = 1134;
constexpr int TextPrepared = 1135;
constexpr int TextPreparedOutcome = 1156;
constexpr int TextUpdate = 1119;
constexpr int TextStop = 1120;
constexpr int TextUpdateHint = 1123;
constexpr int TextStopHint = 1124;
constexpr int TextFirmware = 1125;
constexpr int TextParallel = 1126;
constexpr int TextForce = 1127;
constexpr int TextNoPlan = 1136;
constexpr int TextStopQuestion = 1137;
constexpr int TextAbortQuestion = 1138;
constexpr int TextCloseQuestion = 1139;
constexpr int TextOpenReport = 1140;
constexpr int TextReport = 1141;
constexpr int TextDone = 1142;
constexpr int TextFailed = 1143;
constexpr int TextChooseFirmwareHint = 1144;
constexpr int TextSkipped = 1155;
constexpr int TextOpenReportHint = 1157;
constexpr int TextOf = 1158;
constexpr int TextUpdating = 1159;
// The update dialog's own texts for the same choices.
constexpr int TextUpdateOptions = 1014;
constexpr int TextFirstUpdateOption = 1015; // 1015-1017 in the order of UpdateOption
constexpr int TextReadBack = 1018;

// The text of an outcome as the device's row shows it.
int outcomeText(fleet::DeviceOutcome outcome) {
    using fleet::DeviceOutcome;
    // Maps each outcome to the index of its row text; NotStarted, and any value outside the enum,
    // falls through to the final return.
    switch (outcome) {
    case DeviceOutcome::Verified:
        return 1145;
    case DeviceOutcome::Written:
        return 1146;
    case DeviceOutcome::NotAnswered:
        return 1147;
    case DeviceOutcome::Refused:
        return 1148;
    case DeviceOutcome::ReadBackDiffered:
        return 1149;
    case DeviceOutcome::BadJob:
        return 1150;
    case DeviceOutcome::KeyRefused:
        return 1151;
    case DeviceOutcome::Stopped:
        return 1152;
    case DeviceOutcome::Busy:
        return 1153;
    case DeviceOutcome::NotStarted:
        break;
    }
    return 1154;
}

// Steps of the overall bar per device, so that a device's own progress moves it.
constexpr int OverallStepsPerDevice = 1000;

// The file beside the device folders that keeps the list a fleet was prepared from.
constexpr const char* DeviceListFileName = "devices.csv";

// The three dots of the buttons that choose a path.
const QString ChooseCaption = QStringLiteral("…");

// The device table's model: the progress and the outcome are the window's to write.
class FleetTableModel : public GridTableModel {
public:
    using GridTableModel::GridTableModel;
    // Cells from the progress column on are never editable, so only the run writes them; the
    // row-number and device columns keep the base model's flags.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags flags = GridTableModel::flags(index);
        // Covers both ProgressColumn and OutcomeColumn, which are the last columns of the table.
        if (index.column() >= TFFleet::ProgressColumn)
            flags &= ~Qt::ItemIsEditable;
        return flags;
    }
};

// The progress column: a cell holding a percentage shows it as Qt's progress bar.
class ProgressDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        bool number = false;
        // Only a cell whose text parses as an integer becomes a bar. Empty cells, the header and
        // any other text fall back to ordinary painting, so clearing a cell removes its bar.
        const int percent = index.data(Qt::DisplayRole).toString().toInt(&number);
        if (!number) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionProgressBar bar;
        // The 2-pixel inset on each side keeps the bar off the grid lines.
        bar.rect = option.rect.adjusted(2, 2, -2, -2);
        bar.state = option.state | QStyle::State_Horizontal;
        bar.direction = option.direction;
        bar.fontMetrics = option.fontMetrics;
        bar.palette = option.palette;
        bar.minimum = 0;
        bar.maximum = 100;
        bar.progress = percent;
        bar.text = QStringLiteral("%1 %").arg(percent);
        bar.textVisible = true;
        // Uses the view's style when the option carries a widget, so the bar matches the table;
        // otherwise it uses the application style.
        QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ProgressBar, &bar, painter, option.widget);
    }
};

// Tells the window of the update from the worker threads: each call is queued to the window's
// thread, and dropped once the window is gone.
class WindowObserver : public fleet::FleetObserver {
public:
    // Keeps the window only as the receiver of the queued calls. The three callbacks hold the
    // QPointer checks, so a call that runs after the window is gone does nothing.
    WindowObserver(TFFleet* window, std::function<void(std::size_t)> started,
                   std::function<void(std::size_t, double)> progress,
                   std::function<void(std::size_t, fleet::DeviceRecord)> finished)
        : m_window(window), m_started(std::move(started)), m_progress(std::move(progress)),
          m_finished(std::move(finished)) {}
    void deviceStarted(std::size_t index) override {
        QMetaObject::invokeMethod(
            m_window, [started = m_started, index] { started(index); }, Qt::QueuedConnection);
    }
    void deviceProgress(std::size_t index, std::size_t done, std::size_t total) override {
        // Reduces the byte counts to a fraction on the worker thread. A total of zero gives 0, not
        // a division by zero.
        const double fraction = total > 0 ? static_cast<double>(done) / total : 0.0;
        QMetaObject::invokeMethod(
            m_window, [progress = m_progress, index, fraction] { progress(index, fraction); },
            Qt::QueuedConnection);
    }
    void deviceFinished(std::size_t index, const fleet::DeviceRecord& record) override {
        QMetaObject::invokeMethod(
            m_window, [finished = m_finished, index, record] { finished(index, record); },
            Qt::QueuedConnection);
    }

private:
    TFFleet* m_window;
    std::function<void(std::size_t)> m_started;
    std::function<void(std::size_t, double)> m_progress;
    std::function<void(std::size_t, fleet::DeviceRecord)> m_finished;
};

// A button that shows only the three dots of a chooser.
void narrowButton(QPushButton* button) {
    // The width of two ellipsis characters plus 16 pixels leaves room for the button's frame
    // around the one shown.
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("……")) + 16);
}

int tableColumn(fleet::DeviceColumn column) {
    // Device columns follow FirstDeviceColumn in DeviceColumn order. For example, the enum's third
    // value lands at FirstDeviceColumn + 2.
    return TFFleet::FirstDeviceColumn + static_cast<int>(column);
}

// The default path prompt. The constructor stores it in m_choosePath, and every chooser button
// goes through that member.
QString defaultChooser(QWidget* parent, TFFleet::PathKind kind, const QString& suggested) {
    using Kind = TFFleet::PathKind;
    const QString csv = QStringLiteral("CSV (*.csv);;* (*)");
    switch (kind) {
    case Kind::TemplateFolder:
    case Kind::OutputFolder:
        return QFileDialog::getExistingDirectory(parent, QString(), suggested);
    case Kind::FirmwareFile:
        return QFileDialog::getOpenFileName(parent, QString(), suggested);
    case Kind::OpenList:
        return QFileDialog::getOpenFileName(parent, QString(), suggested, csv);
    // SaveList, and any kind not listed, falls through to the save dialog with the CSV filter.
    case Kind::SaveList:
        break;
    }
    return QFileDialog::getSaveFileName(parent, QString(), suggested, csv);
}

} // namespace

// createControls is given FormCreate to run; every control is built there, not in this
// constructor.
TFFleet::TFFleet(AppContext& context, QWidget* parent, Creation creation)
    : DialogBase(QStringLiteral("TFFleet"), parent), m_context(context),
      m_choosePath(defaultChooser) {
    createControls(creation, [this] { FormCreate(); });
}

TFFleet::~TFFleet() {
    // Asks a running update to abort and waits for runFleetUpdate to return. The worker uses this
    // object's m_stop and posts calls to it, so it must not outlive the dialog.
    if (m_worker.joinable()) {
        m_stop = fleet::FleetStop::Abort;
        m_worker.join();
    }
    // The view and the model read the table, which goes before the dialog's children do.
    delete SG_Devices;
    delete m_model;
}

void TFFleet::FormCreate() {
    // Only the description label of the title panel is kept; Set_Lang writes its text.
    L_SW_Desc = addTitlePanel().description;

    auto* paths = new QGridLayout;
    bodyLayout()->addLayout(paths);
    // Builds one row of the path grid: label, edit and chooser button. The label becomes the
    // edit's buddy, so its mnemonic focuses the edit.
    const auto pathRow = [this, paths](int row, QLabel*& label, const char* labelName,
                                       QLineEdit*& edit, const char* editName, QPushButton*& button,
                                       const char* buttonName) {
        label = namedChild<QLabel>(this, labelName);
        edit = namedChild<QLineEdit>(this, editName);
        button = namedChild<QPushButton>(this, buttonName);
        button->setAutoDefault(false);
        narrowButton(button);
        label->setBuddy(edit);
        paths->addWidget(label, row, 0);
        paths->addWidget(edit, row, 1);
        paths->addWidget(button, row, 2);
    };
    pathRow(0, L_Template, "L_Template", E_Template, "E_Template", Btn_Template, "Btn_Template");
    pathRow(1, L_Output, "L_Output", E_Output, "E_Output", Btn_Output, "Btn_Output");
    connect(Btn_Template, &QPushButton::clicked, this, &TFFleet::Btn_TemplateClick);
    connect(E_Template, &QLineEdit::textEdited, this, [this](const QString& text) {
        // The output follows the template only while it is empty or still holds the last suggested
        // folder. A folder the user typed is never overwritten.
        if (E_Output->text().isEmpty() || E_Output->text() == m_defaultOutput) {
            m_defaultOutput = defaultOutputFolder(text);
            E_Output->setText(m_defaultOutput);
        }
    });
    connect(Btn_Output, &QPushButton::clicked, this, &TFFleet::Btn_OutputClick);

    auto* tableBar = new QHBoxLayout;
    bodyLayout()->addLayout(tableBar);
    L_Devices = namedChild<QLabel>(this, "L_Devices");
    tableBar->addWidget(L_Devices, 1);
    const auto tableButton = [this, tableBar](QPushButton*& button, const char* name,
                                              void (TFFleet::*click)()) {
        button = namedChild<QPushButton>(this, name);
        button->setAutoDefault(false);
        tableBar->addWidget(button);
        connect(button, &QPushButton::clicked, this, click);
    };
    tableButton(Btn_AddRow, "Btn_AddRow", &TFFleet::Btn_AddRowClick);
    tableButton(Btn_DeleteRow, "Btn_DeleteRow", &TFFleet::Btn_DeleteRowClick);
    tableButton(Btn_Paste, "Btn_Paste", &TFFleet::Btn_PasteClick);
    tableButton(Btn_Load, "Btn_Load", &TFFleet::Btn_LoadClick);
    tableButton(Btn_SaveList, "Btn_SaveList", &TFFleet::Btn_SaveListClick);

    // Row 0 is the header row. The device columns take their list names, and Set_Lang gives the
    // progress and outcome columns their texts.
    for (std::size_t i = 0; i < fleet::DeviceColumnNames.size(); ++i)
        m_table.setCell(0, FirstDeviceColumn + static_cast<int>(i),
                        QString::fromLatin1(fleet::DeviceColumnNames[i]));
    // The table starts with one empty device row, numbered 1.
    m_table.setCell(1, 0, QStringLiteral("1"));
    m_model = new FleetTableModel(m_table, this);
    SG_Devices = namedChild<GridView>(this, "SG_Devices");
    SG_Devices->setGridModel(m_model);
    SG_Devices->horizontalHeader()->setStretchLastSection(true);
    // Only the progress column gets the bar delegate; the delegate is a child of the view and is
    // deleted with it.
    SG_Devices->setItemDelegateForColumn(ProgressColumn, new ProgressDelegate(SG_Devices));
    // Progress and outcome beside the name and the address, where they are seen without
    // scrolling; the table keeps the columns in the list's order.
    SG_Devices->horizontalHeader()->moveSection(ProgressColumn,
                                                tableColumn(fleet::DeviceColumn::UpdateIp) + 1);
    SG_Devices->horizontalHeader()->moveSection(OutcomeColumn,
                                                tableColumn(fleet::DeviceColumn::UpdateIp) + 2);
    // Wide enough for five digits of row number.
    SG_Devices->setColumnWidth(0, SG_Devices->fontMetrics().horizontalAdvance(u'0') * 5);
    L_Devices->setBuddy(SG_Devices);
    bodyLayout()->addWidget(SG_Devices, 1);
    // Ctrl+V on the table pastes rows; a cell being edited takes its own paste first.
    auto* pasteRows = new QAction(SG_Devices);
    pasteRows->setObjectName(QStringLiteral("A_Paste"));
    pasteRows->setShortcut(QKeySequence::Paste);
    // WidgetShortcut limits the shortcut to the table itself, so Ctrl+V in the path edits still
    // pastes text there.
    pasteRows->setShortcutContext(Qt::WidgetShortcut);
    SG_Devices->addAction(pasteRows);
    connect(pasteRows, &QAction::triggered, this, &TFFleet::Btn_PasteClick);

    // The options of a single update, and how many devices at a time.
    auto* options = new QGridLayout;
    bodyLayout()->addLayout(options);
    L_Update_Option = namedChild<QLabel>(this, "L_Update_Option");
    CB_Update_Options = namedChild<QComboBox>(this, "CB_Update_Options");
    // Three empty entries, one per UpdateOption, in that order. Set_Lang gives them their texts by
    // index.
    for (int i = 0; i < 3; ++i)
        CB_Update_Options->addItem(QString());
    L_Update_Option->setBuddy(CB_Update_Options);
    L_Parallel = namedChild<QLabel>(this, "L_Parallel");
    SE_Parallel = namedChild<QSpinBox>(this, "SE_Parallel");
    SE_Parallel->setRange(1, fleet::MaxParallelDevices);
    // Starts at the update's default number of parallel devices; the range matches what
    // fleetOptionsRefusal accepts.
    SE_Parallel->setValue(fleet::FleetUpdateOptions().parallel);
    L_Parallel->setBuddy(SE_Parallel);
    L_Firmware = namedChild<QLabel>(this, "L_Firmware");
    E_Firmware = namedChild<QLineEdit>(this, "E_Firmware");
    L_Firmware->setBuddy(E_Firmware);
    Btn_Firmware = namedChild<QPushButton>(this, "Btn_Firmware");
    Btn_Firmware->setAutoDefault(false);
    narrowButton(Btn_Firmware);
    connect(Btn_Firmware, &QPushButton::clicked, this, &TFFleet::Btn_FirmwareClick);
    CB_Read_Back = namedChild<QCheckBox>(this, "CB_Read_Back");
    CB_Force = namedChild<QCheckBox>(this, "CB_Force");
    options->addWidget(L_Update_Option, 0, 0);
    options->addWidget(CB_Update_Options, 0, 1);
    options->addWidget(L_Parallel, 0, 3);
    options->addWidget(SE_Parallel, 0, 4);
    options->addWidget(L_Firmware, 1, 0);
    options->addWidget(E_Firmware, 1, 1);
    options->addWidget(Btn_Firmware, 1, 2);
    options->addWidget(CB_Read_Back, 1, 3);
    options->addWidget(CB_Force, 1, 4);
    options->setColumnStretch(1, 1);

    auto* progress = new QHBoxLayout;
    bodyLayout()->addLayout(progress);
    PB_Overall = namedChild<QProgressBar>(this, "PB_Overall");
    // A range of 0 to 1 at value 0 shows an empty bar until a prepare or an update sets the real
    // range.
    PB_Overall->setRange(0, 1);
    PB_Overall->setValue(0);
    progress->addWidget(PB_Overall, 1);
    Btn_OpenReport = namedChild<QPushButton>(this, "Btn_OpenReport");
    Btn_OpenReport->setAutoDefault(false);
    // Only an update that produced a report enables this button.
    Btn_OpenReport->setEnabled(false);
    progress->addWidget(Btn_OpenReport);
    connect(Btn_OpenReport, &QPushButton::clicked, this, &TFFleet::Btn_OpenReportClick);
    L_Status = namedChild<QLabel>(this, "L_Status");
    L_Status->setWordWrap(true);
    // The status text can be selected and copied, which matters for long lists of refused rows.
    L_Status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bodyLayout()->addWidget(L_Status);

    Btn_Prepare = addButton(QStringLiteral("Btn_Prepare"));
    Btn_Update = addButton(QStringLiteral("Btn_Update"));
    Btn_Stop = addButton(QStringLiteral("Btn_Stop"));
    Btn_Close = addButton(QStringLiteral("Btn_Close"));
    Btn_Stop->setEnabled(false);
    connect(Btn_Prepare, &QPushButton::clicked, this, &TFFleet::Btn_PrepareClick);
    connect(Btn_Update, &QPushButton::clicked, this, &TFFleet::Btn_UpdateClick);
    connect(Btn_Stop, &QPushButton::clicked, this, &TFFleet::Btn_StopClick);
    // Close goes through reject, which the class overrides so that closing during an update asks
    // first.
    connect(Btn_Close, &QPushButton::clicked, this, &QDialog::reject);

    // Set_Lang runs last because it writes into every control and into the model built above.
    resize(InitialClientWidth, InitialClientHeight);
    Set_Lang();
}

void TFFleet::Set_Lang() {
    const TextTable& t = m_context.texts;
    setWindowTitle(t[TextCommissionPlant]);
    L_SW_Desc->setText(t[TextCommissionPlant]);
    L_Template->setText(t[TextTemplate]);
    L_Output->setText(t[TextOutput]);
    Btn_Template->setText(ChooseCaption);
    Btn_Template->setToolTip(t[TextChooseTemplateHint]);
    Btn_Template->setAccessibleName(t[TextChooseTemplateHint]);
    Btn_Output->setText(ChooseCaption);
    Btn_Output->setToolTip(t[TextChooseOutputHint]);
    Btn_Output->setAccessibleName(t[TextChooseOutputHint]);
    L_Devices->setText(t[TextDevices]);
    // The buttons whose captions get mnemonics together. The captions are passed to withMnemonics
    // as a single list, and the result is read back by position.
    const std::pair<QPushButton*, int> buttons[] = {
        {Btn_AddRow, TextAddRow},     {Btn_DeleteRow, TextRemoveRow},
        {Btn_Paste, TextPaste},       {Btn_Load, TextLoadList},
        {Btn_SaveList, TextSaveList}, {Btn_OpenReport, TextOpenReport},
        {Btn_Prepare, TextPrepare},   {Btn_Update, TextUpdate},
        {Btn_Stop, TextStop},         {Btn_Close, TextClose},
    };
    QStringList captions;
    for (const auto& [button, text] : buttons)
        captions << t[text];
    const QStringList shown = withMnemonics(captions);
    // shown is indexed in the same order as buttons, so the two arrays must stay aligned.
    for (std::size_t i = 0; i < std::size(buttons); ++i)
        buttons[i].first->setText(shown[static_cast<qsizetype>(i)]);
    Btn_Prepare->setToolTip(t[TextPrepareHint]);
    Btn_Update->setToolTip(t[TextUpdateHint]);
    Btn_Stop->setToolTip(t[TextStopHint]);
    Btn_OpenReport->setToolTip(t[TextOpenReportHint]);
    L_Update_Option->setText(t[TextUpdateOptions]);
    for (int i = 0; i < CB_Update_Options->count(); ++i)
        CB_Update_Options->setItemText(i, t[TextFirstUpdateOption + i]);
    CB_Read_Back->setText(t[TextReadBack]);
    L_Firmware->setText(t[TextFirmware]);
    Btn_Firmware->setText(ChooseCaption);
    Btn_Firmware->setToolTip(t[TextChooseFirmwareHint]);
    Btn_Firmware->setAccessibleName(t[TextChooseFirmwareHint]);
    L_Parallel->setText(t[TextParallel]);
    CB_Force->setText(t[TextForce]);
    m_table.setCell(0, ProgressColumn, t[TextProgress]);
    m_table.setCell(0, OutcomeColumn, t[TextOutcome]);
    // Tells the view that header row 0 changed, so the new progress and outcome headers are drawn.
    m_model->cellsChanged(0, 0);
    // Runs after every label has its text, since inputs are named from their labels.
    nameInputsByTheirLabels(*this);
}

void TFFleet::FormShow() {
    // The active project is the template, unless the user chose another one.
    const QString active = m_context.state.activeProjectFolder;
    // The template follows the active project only while the edit is empty or still holds the last
    // suggested folder; a folder the user chose is kept.
    if (!active.isEmpty() &&
        (E_Template->text().isEmpty() || E_Template->text() == m_defaultTemplate)) {
        m_defaultTemplate = QDir::toNativeSeparators(active);
        E_Template->setText(m_defaultTemplate);
    }
    // Recomputed after the template, since the suggested output derives from it.
    if (E_Output->text().isEmpty() || E_Output->text() == m_defaultOutput) {
        m_defaultOutput = defaultOutputFolder(E_Template->text());
        E_Output->setText(m_defaultOutput);
    }
    SG_Devices->setFocus();
    // At the first showing, the choices of the last single update and the master folder's
    // firmware; later ones keep what the user chose here.
    if (!m_optionsShown) {
        m_optionsShown = true;
        // A stored option that updateOptionAt rejects falls back to the first entry.
        CB_Update_Options->setCurrentIndex(
            updateOptionAt(m_context.state.updateOption) ? m_context.state.updateOption : 0);
        CB_Read_Back->setChecked(m_context.state.readBack);
        // Fills in the firmware file only when the edit is empty and a master folder is known.
        if (E_Firmware->text().isEmpty() && !m_context.state.masterFolder.isEmpty())
            E_Firmware->setText(QDir::toNativeSeparators(
                joinPath(m_context.state.masterFolder, QLatin1String(FirmwareFileName))));
    }
}

QString TFFleet::defaultOutputFolder(const QString& templateFolder) const {
    // Takes the last component of the template path. A path ending in a separator gives an empty
    // name, and so no suggestion.
    const QString name = QFileInfo(QDir::fromNativeSeparators(templateFolder)).fileName();
    if (name.isEmpty() || m_context.state.projectsFolder.isEmpty())
        return QString();
    // Beside the projects folder, so that the open dialog does not list the plant as a project.
    const QString beside = QFileInfo(m_context.state.projectsFolder).absolutePath();
    return QDir::toNativeSeparators(joinPath(beside, name + QStringLiteral("-plant")));
}

void TFFleet::Btn_TemplateClick() {
    // The dialog opens at the current template text; an empty result means it was cancelled, and
    // nothing changes.
    const QString chosen = m_choosePath(this, PathKind::TemplateFolder, E_Template->text());
    if (chosen.isEmpty())
        return;
    E_Template->setText(QDir::toNativeSeparators(chosen));
    // Same rule as the template edit's textEdited handler: replace the output only while it is
    // empty or still the last suggestion.
    if (E_Output->text().isEmpty() || E_Output->text() == m_defaultOutput) {
        m_defaultOutput = defaultOutputFolder(chosen);
        E_Output->setText(m_defaultOutput);
    }
}

void TFFleet::Btn_OutputClick() {
    const QString chosen = m_choosePath(this, PathKind::OutputFolder, E_Output->text());
    if (!chosen.isEmpty())
        E_Output->setText(QDir::toNativeSeparators(chosen));
}

// rowCount counts device rows only, at least one; the header row makes one more. For example, 0
// gives a table of 2 rows.
void TFFleet::setDeviceRowCount(int rowCount) {
    const int before = m_table.rowCount();
    const int after = std::max(rowCount, 1) + 1;
    // Skips the model reset when the size is already right.
    if (after == before)
        return;
    m_model->replaceTable([&] {
        m_table.setRowCount(after);
        // Only rows that the resize adds get a number. Shrinking just drops the last rows, and
        // their numbers go with them.
        for (int row = before; row < after; ++row)
            m_table.setCell(row, 0, QString::number(row));
    });
}

// Returns each table row that holds a device, as its table row number and its trimmed cells. Blank
// rows are left out, so the row numbers can have gaps.
std::vector<std::pair<int, fleet::DeviceValues>> TFFleet::deviceRows() const {
    std::vector<std::pair<int, fleet::DeviceValues>> rows;
    for (int row = 1; row < m_table.rowCount(); ++row) {
        fleet::DeviceValues values;
        bool any = false;
        for (int i = 0; i < fleet::DeviceColumnCount; ++i) {
            values[static_cast<std::size_t>(i)] =
                m_table.cell(row, FirstDeviceColumn + i).trimmed();
            // A row counts as a device when any cell, after trimming, is not empty.
            any = any || !values[static_cast<std::size_t>(i)].isEmpty();
        }
        if (any)
            rows.emplace_back(row, std::move(values));
    }
    return rows;
}

void TFFleet::Btn_AddRowClick() {
    // A new row below the current one, or at the end.
    const int current = SG_Devices->currentGridRow();
    // For example, with rows 1 to 3 and row 2 current, at is 3. The table grows to rows 0 to 4,
    // row 3's cells move to row 4, and row 3 is emptied.
    const int at = current > 0 ? current + 1 : m_table.rowCount();
    m_model->replaceTable([&] {
        m_table.setRowCount(m_table.rowCount() + 1);
        // Shifts every column but the row number down one row from the end to at. The numbers stay
        // in place because they name positions, not devices.
        for (int row = m_table.rowCount() - 1; row > at; --row)
            for (int column = 1; column < ColumnCount; ++column)
                m_table.setCell(row, column, m_table.cell(row - 1, column));
        for (int column = 1; column < ColumnCount; ++column)
            m_table.setCell(at, column, QString());
        // Only the new last row needs a number; the rows above keep theirs.
        m_table.setCell(m_table.rowCount() - 1, 0, QString::number(m_table.rowCount() - 1));
    });
    SG_Devices->setCurrentGridCell(at, tableColumn(fleet::DeviceColumn::Name));
}

void TFFleet::Btn_DeleteRowClick() {
    const int current = SG_Devices->currentGridRow();
    // Row 0 is the header, and a negative row means no current cell; neither is deleted.
    if (current <= 0)
        return;
    m_model->replaceTable([&] {
        // Moves every row below the deleted one up by one, over all columns but the row number.
        for (int row = current; row + 1 < m_table.rowCount(); ++row)
            for (int column = 1; column < ColumnCount; ++column)
                m_table.setCell(row, column, m_table.cell(row + 1, column));
        // One device row always stays. Deleting the only row empties it instead of removing it.
        if (m_table.rowCount() > 2) {
            m_table.setRowCount(m_table.rowCount() - 1);
        } else {
            for (int column = 1; column < ColumnCount; ++column)
                m_table.setCell(1, column, QString());
        }
    });
    // Keeps the current row in range after the last row has gone.
    SG_Devices->setCurrentGridCell(std::min(current, m_table.rowCount() - 1),
                                   tableColumn(fleet::DeviceColumn::Name));
}

void TFFleet::Btn_PasteClick() {
    pasteText(QApplication::clipboard()->text());
}

void TFFleet::pasteText(const QString& text) {
    const TextTable& t = m_context.texts;
    // From the current cell's column, or from the first column when no device cell is current.
    const int currentColumn = SG_Devices->currentGridColumn();
    // Only a device column can start the paste; the row-number, progress and outcome columns fall
    // back to Name.
    const auto firstColumn =
        currentColumn >= FirstDeviceColumn && currentColumn < ProgressColumn
            ? static_cast<fleet::DeviceColumn>(currentColumn - FirstDeviceColumn)
            : fleet::DeviceColumn::Name;
    const fleet::PastedRows pasted = fleet::parsePastedRows(text, firstColumn);
    // An empty or unreadable clipboard warns and leaves the table as it was.
    if (pasted.rows.empty()) {
        m_context.boxes.warning(this, t[TextNothingToPaste]);
        return;
    }
    // From the current row on; with no current row, after the last row that holds a device.
    int first = SG_Devices->currentGridRow();
    if (first <= 0) {
        const auto rows = deviceRows();
        // For example, with devices in rows 1 and 3 and no current row, pasting starts at row 4.
        // With no devices it starts at row 1.
        first = rows.empty() ? 1 : rows.back().first + 1;
    }
    const int last = first + static_cast<int>(pasted.rows.size()) - 1;
    // Grows the table to hold the last pasted row but never shrinks it below the device rows it
    // already has.
    setDeviceRowCount(std::max(last, m_table.rowCount() - 1));
    for (std::size_t i = 0; i < pasted.rows.size(); ++i) {
        const int row = first + static_cast<int>(i);
        // A pasted header replaces whole rows: the columns it leaves out are emptied.
        if (pasted.headerTaken)
            for (int column = FirstDeviceColumn; column < ColumnCount; ++column)
                m_table.setCell(row, column, QString());
        for (const fleet::PastedRows::Cell& cell : pasted.rows[i])
            if (cell.column)
                m_table.setCell(row, tableColumn(*cell.column), cell.text);
    }
    // One change notice for the whole pasted block, after all cells are set.
    m_model->cellsChanged(first, last);
    fitColumns();
    SG_Devices->setCurrentGridCell(first, pasted.headerTaken ? FirstDeviceColumn
                                                             : tableColumn(firstColumn));
    // Tells the user how many cells were left out, after the rows that did fit are in the table.
    if (pasted.cellsLeftOut > 0)
        m_context.boxes.warning(this, t[TextCellsLeftOut] + QString::number(pasted.cellsLeftOut));
}

void TFFleet::Btn_LoadClick() {
    const QString path = m_choosePath(this, PathKind::OpenList, E_Output->text());
    if (path.isEmpty())
        return;
    // guarded is handed the file reading and the table rebuild.
    guarded(this, m_context.boxes, [&] {
        const fleet::DeviceList list = fleet::readDeviceList(path);
        // Errors are reported, but the rows that did read are still loaded. Only a list with
        // errors and no rows at all leaves the table unchanged.
        if (!list.errors.empty()) {
            QStringList lines;
            for (const fleet::ListError& error : list.errors)
                lines << fleet::listErrorText(error);
            m_context.boxes.error(this, QDir::toNativeSeparators(path) + QStringLiteral(":\n") +
                                            lines.join(u'\n'));
            if (list.rows.empty())
                return;
        }
        m_model->replaceTable([&] {
            // The table is resized to exactly the list's rows, with at least one device row. Every
            // row is renumbered and emptied before the list's values are written.
            m_table.setRowCount(std::max<int>(static_cast<int>(list.rows.size()), 1) + 1);
            for (int row = 1; row < m_table.rowCount(); ++row) {
                m_table.setCell(row, 0, QString::number(row));
                for (int column = 1; column < ColumnCount; ++column)
                    m_table.setCell(row, column, QString());
            }
            int row = 1;
            for (const fleet::DeviceRow& device : list.rows) {
                for (int i = 0; i < fleet::DeviceColumnCount; ++i)
                    m_table.setCell(row, FirstDeviceColumn + i,
                                    device.values[static_cast<std::size_t>(i)]);
                ++row;
            }
        });
        fitColumns();
        // Any earlier progress and outcome belonged to the replaced rows, so they are cleared.
        clearResults();
    });
}

void TFFleet::Btn_SaveListClick() {
    const QString path = m_choosePath(this, PathKind::SaveList, E_Output->text());
    if (path.isEmpty())
        return;
    guarded(this, m_context.boxes, [&] {
        std::vector<fleet::DeviceValues> rows;
        // Blank rows are left out of the saved list, since deviceRows skips them.
        for (auto& [row, values] : deviceRows())
            rows.push_back(std::move(values));
        // A list may hold keys.
        saveFile(path, fleet::deviceListCsv(rows), FileAccess::OwnerOnly);
    });
}

void TFFleet::fitColumns() {
    // Only the device columns are fitted to their contents; progress and outcome keep their
    // widths.
    for (int column = FirstDeviceColumn; column < ProgressColumn; ++column)
        SG_Devices->resizeColumnToContents(column);
}

void TFFleet::clearResults() {
    for (int row = 1; row < m_table.rowCount(); ++row) {
        m_table.setCell(row, ProgressColumn, QString());
        m_table.setCell(row, OutcomeColumn, QString());
    }
    // Rows 1 to the last, so the header row is not refreshed.
    m_model->cellsChanged(1, m_table.rowCount() - 1);
    PB_Overall->setRange(0, 1);
    PB_Overall->setValue(0);
    L_Status->clear();
}

void TFFleet::selectCell(int row, fleet::DeviceColumn column) {
    SG_Devices->setCurrentGridCell(row, tableColumn(column));
    // Scrolls the cell into view before focusing, so a bad cell far down the table is seen.
    SG_Devices->scrollTo(m_model->gridIndex(row, tableColumn(column)));
    SG_Devices->setFocus();
}

void TFFleet::Btn_PrepareClick() {
    const TextTable& t = m_context.texts;
    // Clears before the checks, so a refused prepare leaves no results from an earlier run.
    clearResults();
    guarded(this, m_context.boxes, [&] {
        const QString templateFolder = QDir::fromNativeSeparators(E_Template->text().trimmed());
        const QString outputFolder = QDir::fromNativeSeparators(E_Output->text().trimmed());
        // The template must exist as a folder. The message quotes the path as typed, in native
        // form.
        if (templateFolder.isEmpty() || !QFileInfo(templateFolder).isDir()) {
            m_context.boxes.error(this, t[TextTemplate] + QStringLiteral(": \"") +
                                            QDir::toNativeSeparators(templateFolder) +
                                            QStringLiteral("\""));
            E_Template->setFocus();
            return;
        }
        if (outputFolder.isEmpty()) {
            m_context.boxes.error(this, t[TextOutput] + QStringLiteral(": \"\""));
            E_Output->setFocus();
            return;
        }
        // outputFolderRefusal gives the reason a folder cannot be used, or nothing.
        if (const auto refusal = fleet::outputFolderRefusal(outputFolder)) {
            m_context.boxes.error(this, *refusal);
            E_Output->setFocus();
            return;
        }
        const auto rows = deviceRows();
        if (rows.empty()) {
            m_context.boxes.error(this, t[TextNoDevice]);
            return;
        }
        fleet::DeviceList list;
        // The list is built from the table rows, so any errors below carry table row numbers.
        for (const auto& [row, values] : rows)
            list.rows.push_back({row, values});
        // The list the fleet is prepared from is kept beside the device folders.
        for (const auto& [row, values] : rows)
            if (values[static_cast<std::size_t>(fleet::DeviceColumn::Name)].compare(
                    QLatin1String(DeviceListFileName), Qt::CaseInsensitive) == 0)
                list.errors.push_back(
                    {row, fleet::deviceColumnName(fleet::DeviceColumn::Name),
                     QStringLiteral("\"%1\" cannot be a project folder's name")
                         .arg(values[static_cast<std::size_t>(fleet::DeviceColumn::Name)])});
        const Project templateProject(templateFolder);
        fleet::FleetCheck check;
        {
            // Input is blocked only while checkFleet runs; the scope ends the block before any
            // error box appears.
            UserInputBlocker busy;
            check = fleet::checkFleet(templateProject, list, outputFolder);
        }
        if (!check.errors.empty()) {
            std::stable_sort(check.errors.begin(), check.errors.end(),
                             [](const fleet::ListError& a, const fleet::ListError& b) {
                                 return a.line < b.line;
                             });
            QStringList lines;
            for (const fleet::ListError& error : check.errors) {
                QString line;
                if (error.line > 0)
                    line += t[TextRow] + QString::number(error.line) + QStringLiteral(": ");
                if (!error.field.isEmpty())
                    line += error.field + QStringLiteral(": ");
                lines << line + error.message;
            }
            // The first bad cell, so that the user can mend it at once.
            for (const fleet::ListError& error : check.errors) {
                // Errors with no row cannot be selected, so the first error that has a row is the
                // one shown.
                if (error.line <= 0)
                    continue;
                auto column = fleet::DeviceColumn::Name;
                // The error's field is matched against the column names. An unmatched field, such
                // as a reason naming no column, selects the Name cell.
                for (int i = 0; i < fleet::DeviceColumnCount; ++i)
                    if (error.field == QLatin1String(fleet::DeviceColumnNames[std::size_t(i)]))
                        column = static_cast<fleet::DeviceColumn>(i);
                selectCell(error.line, column);
                break;
            }
            L_Status->setText(t[TextListRefused] + u'\n' + lines.join(u'\n'));
            m_context.boxes.error(this, t[TextListRefused] + u'\n' + lines.join(u'\n'));
            return;
        }

        std::vector<fleet::DeviceValues> listed;
        for (const auto& [row, values] : rows)
            listed.push_back(values);
        // The kept file holds only the non-blank rows, in table order.
        const QByteArray listBytes = fleet::deviceListCsv(listed);
        // The plan names each device by its line in the kept list, as for a list the command
        // prepares; the table's rows stay as they are.
        const fleet::DeviceList kept = fleet::parseDeviceList(listBytes);
        // checkFleet keeps one device per row here, so the counts must match; any difference is a
        // logic error.
        if (kept.rows.size() != check.devices.size())
            throw std::logic_error("TFFleet: the kept list does not read back");
        for (std::size_t i = 0; i < check.devices.size(); ++i)
            check.devices[i].line = kept.rows[i].line;
        if (!QDir().mkpath(outputFolder))
            throw FileError(QStringLiteral("Cannot create the folder \"%1\"")
                                .arg(QDir::toNativeSeparators(outputFolder)));
        const QString listPath = joinPath(outputFolder, QLatin1String(DeviceListFileName));
        // Owner-only because a list may hold keys.
        saveFile(listPath, listBytes, FileAccess::OwnerOnly);

        PB_Overall->setRange(0, static_cast<int>(check.devices.size()));
        PB_Overall->setValue(0);
        int done = 0;
        // Input stays blocked from here until the lambda returns, for the whole of writeFleet.
        UserInputBlocker busy;
        const fleet::FleetPlan plan = fleet::writeFleet(
            check, templateProject, outputFolder, listPath, [&](const fleet::PlanDevice&) {
                // Taken to run once per device in list order, so the done-th call marks the
                // done-th non-blank row.
                const int row = rows[static_cast<std::size_t>(done)].first;
                m_table.setCell(row, OutcomeColumn, t[TextPreparedOutcome]);
                m_model->cellsChanged(row, row);
                PB_Overall->setValue(++done);
                // Repaints the row and the bar while writing goes on, without letting user input
                // through.
                QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            });
        L_Status->setText(t[TextPrepared] + QString::number(plan.devices.size()) +
                          QStringLiteral(" → ") + QDir::toNativeSeparators(outputFolder));
    });
}

void TFFleet::Btn_FirmwareClick() {
    const QString chosen = m_choosePath(this, PathKind::FirmwareFile, E_Firmware->text());
    if (!chosen.isEmpty())
        E_Firmware->setText(QDir::toNativeSeparators(chosen));
}

void TFFleet::setUpdating(bool updating) {
    // Inputs that could change the run or start another are disabled. Save list, Open report and
    // Close stay usable.
    for (QWidget* control : std::initializer_list<QWidget*>{
             E_Template, Btn_Template, E_Output, Btn_Output, Btn_AddRow, Btn_DeleteRow, Btn_Paste,
             Btn_Load, CB_Update_Options, CB_Read_Back, E_Firmware, Btn_Firmware, SE_Parallel,
             CB_Force, Btn_Prepare, Btn_Update})
        control->setEnabled(!updating);
    // While updating the cells cannot be edited, so the rows the run writes into stay in place.
    SG_Devices->setEditTriggers(updating ? QAbstractItemView::NoEditTriggers
                                         : QAbstractItemView::DoubleClicked |
                                               QAbstractItemView::EditKeyPressed |
                                               QAbstractItemView::AnyKeyPressed);
    Btn_Stop->setEnabled(updating);
}

void TFFleet::Btn_UpdateClick() {
    const TextTable& t = m_context.texts;
    // Guards against a second click reaching here while a worker is still running.
    if (isUpdating())
        return;
    guarded(this, m_context.boxes, [&] {
        const QString outputFolder = QDir::fromNativeSeparators(E_Output->text().trimmed());
        const QString planPath = joinPath(outputFolder, QLatin1String(fleet::FleetPlanFileName));
        // Update needs the plan that Prepare wrote into the output folder.
        if (outputFolder.isEmpty() || !QFileInfo(planPath).isFile()) {
            m_context.boxes.error(this, t[TextNoPlan]);
            E_Output->setFocus();
            return;
        }
        fleet::FleetUpdateOptions options;
        options.parallel = SE_Parallel->value();
        // A combo index that updateOptionAt rejects falls back to FirmwareAndConfiguration.
        options.option = updateOptionAt(CB_Update_Options->currentIndex())
                             .value_or(UpdateOption::FirmwareAndConfiguration);
        options.readBack = CB_Read_Back->isChecked();
        // A firmware file is passed only for options other than Configuration; fleetOptionsRefusal
        // then checks the file.
        if (options.option != UpdateOption::Configuration)
            options.firmwareFile = QDir::fromNativeSeparators(E_Firmware->text().trimmed());
        options.force = CB_Force->isChecked();
        if (const auto refusal = fleet::fleetOptionsRefusal(options)) {
            m_context.boxes.error(this, *refusal);
            return;
        }
        const fleet::FleetPlan plan = fleet::readFleetPlan(planPath);

        // Each device of the plan in its row: found by its name, or added at the end.
        clearResults();
        m_planRows.clear();
        const auto rows = deviceRows();
        for (const fleet::PlanDevice& device : plan.devices) {
            // Row 0 is the header, so 0 means that no row was found.
            int found = 0;
            for (const auto& [row, values] : rows)
                if (values[static_cast<std::size_t>(fleet::DeviceColumn::Name)].compare(
                        device.name, Qt::CaseInsensitive) == 0) {
                    found = row;
                    break;
                }
            if (found == 0) {
                // Recomputed each time, so a device added for an earlier plan entry counts as the
                // last device row.
                const auto all = deviceRows();
                found = all.empty() ? 1 : all.back().first + 1;
                setDeviceRowCount(std::max(found, m_table.rowCount() - 1));
                m_table.setCell(found, tableColumn(fleet::DeviceColumn::Name), device.name);
                m_table.setCell(found, tableColumn(fleet::DeviceColumn::UpdateIp),
                                device.updateAddress);
                m_model->cellsChanged(found, found);
            }
            m_planRows.push_back(found);
            // "0" turns the row's progress cell into an empty bar, and clearResults above emptied
            // its outcome. Rows of the table that are not in the plan keep empty cells.
            m_table.setCell(found, ProgressColumn, QStringLiteral("0"));
            m_model->cellsChanged(found, found);
        }
        // One fraction per plan device, by plan index. The overall bar is the sum of these
        // fractions times OverallStepsPerDevice.
        m_done.assign(plan.devices.size(), 0.0);
        // For example, 3 devices give a range of 3000. One device half done plus one finished
        // shows 1500.
        PB_Overall->setRange(0, std::max<int>(1, static_cast<int>(plan.devices.size())) *
                                    OverallStepsPerDevice);
        PB_Overall->setValue(0);
        Btn_OpenReport->setEnabled(false);
        m_reportCsv.clear();
        m_updateFolder = outputFolder;
        m_closeWhenEnded = false;
        // Reset before the worker starts, since the run reads m_stop from its first step.
        m_stop = fleet::FleetStop::None;
        setUpdating(true);

        QPointer<TFFleet> window(this);
        // The plan and options are copied into the thread, so the run does not depend on locals of
        // this click. m_stop is read by reference, which is how Stop and close reach the run.
        m_worker = std::thread([this, window, outputFolder, plan, options] {
            WindowObserver observer(
                this,
                [window](std::size_t i) {
                    if (window)
                        window->deviceStarted(i);
                },
                [window](std::size_t i, double f) {
                    if (window)
                        window->deviceProgress(i, f);
                },
                [window](std::size_t i, const fleet::DeviceRecord& r) {
                    if (window)
                        window->deviceFinished(i, r);
                });
            std::optional<fleet::FleetReport> report;
            QString failure;
            // Either a report or a failure message comes back. Any other exception type is not
            // caught here.
            try {
                report = fleet::runFleetUpdate(outputFolder, plan, options, observer, m_stop);
            } catch (const FileError& error) {
                failure = error.message();
            } catch (const std::exception& error) {
                failure = QString::fromLocal8Bit(error.what());
            }
            // The last queued call. It comes after every device call the run made, so
            // updateFinished sees all their effects.
            QMetaObject::invokeMethod(
                this,
                [window, report, failure] {
                    if (window)
                        window->updateFinished(report, failure);
                },
                Qt::QueuedConnection);
        });
    });
}

void TFFleet::deviceStarted(std::size_t index) {
    // Indexes come from the plan the worker was given; an index beyond m_planRows is ignored.
    if (index >= m_planRows.size())
        return;
    m_table.setCell(m_planRows[index], OutcomeColumn, m_context.texts[TextUpdating]);
    // Also repaints the row and the overall bar at 0 for this device.
    deviceProgress(index, 0.0);
}

void TFFleet::deviceProgress(std::size_t index, double fraction) {
    if (index >= m_planRows.size())
        return;
    // floor below means, for example, 0.999 shows 99, so 100 appears only when the device has
    // finished.
    m_done[index] = std::clamp(fraction, 0.0, 1.0);
    const int row = m_planRows[index];
    m_table.setCell(row, ProgressColumn,
                    QString::number(static_cast<int>(std::floor(m_done[index] * 100))));
    m_model->cellsChanged(row, row);
    showOverallProgress();
}

void TFFleet::deviceFinished(std::size_t index, const fleet::DeviceRecord& record) {
    if (index >= m_planRows.size())
        return;
    const TextTable& t = m_context.texts;
    // A finished device counts in full on the overall bar whatever its outcome.
    m_done[index] = 1.0;
    const int row = m_planRows[index];
    m_table.setCell(row, ProgressColumn, QStringLiteral("100"));
    // A skipped device shows the skipped text rather than the text of its kept outcome.
    m_table.setCell(row, OutcomeColumn,
                    record.skipped ? t[TextSkipped] : t[outcomeText(record.outcome)]);
    m_model->cellsChanged(row, row);
    showOverallProgress();
}

void TFFleet::showOverallProgress() {
    double sum = 0;
    for (const double done : m_done)
        sum += done;
    // lround of the summed fractions times 1000 per device gives the bar's value.
    PB_Overall->setValue(static_cast<int>(std::lround(sum * OverallStepsPerDevice)));
}

void TFFleet::updateFinished(const std::optional<fleet::FleetReport>& report,
                             const QString& failure) {
    // The worker posted this call as its last act, so the join waits at most for the thread to
    // end.
    if (m_worker.joinable())
        m_worker.join();
    setUpdating(false);
    const TextTable& t = m_context.texts;
    if (!report) {
        // Without a report, progress is cleared from rows that have no outcome, such as devices
        // never started, while finished rows keep what they showed.
        for (std::size_t i = 0; i < m_planRows.size(); ++i)
            if (m_table.cell(m_planRows[i], OutcomeColumn).isEmpty())
                m_table.setCell(m_planRows[i], ProgressColumn, QString());
        m_model->cellsChanged(1, m_table.rowCount() - 1);
        PB_Overall->setValue(0);
        // A close requested during the run suppresses the error box, since the dialog closes at
        // once below.
        if (!m_closeWhenEnded)
            m_context.boxes.error(this, failure);
    } else {
        // Every device in its row, those never started too.
        int succeeded = 0;
        int failed = 0;
        // Report devices are in plan order, like m_planRows. The bound on both guards against a
        // report of a different length.
        for (std::size_t i = 0; i < report->devices.size() && i < m_planRows.size(); ++i) {
            const fleet::DeviceRecord& record = report->devices[i];
            const int row = m_planRows[i];
            // The observer is not told of devices never started, so only now do their rows get
            // their outcome text.
            if (!record.skipped && record.outcome == fleet::DeviceOutcome::NotStarted)
                m_table.setCell(row, OutcomeColumn, t[outcomeText(record.outcome)]);
            // Verified and written count as succeeded. Not started counts as neither succeeded nor
            // failed; every other outcome counts as failed.
            if (fleet::outcomeSucceeded(record.outcome))
                ++succeeded;
            else if (record.outcome != fleet::DeviceOutcome::NotStarted)
                ++failed;
        }
        m_model->cellsChanged(1, m_table.rowCount() - 1);
        PB_Overall->setValue(PB_Overall->maximum());
        // runFleetUpdate writes both reports into the output folder before returning, so their
        // paths are known here.
        m_reportCsv = joinPath(m_updateFolder, QLatin1String(fleet::ReportCsvFileName));
        const QString json = joinPath(m_updateFolder, QLatin1String(fleet::ReportJsonFileName));
        L_Status->setText(t[TextDone] + QString::number(succeeded) + t[TextOf] +
                          QString::number(report->devices.size()) + t[TextFailed] +
                          QString::number(failed) + u'\n' + t[TextReport] +
                          QDir::toNativeSeparators(m_reportCsv) + QStringLiteral(", ") +
                          QDir::toNativeSeparators(json));
        Btn_OpenReport->setEnabled(true);
    }
    // Emitted whether or not the run produced a report.
    emit updateEnded();
    if (m_closeWhenEnded)
        DialogBase::reject();
}

void TFFleet::Btn_StopClick() {
    if (!isUpdating())
        return;
    const TextTable& t = m_context.texts;
    // The first press stops new devices; a second press aborts the devices in flight.
    if (m_stop.load() == fleet::FleetStop::None) {
        // m_stop is checked again after the question, since the box runs an event loop in which
        // closing the dialog may already have set Abort.
        if (m_context.boxes.confirm(this, t[TextStopQuestion], MessageBoxes::Answer::No) &&
            m_stop.load() == fleet::FleetStop::None)
            m_stop = fleet::FleetStop::NoNewDevices;
    } else if (m_stop.load() == fleet::FleetStop::NoNewDevices) {
        if (m_context.boxes.confirm(this, t[TextAbortQuestion], MessageBoxes::Answer::No)) {
            m_stop = fleet::FleetStop::Abort;
            // After an abort there is nothing more to stop, so the button is disabled until the
            // run ends.
            Btn_Stop->setEnabled(false);
        }
    }
}

void TFFleet::reject() {
    if (!isUpdating()) {
        DialogBase::reject();
        return;
    }
    // A close already accepted is waiting for the run to end; further close requests are ignored.
    if (m_closeWhenEnded)
        return;
    if (m_context.boxes.confirm(this, m_context.texts[TextCloseQuestion],
                                MessageBoxes::Answer::No)) {
        // The dialog closes from updateFinished once the worker has ended, not here.
        m_closeWhenEnded = true;
        m_stop = fleet::FleetStop::Abort;
        Btn_Stop->setEnabled(false);
    }
}

void TFFleet::Btn_OpenReportClick() {
    // Empty until an update has produced a report, which opens in the system's handler for the
    // file.
    if (!m_reportCsv.isEmpty())
        m_context.urls.open(QUrl::fromLocalFile(m_reportCsv).toString());
}

} // namespace vaduvizu
