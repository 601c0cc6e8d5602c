/*
 * Builds and runs the update dialog. FormCreate lays out the title, address, options and button
 * panels at fixed heights, Set_Lang fills their texts from the text table, and FormShow restores
 * the last address and choices from the application state. Typing a dot in an address field moves
 * focus to the next field. Pressing update runs the blocking device check; when the device
 * answers, it stores the choices, writes the job file and passes the updater's program and
 * parameter to the start callback, and otherwise it warns or shows an error. While the check runs,
 * a second press and every close request are ignored.
 */
#include "update/TFBoot.h"

#include "common/AppState.h"
#include "common/FileError.h"
#include "platform/MessageBoxes.h"
#include "projects/DeviceAccessFile.h"
#include "texts/TextTable.h"
#include "update/DeviceAddress.h"
#include "update/UpdateJobFile.h"
#include "update/UpdaterProgram.h"
#include "widgets/Accessibility.h"
#include "widgets/AppContext.h"
#include "widgets/NamedChild.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vaduvizu {

namespace {

constexpr int AddressFieldWidth = 44;

// Texts of the dialog.
constexpr int TextCaption = 1002;
constexpr int TextDescription = 1003;
constexpr int TextInsertAddress = 1006;
constexpr int TextSelectOptions = 1014;
constexpr int TextFirmwareAndConfiguration = 1015; // then 1016, 1017: the option items
constexpr int TextReadBack = 1018;
constexpr int TextCancel = 1019;
constexpr int TextExecuteUpdate = 1020;
constexpr int TextAddressByteHint = 1021; // then 1022 to 1024: the other three bytes
constexpr int TextOptionsHint = 1032;
constexpr int TextReadBackHint = 1033;
constexpr int TextCancelHint = 1034;
constexpr int TextUpdateHint = 1035;

// Creates a named child panel of fixed height, so the four panels add up exactly to ClientHeight.
QWidget* fixedPanel(QWidget* parent, const char* name, int height) {
    auto* panel = namedChild<QWidget>(parent, QLatin1String(name));
    panel->setFixedHeight(height);
    return panel;
}

} // namespace

TFBoot::TFBoot(AppContext& context, const UpdateSeams& seams,
               std::function<void(const QString&, const QString&)> startProgram, QWidget* parent,
               Creation creation)
    : DialogBase(QStringLiteral("TFBoot"), parent), m_context(context),
      m_startProgram(std::move(startProgram)),
      m_check(seams.echo, seams.clock, [] { QCoreApplication::processEvents(); }) {
    createControls(creation, [this] { FormCreate(); });
}

void TFBoot::FormCreate() {
    const TitlePanel title = addTitlePanel();
    title.panel->setFixedHeight(TitleHeight);
    L_SW_Desc = title.description;

    // The panels fill the client area exactly: title, address, options, buttons.
    layout()->setContentsMargins(0, 0, 0, 0);
    layout()->setSpacing(0);

    QWidget* address = fixedPanel(this, "P_Address", AddressHeight);
    auto* addressRow = new QHBoxLayout(address);
    addressRow->setContentsMargins(8, 0, 8, 0);
    L_IP_Address = namedChild<QLabel>(address, "L_IP_Address");
    L_IP_Address->setWordWrap(true); // long translations take a second line, not more width
    addressRow->addWidget(L_IP_Address, 1);
    // Object names of the address fields in address order; E_IP[i] is field i+1.
    static const char* const fieldNames[4] = {"E_IP1", "E_IP2", "E_IP3", "E_IP4"};
    for (int i = 0; i < 4; ++i) {
        // Dot labels go only between fields and are named L_Dot1 to L_Dot3.
        if (i > 0)
            addressRow->addWidget(
                namedChild<QLabel>(address, QStringLiteral("L_Dot%1").arg(i), QStringLiteral(".")));
        // Each field starts at "0", so a dialog with no saved address shows 0.0.0.0.
        E_IP[i] = namedChild<QLineEdit>(address, QLatin1String(fieldNames[i]), QStringLiteral("0"));
        E_IP[i]->setFixedWidth(AddressFieldWidth);
        // The dialog sees each key of the field first, so a typed dot can move focus instead of
        // being inserted.
        E_IP[i]->installEventFilter(this);
        addressRow->addWidget(E_IP[i]);
    }

    QWidget* options = fixedPanel(this, "P_Options", OptionsHeight);
    auto* optionsGrid = new QGridLayout(options);
    optionsGrid->setContentsMargins(8, 4, 8, 4);
    L_Update_Option = namedChild<QLabel>(options, "L_Update_Option");
    L_Update_Option->setWordWrap(true);
    CB_Update_Options = namedChild<QComboBox>(options, "CB_Update_Options");
    CB_Update_Options->setEditable(false);
    CB_Update_Option_Read_Back = namedChild<QCheckBox>(options, "CB_Update_Option_Read_Back");
    // The buddy ties the label's mnemonic to the combo box.
    L_Update_Option->setBuddy(CB_Update_Options);
    optionsGrid->addWidget(L_Update_Option, 0, 0);
    optionsGrid->addWidget(CB_Update_Options, 0, 1);
    optionsGrid->addWidget(CB_Update_Option_Read_Back, 1, 1);
    optionsGrid->setColumnStretch(1, 1);

    QVBoxLayout* body = bodyLayout();
    body->setSpacing(0);
    body->addWidget(address);
    body->addWidget(options);

    buttonPanel()->setFixedHeight(ButtonsHeight);
    buttonPanel()->layout()->setContentsMargins(8, 0, 8, 0);
    Btn_Cancel = addButton(QStringLiteral("Btn_Cancel"));
    Btn_Update = addButton(QStringLiteral("Btn_Update"));
    connect(Btn_Cancel, &QPushButton::clicked, this, &TFBoot::reject);
    connect(Btn_Update, &QPushButton::clicked, this, &TFBoot::Btn_UpdateClick);

    // With the constants this is 449 by 230 pixels (69 + 49 + 72 + 40).
    setFixedClientSize(ClientWidth, ClientHeight);
    // FormShow calls Set_Lang again on each showing.
    Set_Lang();
}

void TFBoot::Set_Lang() {
    const TextTable& texts = m_context.texts;
    setWindowTitle(texts[TextCaption]);
    L_SW_Desc->setText(texts[TextDescription]);
    L_IP_Address->setText(texts[TextInsertAddress]);
    for (int i = 0; i < 4; ++i) {
        // Hint texts 1021 to 1024 go to fields 1 to 4 in turn.
        E_IP[i]->setToolTip(texts[TextAddressByteHint + i]);
        E_IP[i]->setAccessibleDescription(texts[TextAddressByteHint + i]);
        // The one label names the four fields, each with its place: "... (2/4)".
        E_IP[i]->setAccessibleName(texts[TextInsertAddress] + QStringLiteral(" (%1/4)").arg(i + 1));
    }
    L_Update_Option->setText(texts[TextSelectOptions]);
    // Set_Lang runs on every show, so without the clear the three items would be added again each
    // time.
    CB_Update_Options->clear();
    for (int i = 0; i < 3; ++i)
        CB_Update_Options->addItem(texts[TextFirmwareAndConfiguration + i]);
    // Selects the first item; FormShow then restores the saved choice when it is in range.
    CB_Update_Options->setCurrentIndex(0);
    CB_Update_Options->setToolTip(texts[TextOptionsHint]);
    CB_Update_Option_Read_Back->setText(texts[TextReadBack]);
    CB_Update_Option_Read_Back->setToolTip(texts[TextReadBackHint]);
    Btn_Cancel->setText(texts[TextCancel]);
    Btn_Cancel->setToolTip(texts[TextCancelHint]);
    Btn_Update->setText(texts[TextExecuteUpdate]);
    Btn_Update->setToolTip(texts[TextUpdateHint]);
    nameInputsByTheirLabels(*this);
}

void TFBoot::FormShow() {
    Set_Lang();
    const AppState& state = m_context.state;
    // An empty saved address is skipped, and one that fails to split leaves the fields as they
    // are.
    if (!state.deviceIpAddress.isEmpty()) {
        if (const std::optional<AddressFields> fields = splitDeviceAddress(state.deviceIpAddress))
            for (int i = 0; i < 4; ++i)
                E_IP[i]->setText((*fields)[i]);
    }
    // A saved option outside the three items keeps item 0, set by Set_Lang.
    if (state.updateOption >= 0 && state.updateOption < CB_Update_Options->count())
        CB_Update_Options->setCurrentIndex(state.updateOption);
    CB_Update_Option_Read_Back->setChecked(state.readBack);
    E_IP[0]->setFocus();
}

bool TFBoot::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses on the four address fields go to KeyPress, whose result decides whether the
    // key is consumed; everything else goes to the base class.
    if (event->type() == QEvent::KeyPress)
        for (QLineEdit* field : E_IP)
            if (watched == field)
                return KeyPress(field, static_cast<QKeyEvent*>(event));
    return DialogBase::eventFilter(watched, event);
}

bool TFBoot::KeyPress(QLineEdit* Sender, QKeyEvent* Key) {
    // Any key other than "." reaches the field unchanged.
    if (Key->text() != QLatin1String("."))
        return false;
    // Walks the pairs of field and next field, and moves focus only to a next field that can take
    // it; for example, a dot in E_IP[1] focuses E_IP[2], while in the fourth field it is only
    // swallowed.
    for (int i = 0; i + 1 < 4; ++i) {
        QLineEdit* next = E_IP[i + 1];
        if (Sender == E_IP[i] && next->isEnabled() && next->isVisible() &&
            next->focusPolicy() != Qt::NoFocus)
            next->setFocus(Qt::TabFocusReason);
    }
    // The dot is consumed in every field, so it never appears in a field's text.
    return true;
}

QString TFBoot::addressTyped() const {
    return joinDeviceAddress({E_IP[0]->text(), E_IP[1]->text(), E_IP[2]->text(), E_IP[3]->text()});
}

bool TFBoot::Send_Ping() {
    return m_check.sendPing(addressTyped());
}

void TFBoot::Compile_XML_Parameter_New_Boot() {
    const AppState& state = m_context.state;
    UpdateJob job;
    job.applicationFolder = state.applicationFolder;
    job.masterFolder = state.masterFolder;
    job.projectFolder = state.activeProjectFolder;
    job.deviceAddress = addressTyped();
    // An index outside the options falls back to FirmwareAndConfiguration.
    job.option = updateOptionAt(CB_Update_Options->currentIndex())
                     .value_or(UpdateOption::FirmwareAndConfiguration);
    job.readBack = CB_Update_Option_Read_Back->isChecked();
    // The project's device key, when there is one, also goes into the job file.
    job.deviceKey = readDeviceAccess(job.projectFolder);
    writeUpdateJobFile(job);
}

void TFBoot::Btn_UpdateClick() {
    // The check processes window messages: a second press meanwhile must not start another.
    if (m_check.running())
        return;
    const TextTable& texts = m_context.texts;
    // Send_Ping returns only when the check has ended, processing window messages meanwhile.
    if (Send_Ping()) {
        AppState& state = m_context.state;
        // The choices are stored before the job file is written, so they are kept even when the
        // write fails.
        state.deviceIpAddress = addressTyped();
        state.updateOption = CB_Update_Options->currentIndex();
        state.readBack = CB_Update_Option_Read_Back->isChecked();
        try {
            Compile_XML_Parameter_New_Boot();
        } catch (const FileError& error) {
            m_context.boxes.error(this, error.message()); // no job, no start
            return;
        }
        if (m_startProgram) {
            // The updater's program and command line come from the application state.
            const UpdaterStart updater = updaterStart(state);
            m_startProgram(updater.program, updater.parameter);
        }
    } else if (ping_res() == DeviceCheck::NotAnswered) {
        m_context.boxes.warning(this, texts[TextDeviceNotFound]);
    } else {
        // Why the echo request could not be made, when the system said so.
        const QString reason = m_check.errorReason();
        m_context.boxes.error(this, reason.isEmpty() ? texts[TextCheckAddress]
                                                     : texts[TextCheckAddress] +
                                                           QStringLiteral("\n\n") + reason);
    }
}

void TFBoot::reject() {
    // Closing now would end the dialog while sendPing is still running inside the processed
    // messages.
    if (m_check.running())
        return;
    DialogBase::reject();
}

} // namespace vaduvizu
