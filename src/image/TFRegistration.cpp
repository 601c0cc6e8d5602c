/*
 * A dialog that exports the project's device registration for a network server. FormShow fills the
 * six value boxes from the project's registration file and shows the values that withDefaults
 * would give as placeholders. Btn_ExportClick gathers the boxes into a Registration and asks
 * image::exportDevice for the file. It reports a refusal, or else stores the values in the
 * registration file and asks for a path through m_choosePath before saving the bytes. Set_Lang
 * words every control by text numbers whose order matches the combo items and the six rows.
 */
#include "image/TFRegistration.h"

#include "common/FileError.h"
#include "common/SafeSave.h"
#include "image/NetworkServerExport.h"
#include "parameters/HexFields.h"
#include "parameters/ParameterFile.h"
#include "parameters/RegistrationFile.h"
#include "platform/MessageBoxes.h"
#include "rules/Project.h"
#include "texts/TextTable.h"
#include "widgets/Accessibility.h"
#include "widgets/AppContext.h"
#include "widgets/KeyFilters.h"
#include "widgets/NamedChild.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vaduvizu {

namespace {

constexpr int TextRegisterDevice = 2910;
constexpr int TextFormat = 2911;
constexpr int TextExport = 2918;
constexpr int TextClose = 2919;
// Set_Lang gives item i the text 2920 + i, and Btn_ExportClick casts the item index to
// image::ExportFormat, so the items must stay in the enum's order.
constexpr int TextFirstFormat = 2920; // 2920-2922 in the order of image::ExportFormat
constexpr int TextDevEuiHint = 2923;  // 2923-2928: the hints of the six values
constexpr int TextExportHint = 2929;
constexpr int TextFileWritten = 2936;
constexpr int TextFormatHint = 2937;
constexpr int TextCloseHint = 2938;

// The EUI is 8 bytes, written as 16 hexadecimal digits.
constexpr int DevEuiDigits = 16;

// The file name an export suggests: the device's id, and the extension of its format.
QString suggestedName(const QString& deviceId, image::ExportFormat format) {
    // An empty id gives names such as "device-tts.csv".
    const QString base = deviceId.isEmpty() ? QStringLiteral("device") : deviceId;
    switch (format) {
    case image::ExportFormat::TtsJson:
        return base + QStringLiteral("-tts.json");
    case image::ExportFormat::TtsCsv:
        return base + QStringLiteral("-tts.csv");
    case image::ExportFormat::ChirpStack:
        break;
    }
    // ChirpStack leaves the switch so that this return also covers any value outside the enum.
    return base + QStringLiteral("-chirpstack.json");
}

// Selects text in box, adding it when the list does not hold it (a hand-edited file), so that
// the value shows as it stands and the export names it.
void selectText(QComboBox* box, const QString& text) {
    // Qt::MatchFixedString compares without regard to case, so "1.0.3-a" selects a listed
    // "1.0.3-A" instead of adding a second item.
    int index = box->findText(text, Qt::MatchFixedString);
    if (index < 0) {
        box->addItem(text);
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}

} // namespace

TFRegistration::TFRegistration(AppContext& context, QWidget* parent, Creation creation)
    : DialogBase(QStringLiteral("TFRegistration"), parent), m_context(context),
      m_choosePath([](QWidget* owner, const QString& suggested) {
          return QFileDialog::getSaveFileName(owner, QString(), suggested);
      }) {
    createControls(creation, [this] { FormCreate(); });
}

void TFRegistration::FormCreate() {
    L_SW_Desc = addTitlePanel().description;
    auto* form = new QFormLayout;
    bodyLayout()->addLayout(form);
    // The label becomes the input's buddy, so its mnemonic moves focus to that input.
    const auto row = [this, form](QLabel*& label, const char* labelName, QWidget* input) {
        label = namedChild<QLabel>(this, labelName);
        label->setBuddy(input);
        form->addRow(label, input);
    };
    CB_Format = namedChild<QComboBox>(this, "CB_Format");
    // Long names of a format in some languages shorten in the box instead of widening the window.
    CB_Format->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    CB_Format->setMinimumContentsLength(24);
    // One empty item for each ExportFormat; Set_Lang gives them their texts.
    for (int i = 0; i < 3; ++i)
        CB_Format->addItem(QString());
    row(L_Format, "L_Format", CB_Format);
    E_DevEUI = namedChild<QLineEdit>(this, "E_DevEUI");
    // Keys are limited to hex digits in upper case, and pastes go through cleanPastedHex; the last
    // argument shows the box's hint in an error box.
    E_DevEUI->setMaxLength(DevEuiDigits);
    upperCaseInput(E_DevEUI);
    filterHexKeys(E_DevEUI);
    filterPastes(E_DevEUI, cleanPastedHex,
                 [this] { m_context.boxes.error(this, E_DevEUI->toolTip()); });
    row(L_DevEUI, "L_DevEUI", E_DevEUI);
    E_Device_ID = namedChild<QLineEdit>(this, "E_Device_ID");
    row(L_Device_ID, "L_Device_ID", E_Device_ID);
    E_Name = namedChild<QLineEdit>(this, "E_Name");
    row(L_Name, "L_Name", E_Name);
    CB_MAC_Version = namedChild<QComboBox>(this, "CB_MAC_Version");
    row(L_MAC_Version, "L_MAC_Version", CB_MAC_Version);
    CB_Regional_Parameters = namedChild<QComboBox>(this, "CB_Regional_Parameters");
    row(L_Regional_Parameters, "L_Regional_Parameters", CB_Regional_Parameters);
    E_Frequency_Plan = namedChild<QLineEdit>(this, "E_Frequency_Plan");
    row(L_Frequency_Plan, "L_Frequency_Plan", E_Frequency_Plan);
    L_Result = namedChild<QLabel>(this, "L_Result");
    L_Result->setWordWrap(true);
    L_Result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bodyLayout()->addWidget(L_Result);
    bodyLayout()->addStretch();

    Btn_Export = addButton("Btn_Export");
    Btn_Close = addButton("Btn_Close");
    // Enter in any box runs the export.
    Btn_Export->setDefault(true);
    connect(Btn_Export, &QPushButton::clicked, this, &TFRegistration::Btn_ExportClick);
    connect(Btn_Close, &QPushButton::clicked, this, &QDialog::reject);

    setFixedClientSize(ClientWidth, ClientHeight);
    // Runs last because Set_Lang uses every control created above.
    Set_Lang();
}

void TFRegistration::Set_Lang() {
    const TextTable& t = m_context.texts;
    setWindowTitle(t[TextRegisterDevice]);
    L_SW_Desc->setText(t[TextRegisterDevice]);
    for (int i = 0; i < CB_Format->count(); ++i)
        CB_Format->setItemText(i, t[TextFirstFormat + i]);
    L_Format->setText(t[TextFormat]);
    CB_Format->setToolTip(t[TextFormatHint]);
    // Both arrays follow the order of image::TextDevEui (2912-2917) and the hints (2923-2928): for
    // i = 3, L_MAC_Version gets 2915 and CB_MAC_Version gets hint 2926.
    QWidget* const inputs[] = {
        E_DevEUI, E_Device_ID, E_Name, CB_MAC_Version, CB_Regional_Parameters, E_Frequency_Plan};
    QLabel* const labels[] = {L_DevEUI,      L_Device_ID,           L_Name,
                              L_MAC_Version, L_Regional_Parameters, L_Frequency_Plan};
    for (int i = 0; i < 6; ++i) {
        labels[i]->setText(t[image::TextDevEui + i]);
        inputs[i]->setToolTip(t[TextDevEuiHint + i]);
    }
    Btn_Export->setText(t[TextExport]);
    Btn_Export->setToolTip(t[TextExportHint]);
    Btn_Close->setText(t[TextClose]);
    Btn_Close->setToolTip(t[TextCloseHint]);
    // Runs after the labels have their texts.
    nameInputsByTheirLabels(*this);
}

void TFRegistration::FormShow() {
    L_Result->clear();
    Registration registration;
    QString band;
    // When the project cannot be read, the error is shown and the boxes fill from an empty
    // registration and an empty band.
    try {
        const Project project(m_context.state);
        registration = project.registration();
        band = project.parameters().textOr(ParameterElement::LoRa_RF_Band, QString());
    } catch (const FileError& error) {
        m_context.boxes.error(this, error.message());
    }
    // Unset values show as empty boxes, and the placeholders then show the defaults.
    const auto value = [&](RegistrationElement e) { return registration[e].value_or(QString()); };
    E_DevEUI->setText(value(RegistrationElement::DevEUI));
    E_Device_ID->setText(value(RegistrationElement::Device_ID));
    E_Name->setText(value(RegistrationElement::Name));
    E_Frequency_Plan->setText(value(RegistrationElement::Frequency_Plan));
    // What an empty box stands for.
    const Registration defaults =
        withDefaults(registration, m_context.state.activeProjectFolder, band);
    E_Device_ID->setPlaceholderText(
        defaults[RegistrationElement::Device_ID].value_or(QStringLiteral("eui-…")));
    E_Name->setPlaceholderText(defaults[RegistrationElement::Name].value_or(QString()));
    E_Frequency_Plan->setPlaceholderText(defaultFrequencyPlan(band));
    // The lists are rebuilt on each show; the * relies on withDefaults always giving these two
    // values.
    CB_MAC_Version->clear();
    CB_MAC_Version->addItems(image::knownMacVersions());
    selectText(CB_MAC_Version, *defaults[RegistrationElement::MAC_Version]);
    CB_Regional_Parameters->clear();
    CB_Regional_Parameters->addItems(image::knownRegionalParameters());
    selectText(CB_Regional_Parameters, *defaults[RegistrationElement::Regional_Parameters]);
}

void TFRegistration::Btn_ExportClick() {
    const TextTable& t = m_context.texts;
    // The combo always holds the three items, so the index is 0-2.
    const auto format = static_cast<image::ExportFormat>(CB_Format->currentIndex());
    Registration registration;
    registration[RegistrationElement::DevEUI] = E_DevEUI->text();
    registration[RegistrationElement::Device_ID] = E_Device_ID->text();
    registration[RegistrationElement::Name] = E_Name->text();
    registration[RegistrationElement::MAC_Version] = CB_MAC_Version->currentText();
    registration[RegistrationElement::Regional_Parameters] = CB_Regional_Parameters->currentText();
    registration[RegistrationElement::Frequency_Plan] = E_Frequency_Plan->text();
    L_Result->clear();
    try {
        const Project project(m_context.state);
        // exportDevice runs every check first, so a refusal comes with no bytes and nothing is
        // written.
        const image::ExportResult result = image::exportDevice(project, registration, format);
        if (result.refusal) {
            m_context.boxes.error(this, image::refusalMessage(*result.refusal, t));
            return;
        }
        // The values are the project's from now on, whether or not a file is chosen.
        writeRegistrationFile(project.files().registrationFile, registration);
        // With an empty id box, the default id names the file. When there is none, the suggested
        // name falls back to "device", as in "device-chirpstack.json".
        const QString deviceId =
            withDefaults(registration, project.folder(), QString())[RegistrationElement::Device_ID]
                .value_or(QString());
        const QString path =
            m_choosePath(this, QDir(project.folder()).filePath(suggestedName(deviceId, format)));
        // The registration file is already written, so cancelling here keeps the edited values.
        if (path.isEmpty())
            return;
        // The file holds keys: a new one is its owner's alone.
        saveFile(path, result.bytes, FileAccess::OwnerOnly);
        L_Result->setText(t[TextFileWritten] + QDir::toNativeSeparators(path));
    } catch (const FileError& error) {
        m_context.boxes.error(this, error.message());
    }
}

} // namespace vaduvizu
