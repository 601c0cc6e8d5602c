/*
 * Edits the active project's communication parameters in two collapsible panels (LoRa, then Modbus
 * TCP slave) inside a scrolling panel group. FormCreate builds every control and records its
 * caption and hint text numbers in m_captions and m_hints, and its column place in m_labelColumn
 * and m_inputColumn. Set_Lang uses those records to set the texts and then refit each panel's
 * label column. FormShow reads the parameter file into the controls through Fill. form() reads the
 * controls back, On_Change keeps dependent rows in step, and Btn_OKClick validates, asks about
 * doubtful hex fields, then writes the file. An event filter on every child routes wheel turns to
 * the group's scrolling.
 */
#include "parameters/TFParGen.h"

#include "common/FileError.h"
#include "parameters/HexFields.h"
#include "parameters/KeySource.h"
#include "parameters/ParGenCheck.h"
#include "platform/MessageBoxes.h"
#include "projects/ProjectStore.h"
#include "texts/TextTable.h"
#include "widgets/Accessibility.h"
#include "widgets/AppContext.h"
#include "widgets/CollapsiblePanel.h"
#include "widgets/KeyFilters.h"
#include "widgets/NamedChild.h"
#include "widgets/PictureIcons.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

namespace vaduvizu {

namespace {

// Fixed heights that FormCreate gives to the title strip and the button strip.
constexpr int TitleHeight = 69;
constexpr int ButtonStripHeight = 40;

// Row geometry inside a panel's body: labels at the left, inputs at the right, rows 28 pixels
// apart, each input 3 pixels above its label's top.
constexpr int FirstLabelTop = 12;
constexpr int RowSpacing = 28;
constexpr int InputAboveLabel = 3;
constexpr int LabelLeft = 8;
// The inputs start where the label column ends (never left of InputLeft) and end at InputRight.
constexpr int InputLeft = 140;
constexpr int InputWidth = 270;
// The right end of every full-width input, 140 + 270 = 410. fitLabelColumns keeps a panel's input
// column between InputLeft and InputRight minus the widest row of boxes.
constexpr int InputRight = InputLeft + InputWidth;
// Room between a label and its input.
constexpr int LabelGap = 4;
// The narrowest the inputs get for a long label, unless a row of boxes needs more.
constexpr int MinInputWidth = 160;
// Octet i starts at i * (44 + 12) from the column, so at 0, 56, 112 and 168. The fourth ends at
// 212, which is more than MinInputWidth, so the Modbus panel's column can start no further right
// than 410 - 212 = 198.
constexpr int OctetWidth = 44;
constexpr int DotWidth = 12;
constexpr int PortWidth = 80;
// Room below the last control of a panel.
constexpr int PanelBottomMargin = 12;

// The data-rate list drops down at most 9 items before it scrolls.
constexpr int DataRateRowsShown = 9;
// Maximum lengths in hex digits. For example, 32 digits are 16 bytes. A box of exactly KeyDigits
// also gets the new-key action in hexBox.
constexpr int JoinEuiDigits = 16;
constexpr int DeviceAddressDigits = 8;
constexpr int KeyDigits = 32;

// The key boxes' action, and what it asks or reports.
constexpr int TextGenerateNewKey = 2904;
constexpr int TextReplaceKey = 2905;
constexpr int TextShortHexField = 2906;
constexpr int TextNoRandomBytes = 2907;
constexpr int TextNotHexadecimalField = 2939;

// The LoRa rows by their place from the top; the application key takes the device address's
// place when it shows.
enum LoRaRow {
    // Values 0 to 10 are row numbers for labelTop and inputTop. The frame-port row is first placed
    // at 11 and later moved by RePosition_Object_LoRa.
    BandRow,
    NetworkTypeRow,
    AdaptiveDataRateRow,
    DataRateRow,
    TransmissionTypeRow,
    PayloadRow,
    JoinEuiRow,
    ActivationMethodRow,
    DeviceAddressRow,
    NetworkSessionKeyRow,
    ApplicationSessionKeyRow,
};
// Row 2 holds the gateway check box in the label column, beside the gateway octets.
enum ModbusRow { AddressRow, MaskRow, GatewayRow, PortRow, ReadInputRow };

// For example, labelTop(2) = 12 + 2 * 28 = 68 and inputTop(2) = 65.
constexpr int labelTop(int row) {
    return FirstLabelTop + row * RowSpacing;
}
constexpr int inputTop(int row) {
    return labelTop(row) - InputAboveLabel;
}

// Signals are blocked so that refilling a list does not reach On_Change through
// currentIndexChanged while other controls still hold older values.
void setList(QComboBox* box, const ChoiceList& list) {
    const QSignalBlocker quiet(box);
    box->clear();
    box->addItems(list.items);
    box->setCurrentIndex(list.selected);
}

// The inverse of setList. It keeps every item text, not just the choice, and currentIndex is -1
// when nothing is selected.
ChoiceList listOf(const QComboBox* box) {
    ChoiceList list;
    for (int i = 0; i < box->count(); ++i)
        list.items << box->itemText(i);
    list.selected = box->currentIndex();
    return list;
}

// The start of a long key stays in sight.
void setBoxText(QLineEdit* box, const QString& text) {
    box->setText(text);
    box->home(false);
}

// Blocks the toggled signals, so filling the box does not count as a user change.
void setChecked(QCheckBox* box, bool checked) {
    const QSignalBlocker quiet(box);
    box->setChecked(checked);
}

// Boxes and texts are paired by position; the template makes both arrays the same length.
template <std::size_t N>
void setTexts(const std::array<QLineEdit*, N>& boxes, const std::array<QString, N>& texts) {
    for (std::size_t i = 0; i < N; ++i)
        boxes[i]->setText(texts[i]);
}

template <std::size_t N> std::array<QString, N> textsOf(const std::array<QLineEdit*, N>& boxes) {
    std::array<QString, N> texts;
    for (std::size_t i = 0; i < N; ++i)
        texts[i] = boxes[i]->text();
    return texts;
}

// A control of the label column: at the left, as wide as the column.
void placeInColumn(QWidget* control, int top, int inputLeft) {
    control->setGeometry(LabelLeft, top, inputLeft - LabelLeft - LabelGap,
                         control->sizeHint().height());
}

void setRowVisible(QWidget* label, QWidget* input, bool visible) {
    label->setVisible(visible);
    input->setVisible(visible);
}

} // namespace

// The Modbus caption is taken from the text table once, here. FormCreate is handed to
// createControls as the step that builds the window; the creation argument goes along with it.
TFParGen::TFParGen(AppContext& context, QWidget* parent, Creation creation)
    : DialogBase(QStringLiteral("TFParGen"), parent), m_context(context),
      m_modbusCaption(QStringLiteral("2. ") + context.texts[709]) {
    createControls(creation, [this] { FormCreate(); });
}

// The panels must exist before Order_TAB_Panels and Set_Lang, because fitLabelColumns reads both
// panel bodies. Move_GroupBoxs sets the rows' heights first, and Set_Lang then only shifts them
// sideways, keeping each control's y.
void TFParGen::FormCreate() {
    const TitlePanel title = addTitlePanel();
    title.panel->setFixedHeight(TitleHeight);
    L_SW_Desc = title.description;
    CPG = namedChild<CollapsiblePanelGroup>(this, "CPG");
    bodyLayout()->addWidget(CPG);
    Btn_OK = addButton("Btn_OK");
    Btn_Cancel = addButton("Btn_Cancel");
    buttonPanel()->setFixedHeight(ButtonStripHeight);
    // Enter in a box confirms, as OK does.
    Btn_OK->setDefault(true);
    connect(Btn_OK, &QPushButton::clicked, this, &TFParGen::Btn_OKClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);

    createLoRaPanel();
    createModbusPanel();

    // Only the close box in the title bar; the height is the user's, the width is not.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // Equal minimum and maximum widths fix the width; FormResize enforces the same width on every
    // resize.
    setMinimumWidth(ClientWidth);
    setMaximumWidth(ClientWidth);
    resize(ClientWidth, InitialClientHeight);

    // Order_TAB_Panels puts a numbered LoRa caption on the panel, which Set_Lang then replaces.
    Order_TAB_Panels();
    Move_GroupBoxs();
    Set_Lang();

    // The wheel over the panel group scrolls the group, whichever control lies under it.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

// Before the first fitLabelColumns the map is empty, so every control falls back to InputLeft
// (140).
int TFParGen::inputLeft(const QWidget* control) const {
    const auto column = m_inputLeft.find(control->parentWidget());
    return column == m_inputLeft.end() ? InputLeft : column->second;
}

// Registering the label lets fitLabelColumns measure it and move it when the language changes.
void TFParGen::placeLabel(QWidget* label, int row) {
    m_labelColumn.insert(label);
    placeInColumn(label, labelTop(row), inputLeft(label));
}

// The offset and width are stored so that fitLabelColumns can place the input again after the
// column moves. For example, the third octet (offset 112, width 44) lands at 140 + 112 = 252. A
// full-width input at 140 gets 410 - 140 = 270.
void TFParGen::placeInput(QWidget* input, int row, int offset, int width) {
    m_inputColumn[input] = {offset, width};
    const int left = inputLeft(input) + offset;
    input->setGeometry(left, inputTop(row), width > 0 ? width : InputRight - left,
                       input->sizeHint().height());
}

// Worked example: a widest label of 150 gives 8 + 150 + 4 = 162, clamped to [140, 410 - 160 =
// 250], so 162. In the Modbus panel the octets raise the minimum input width to 212, so the bound
// becomes 198. Width-0 inputs count only their offset, so they never raise the minimum.
void TFParGen::fitLabelColumns() {
    // Each panel's column fits the longest of its labels in the language now in use.
    for (QWidget* body : {CP_LoRa->body(), CP_Modbus_TCP_Slave->body()}) {
        int widest = 0;
        for (const QWidget* control : m_labelColumn)
            if (control->parentWidget() == body)
                widest = std::max(widest, control->sizeHint().width());
        int minInputWidth = MinInputWidth;
        for (const auto& [input, place] : m_inputColumn)
            if (input->parentWidget() == body)
                minInputWidth = std::max(minInputWidth, place.offset + place.width);
        m_inputLeft[body] =
            std::clamp(LabelLeft + widest + LabelGap, InputLeft, InputRight - minInputWidth);
    }
    // The second pass keeps each control's y, which RePosition_Object_LoRa and the creation code
    // set, and redoes only x and width. The dot labels are in m_inputColumn, so they move with
    // their octets.
    for (QWidget* control : m_labelColumn)
        placeInColumn(control, control->y(), inputLeft(control));
    for (const auto& [input, place] : m_inputColumn) {
        const int left = inputLeft(input) + place.offset;
        input->setGeometry(left, input->y(), place.width > 0 ? place.width : InputRight - left,
                           input->height());
    }
}

// Each row lambda call places a label and its input, sets the label as the input's buddy for its
// shortcut, and queues both text numbers for Set_Lang.
void TFParGen::createLoRaPanel() {
    CP_LoRa = namedChild<CollapsiblePanel>(this, "CP_LoRa");
    QWidget* body = CP_LoRa->body();

    const auto row = [this, body](int place, const char* labelName, int caption, QWidget* input,
                                  int hint) {
        auto* label = namedChild<QLabel>(body, labelName);
        label->setBuddy(input);
        placeLabel(label, place);
        placeInput(input, place);
        m_captions.emplace_back(label, caption);
        m_hints.push_back({input, hint});
        return label;
    };
    const auto list = [body](const char* name, const QStringList& items) {
        auto* box = namedChild<QComboBox>(body, name);
        box->addItems(items);
        return box;
    };
    const auto hexBox = [this, body](const char* name, int digits) {
        auto* box = namedChild<QLineEdit>(body, name);
        box->setMaxLength(digits);
        upperCaseInput(box);
        filterHexKeys(box);
        // A pasted "0x2b7e 15:16" enters as 2B7E1516; what is still no hexadecimal number is
        // refused with the box's hint.
        filterPastes(box, cleanPastedHex,
                     [this, box] { m_context.boxes.error(this, box->toolTip()); });
        if (digits == KeyDigits)
            addNewKeyAction(box);
        return box;
    };

    // The band list is taken from a default-constructed ParGenForm.
    CB_LoRa_RF_Band = list("CB_LoRa_RF_Band", ParGenForm().CB_LoRa_RF_Band.items);
    row(BandRow, "L_LoRa_RF_Band", 407, CB_LoRa_RF_Band, 408);
    CB_LoRa_Network_Type = list("CB_LoRa_Network_Type", networkTypeItems());
    row(NetworkTypeRow, "L_LoRa_Network_Type", 409, CB_LoRa_Network_Type, 410);

    // This check box has no label: its own text is its caption, and it sits in the input column.
    CB_LoRa_Adaptive_DataRate = namedChild<QCheckBox>(body, "CB_LoRa_Adaptive_DataRate");
    placeInput(CB_LoRa_Adaptive_DataRate, AdaptiveDataRateRow);
    m_captions.emplace_back(CB_LoRa_Adaptive_DataRate, 483);
    m_hints.push_back({CB_LoRa_Adaptive_DataRate, 484});

    // The list starts empty; Fill and a band change supply its items.
    CB_LoRa_DataRate = list("CB_LoRa_DataRate", {});
    CB_LoRa_DataRate->setMaxVisibleItems(DataRateRowsShown);
    row(DataRateRow, "L_LoRa_DataRate", 485, CB_LoRa_DataRate, 486);
    CB_LoRa_Transmission_Type = list("CB_LoRa_Transmission_Type", transmissionTypeItems());
    row(TransmissionTypeRow, "L_LoRa_Transmission_Type", 487, CB_LoRa_Transmission_Type, 488);

    // Read-only: the value comes from Set_Max_Payload_Size and bandChanged. It gets no paste
    // filter or new-key action, because it is not a hexBox.
    E_LoRa_Payload_Size = namedChild<QLineEdit>(body, "E_LoRa_Payload_Size");
    E_LoRa_Payload_Size->setReadOnly(true);
    upperCaseInput(E_LoRa_Payload_Size);
    filterHexKeys(E_LoRa_Payload_Size);
    row(PayloadRow, "L_LoRa_Payload_Size", 489, E_LoRa_Payload_Size, 490);

    E_LoRa_JoinEUI = hexBox("E_LoRa_JoinEUI", JoinEuiDigits);
    row(JoinEuiRow, "L_LoRa_JoinEUI", 415, E_LoRa_JoinEUI, 416);
    CB_LoRa_Activation_Method = list("CB_LoRa_Activation_Method", activationMethodItems());
    row(ActivationMethodRow, "L_LoRa_Activation_Method", 411, CB_LoRa_Activation_Method, 412);

    // The device address and application key share row 8; RePosition_Object_LoRa shows only one of
    // the two.
    E_LoRa_Device_Address = hexBox("E_LoRa_Device_Address", DeviceAddressDigits);
    L_LoRa_Device_Address =
        row(DeviceAddressRow, "L_LoRa_Device_Address", 413, E_LoRa_Device_Address, 414);
    E_LoRa_Network_Session_Key = hexBox("E_LoRa_Network_Session_Key", KeyDigits);
    L_LoRa_Network_Session_Key = row(NetworkSessionKeyRow, "L_LoRa_Network_Session_Key", 417,
                                     E_LoRa_Network_Session_Key, 418);
    E_LoRa_Application_Session_Key = hexBox("E_LoRa_Application_Session_Key", KeyDigits);
    L_LoRa_Application_Session_Key = row(ApplicationSessionKeyRow, "L_LoRa_Application_Session_Key",
                                         419, E_LoRa_Application_Session_Key, 420);
    // Placed by RePosition_Object_LoRa, like the frame-port row that follows the rows shown.
    E_LoRa_Application_Key = hexBox("E_LoRa_Application_Key", KeyDigits);
    L_LoRa_Application_Key =
        row(DeviceAddressRow, "L_LoRa_Application_Key", 421, E_LoRa_Application_Key, 422);
    CB_LoRa_FPort = list("CB_LoRa_FPort", fportItems());
    L_LoRa_FPort = row(ApplicationSessionKeyRow + 1, "L_LoRa_FPort", 491, CB_LoRa_FPort, 492);

    // Only these three lists react at once. Every other control is read only when the form is
    // built.
    connect(CB_LoRa_RF_Band, &QComboBox::currentIndexChanged, this,
            [this] { On_Change(CB_LoRa_RF_Band); });
    connect(CB_LoRa_DataRate, &QComboBox::currentIndexChanged, this,
            [this] { On_Change(CB_LoRa_DataRate); });
    connect(CB_LoRa_Activation_Method, &QComboBox::currentIndexChanged, this,
            [this] { On_Change(CB_LoRa_Activation_Method); });
}

// The action is a child of the box, so it is destroyed with the box. Its object name is the box's
// name plus "_New_Key", and its text comes from Set_Lang.
void TFParGen::addNewKeyAction(QLineEdit* box) {
    // Inside the box and in its context menu: the layout and the keyboard order stay as they are.
    auto* action = new QAction(newKeyIcon(), QString(), box);
    action->setObjectName(box->objectName() + QStringLiteral("_New_Key"));
    box->addAction(action, QLineEdit::TrailingPosition);
    m_newKeyActions.push_back(action);
    connect(action, &QAction::triggered, this, [this, box] { generateKey(box); });
}

// An empty box is filled without asking. If the user refuses, or newLoRaKey yields nothing, the
// box keeps its text.
void TFParGen::generateKey(QLineEdit* box) {
    const TextTable& t = m_context.texts;
    if (!box->text().isEmpty() && !m_context.boxes.confirm(this, t[TextReplaceKey]))
        return;
    const std::optional<QString> key = newLoRaKey();
    if (!key) {
        m_context.boxes.error(this, t[TextNoRandomBytes]);
        return;
    }
    // Saved with the other values on OK, like a typed key.
    setBoxText(box, *key);
}

// The Modbus rows never change their vertical place, unlike the LoRa rows.
void TFParGen::createModbusPanel() {
    CP_Modbus_TCP_Slave = namedChild<CollapsiblePanel>(this, "CP_Modbus_TCP_Slave");
    QWidget* body = CP_Modbus_TCP_Slave->body();

    // Four octet boxes separated by "." labels; the hints name each octet.
    const auto octets = [this, body](std::array<QLineEdit*, 4>& boxes, const char* prefix,
                                     int place, int firstHint) {
        // Box i is named prefix plus i + 1 (for example E_ModbusTCPSlave_IP1) and takes hint
        // firstHint + i, so the address row uses hints 711 to 714.
        for (int i = 0; i < 4; ++i) {
            const int offset = i * (OctetWidth + DotWidth);
            auto*& box = boxes[static_cast<std::size_t>(i)];
            box = namedChild<QLineEdit>(body, prefix + QString::number(i + 1));
            placeInput(box, place, offset, OctetWidth);
            // Only the first box of a row has the row's label; the others are named by their hint.
            const bool labelled = i == 0 && place != GatewayRow;
            m_hints.push_back({box, firstHint + i, !labelled});
            // Each dot sits in the 12 pixels left of its box and is then lowered to the label's
            // top, so it lines up with the label text rather than with the box.
            if (i > 0) {
                auto* dot = new QLabel(QStringLiteral("."), body);
                dot->setTextFormat(Qt::PlainText);
                dot->setAlignment(Qt::AlignHCenter);
                placeInput(dot, place, offset - DotWidth, DotWidth);
                dot->move(dot->x(), labelTop(place));
            }
        }
    };
    // Called after octets, so the buddy box already exists.
    const auto label = [this, body](const char* name, int place, QWidget* buddy, int caption) {
        auto* rowLabel = namedChild<QLabel>(body, name);
        rowLabel->setBuddy(buddy);
        placeLabel(rowLabel, place);
        m_captions.emplace_back(rowLabel, caption);
    };

    octets(E_ModbusTCPSlave_IP, "E_ModbusTCPSlave_IP", AddressRow, 711);
    label("L_ModbusTCPSlave_IP", AddressRow, E_ModbusTCPSlave_IP[0], 710);
    octets(E_ModbusTCPSlave_SM, "E_ModbusTCPSlave_SM", MaskRow, 716);
    label("L_ModbusTCPSlave_SM", MaskRow, E_ModbusTCPSlave_SM[0], 715);

    CB_ModbusTCPSlave_En_GAT = namedChild<QCheckBox>(body, "CB_ModbusTCPSlave_En_GAT");
    // Placed at the default column until fitLabelColumns runs. It sits at the input top because it
    // is a control, not a label text.
    placeInColumn(CB_ModbusTCPSlave_En_GAT, inputTop(GatewayRow), InputLeft);
    m_labelColumn.insert(CB_ModbusTCPSlave_En_GAT);
    m_captions.emplace_back(CB_ModbusTCPSlave_En_GAT, 720);
    m_hints.push_back({CB_ModbusTCPSlave_En_GAT, 721});
    octets(E_ModbusTCPSlave_GAT, "E_ModbusTCPSlave_GAT", GatewayRow, 722);

    E_ModbusTCPSlave_Port = namedChild<QLineEdit>(body, "E_ModbusTCPSlave_Port");
    placeInput(E_ModbusTCPSlave_Port, PortRow, 0, PortWidth);
    m_hints.push_back({E_ModbusTCPSlave_Port, 727});
    label("L_ModbusTCPSlave_Port", PortRow, E_ModbusTCPSlave_Port, 726);

    CB_ModbusTCPSlave_ReadInput = namedChild<QCheckBox>(body, "CB_ModbusTCPSlave_ReadInput");
    // Below the label column, as wide as both columns.
    CB_ModbusTCPSlave_ReadInput->setGeometry(LabelLeft, inputTop(ReadInputRow),
                                             InputRight - LabelLeft,
                                             CB_ModbusTCPSlave_ReadInput->sizeHint().height());
    m_captions.emplace_back(CB_ModbusTCPSlave_ReadInput, 2894);
    m_hints.push_back({CB_ModbusTCPSlave_ReadInput, 2895});

    // Twelve boxes in row order: address, mask, then gateway, each 1 to 4.
    std::vector<QLineEdit*> chain;
    for (const auto* row : {&E_ModbusTCPSlave_IP, &E_ModbusTCPSlave_SM, &E_ModbusTCPSlave_GAT})
        chain.insert(chain.end(), row->begin(), row->end());
    chainOnKey(chain, QLatin1Char('.'));
}

// The panels are added to the group in this order, and it is also the order they show in.
void TFParGen::Order_TAB_Panels() {
    CPG->addPanel(CP_LoRa);
    CPG->addPanel(CP_Modbus_TCP_Slave);
    // The LoRa caption loses its number in Set_Lang; the Modbus one keeps it, in the language
    // the dialog was created in.
    CP_LoRa->setCaption(QStringLiteral("1. ") + m_context.texts[406]);
    CP_Modbus_TCP_Slave->setCaption(m_modbusCaption);

    std::vector<QWidget*> order = {CB_LoRa_RF_Band,
                                   CB_LoRa_Network_Type,
                                   CB_LoRa_Adaptive_DataRate,
                                   CB_LoRa_DataRate,
                                   CB_LoRa_Transmission_Type,
                                   E_LoRa_Payload_Size,
                                   E_LoRa_JoinEUI,
                                   CB_LoRa_Activation_Method,
                                   E_LoRa_Device_Address,
                                   E_LoRa_Network_Session_Key,
                                   E_LoRa_Application_Session_Key,
                                   E_LoRa_Application_Key,
                                   CB_LoRa_FPort};
    order.insert(order.end(), E_ModbusTCPSlave_IP.begin(), E_ModbusTCPSlave_IP.end());
    order.insert(order.end(), E_ModbusTCPSlave_SM.begin(), E_ModbusTCPSlave_SM.end());
    order.push_back(CB_ModbusTCPSlave_En_GAT);
    order.insert(order.end(), E_ModbusTCPSlave_GAT.begin(), E_ModbusTCPSlave_GAT.end());
    order.push_back(E_ModbusTCPSlave_Port);
    order.push_back(CB_ModbusTCPSlave_ReadInput);
    order.push_back(Btn_OK);
    order.push_back(Btn_Cancel);
    // Links each widget to the one before it: 30 widgets give 29 setTabOrder calls.
    for (std::size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// Captions go only to labels and buttons; any other control type in m_captions is skipped. A hint
// also names its control for accessibility only when namesControl is set. nameInputsByTheirLabels
// runs after the labels have their new texts. fitLabelColumns runs last, because the column widths
// depend on those texts.
void TFParGen::Set_Lang() {
    const TextTable& t = m_context.texts;
    setWindowTitle(t[400]);
    L_SW_Desc->setText(t[401]);
    Btn_OK->setText(t[402]);
    Btn_Cancel->setText(t[403]);
    Btn_OK->setToolTip(t[404]);
    Btn_Cancel->setToolTip(t[405]);
    CP_LoRa->setCaption(t[406]);
    for (const auto& [control, text] : m_captions) {
        if (auto* label = qobject_cast<QLabel*>(control)) {
            label->setText(t[text]);
        } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            button->setText(t[text]);
        }
    }
    for (QAction* action : m_newKeyActions) {
        action->setText(t[TextGenerateNewKey]);
        action->setToolTip(t[TextGenerateNewKey]);
    }
    for (const auto& [control, text, namesControl] : m_hints) {
        control->setToolTip(t[text]);
        control->setAccessibleDescription(t[text]);
        if (namesControl)
            control->setAccessibleName(t[text]);
    }
    nameInputsByTheirLabels(*this);
    fitLabelColumns();
}

// The path is worked out on each call from the current state, so it follows the project active at
// that moment.
QString TFParGen::parameterFilePath() const {
    return projectFilePaths(m_context.state).parameterFile;
}

// After a read error Fill is skipped. The layout and the payload size are then worked out again
// from whatever the controls hold, which replaces the payload value from the file.
void TFParGen::FormShow() {
    // A file that cannot be read is reported; the controls keep what they held.
    try {
        Fill(openParGenForm(parameterFilePath()));
    } catch (const FileError& error) {
        m_context.boxes.error(this, error.message());
    }
    Move_GroupBoxs();
    Set_Max_Payload_Size();
}

// setList and setChecked block signals, so On_Change does not run during the fill. This is why
// FormShow calls Move_GroupBoxs and Set_Max_Payload_Size afterwards.
void TFParGen::Fill(const ParGenForm& form) {
    setList(CB_LoRa_RF_Band, form.CB_LoRa_RF_Band);
    setList(CB_LoRa_Network_Type, form.CB_LoRa_Network_Type);
    setChecked(CB_LoRa_Adaptive_DataRate, form.CB_LoRa_Adaptive_DataRate);
    setList(CB_LoRa_DataRate, form.CB_LoRa_DataRate);
    setList(CB_LoRa_Transmission_Type, form.CB_LoRa_Transmission_Type);
    setBoxText(E_LoRa_Payload_Size, form.E_LoRa_Payload_Size);
    setBoxText(E_LoRa_JoinEUI, form.E_LoRa_JoinEUI);
    setList(CB_LoRa_Activation_Method, form.CB_LoRa_Activation_Method);
    setBoxText(E_LoRa_Device_Address, form.E_LoRa_Device_Address);
    setBoxText(E_LoRa_Network_Session_Key, form.E_LoRa_Network_Session_Key);
    setBoxText(E_LoRa_Application_Session_Key, form.E_LoRa_Application_Session_Key);
    setBoxText(E_LoRa_Application_Key, form.E_LoRa_Application_Key);
    setList(CB_LoRa_FPort, form.CB_LoRa_FPort);
    setTexts(E_ModbusTCPSlave_IP, form.E_ModbusTCPSlave_IP);
    setTexts(E_ModbusTCPSlave_SM, form.E_ModbusTCPSlave_SM);
    setChecked(CB_ModbusTCPSlave_En_GAT, form.CB_ModbusTCPSlave_En_GAT);
    setTexts(E_ModbusTCPSlave_GAT, form.E_ModbusTCPSlave_GAT);
    setBoxText(E_ModbusTCPSlave_Port, form.E_ModbusTCPSlave_Port);
    setChecked(CB_ModbusTCPSlave_ReadInput, form.CB_ModbusTCPSlave_ReadInput);
}

// Field for field the mirror of Fill, so a Fill of form() leaves the controls as they were.
ParGenForm TFParGen::form() const {
    ParGenForm form;
    form.CB_LoRa_RF_Band = listOf(CB_LoRa_RF_Band);
    form.CB_LoRa_Network_Type = listOf(CB_LoRa_Network_Type);
    form.CB_LoRa_Adaptive_DataRate = CB_LoRa_Adaptive_DataRate->isChecked();
    form.CB_LoRa_DataRate = listOf(CB_LoRa_DataRate);
    form.CB_LoRa_Transmission_Type = listOf(CB_LoRa_Transmission_Type);
    form.E_LoRa_Payload_Size = E_LoRa_Payload_Size->text();
    form.E_LoRa_JoinEUI = E_LoRa_JoinEUI->text();
    form.CB_LoRa_Activation_Method = listOf(CB_LoRa_Activation_Method);
    form.E_LoRa_Device_Address = E_LoRa_Device_Address->text();
    form.E_LoRa_Network_Session_Key = E_LoRa_Network_Session_Key->text();
    form.E_LoRa_Application_Session_Key = E_LoRa_Application_Session_Key->text();
    form.E_LoRa_Application_Key = E_LoRa_Application_Key->text();
    form.CB_LoRa_FPort = listOf(CB_LoRa_FPort);
    form.E_ModbusTCPSlave_IP = textsOf(E_ModbusTCPSlave_IP);
    form.E_ModbusTCPSlave_SM = textsOf(E_ModbusTCPSlave_SM);
    form.CB_ModbusTCPSlave_En_GAT = CB_ModbusTCPSlave_En_GAT->isChecked();
    form.E_ModbusTCPSlave_GAT = textsOf(E_ModbusTCPSlave_GAT);
    form.E_ModbusTCPSlave_Port = E_ModbusTCPSlave_Port->text();
    form.CB_ModbusTCPSlave_ReadInput = CB_ModbusTCPSlave_ReadInput->isChecked();
    return form;
}

// A band change works on a copy of the whole form. Only the data-rate list and the payload size
// are copied back. setList blocks signals, so the data-rate branch does not also run.
void TFParGen::On_Change(QObject* control) {
    if (control == CB_LoRa_RF_Band) {
        ParGenForm changed = form();
        bandChanged(changed);
        setList(CB_LoRa_DataRate, changed.CB_LoRa_DataRate);
        E_LoRa_Payload_Size->setText(changed.E_LoRa_Payload_Size);
    } else if (control == CB_LoRa_DataRate) {
        Set_Max_Payload_Size();
    } else if (control == CB_LoRa_Activation_Method) {
        Move_GroupBoxs();
    }
}

// The vaduvizu:: qualifier is needed because this member's name hides the namespace function of
// the same name.
void TFParGen::Set_Max_Payload_Size() {
    ParGenForm current = form();
    vaduvizu::Set_Max_Payload_Size(current);
    E_LoRa_Payload_Size->setText(current.E_LoRa_Payload_Size);
}

// Both panels must be placed again when the shown LoRa rows change, because each sets its own body
// height.
void TFParGen::Move_GroupBoxs() {
    RePosition_Object_LoRa();
    RePosition_Object_Modbus_TCP_Slave();
}

// Worked example: with ABP the application session key label is at labelTop(10) = 292, so the
// frame-port label goes to 320 and its list to 317. Otherwise the application key label is at 236,
// so they go to 264 and 261.
void TFParGen::RePosition_Object_LoRa() {
    // ABP (the first item) shows the address and session keys; OTAA or no selection shows the
    // application key in the address row. Hidden rows keep their contents.
    const bool abp = CB_LoRa_Activation_Method->currentIndex() == 0;
    setRowVisible(L_LoRa_Device_Address, E_LoRa_Device_Address, abp);
    setRowVisible(L_LoRa_Network_Session_Key, E_LoRa_Network_Session_Key, abp);
    setRowVisible(L_LoRa_Application_Session_Key, E_LoRa_Application_Session_Key, abp);
    setRowVisible(L_LoRa_Application_Key, E_LoRa_Application_Key, !abp);
    if (!abp) {
        placeLabel(L_LoRa_Application_Key, DeviceAddressRow);
        placeInput(E_LoRa_Application_Key, DeviceAddressRow);
    }
    // The label of the last visible row before the frame port.
    const QLabel* above = abp ? L_LoRa_Application_Session_Key : L_LoRa_Application_Key;
    L_LoRa_FPort->move(LabelLeft, above->y() + RowSpacing);
    CB_LoRa_FPort->move(inputLeft(CB_LoRa_FPort), L_LoRa_FPort->y() - InputAboveLabel);
    // bottom() is y + height - 1, hence the + 1.
    CP_LoRa->setBodyHeight(CB_LoRa_FPort->geometry().bottom() + 1 + PanelBottomMargin);
}

// The read-input box is the lowest Modbus control, at inputTop(4) = 121.
void TFParGen::RePosition_Object_Modbus_TCP_Slave() {
    CP_Modbus_TCP_Slave->setBodyHeight(CB_ModbusTCPSlave_ReadInput->geometry().bottom() + 1 +
                                       PanelBottomMargin);
}

// Restores the fixed width and keeps the height the user chose.
void TFParGen::FormResize() {
    if (width() != ClientWidth)
        resize(ClientWidth, height());
}

void TFParGen::resizeEvent(QResizeEvent* event) {
    DialogBase::resizeEvent(event);
    FormResize();
}

// Returning true from FormMouseWheel consumes the event, so the control under the cursor never
// sees it.
bool TFParGen::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel) {
        // Lists that drop down open windows of their own; their wheel stays theirs.
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == this)
            return FormMouseWheel(*static_cast<QWheelEvent*>(event));
    }
    return DialogBase::eventFilter(watched, event);
}

// Outside the group's viewport the control keeps the event. Inside it the event is always
// consumed, even when nothing scrolls: a purely horizontal turn (y 0) or a scroll-lines setting
// below 1. For example, delta 120 with 3 lines calls scrollLines(3).
bool TFParGen::FormMouseWheel(const QWheelEvent& event) {
    QWidget* client = CPG->viewport();
    if (!client->rect().contains(client->mapFromGlobal(event.globalPosition()).toPoint()))
        return false;
    const int delta = event.angleDelta().y();
    const int lines = QApplication::wheelScrollLines();
    if (delta != 0 && lines >= 1)
        CPG->scrollLines(delta > 0 ? lines : -lines);
    return true;
}

// Returns false, after showing checkParameterForm's message, when that function returns one.
bool TFParGen::Controllo_Dati() {
    const std::optional<QString> message = checkParameterForm(form(), m_context.texts);
    if (message)
        m_context.boxes.error(this, *message);
    return !message;
}

// The first question the user refuses stops the loop, and later doubts are not asked. Only the
// first "%s" is replaced by the field's label text; a question without it is shown unchanged.
bool TFParGen::confirmDoubtfulHexFields() {
    // The image pads a short key or identifier with zeros on the left and takes a pair with a
    // blank as 00: a digit left out by mistake would make the device's key differ from the
    // network server's.
    const TextTable& t = m_context.texts;
    for (const HexFieldDoubt& doubt : doubtfulHexFields(form())) {
        QString question = t[doubt.kind == HexFieldDoubt::Kind::Short ? TextShortHexField
                                                                      : TextNotHexadecimalField];
        const qsizetype at = question.indexOf(QStringLiteral("%s"));
        if (at >= 0)
            question.replace(at, 2, t[hexFieldLabelText(doubt.field)].trimmed());
        if (!m_context.boxes.confirm(this, question))
            return false;
    }
    return true;
}

// Order: check, then confirm, then write, then close. A failed check or a refused question leaves
// the dialog open with the input as it is, and the file is written only after both pass.
void TFParGen::Btn_OKClick() {
    if (!Controllo_Dati() || !confirmDoubtfulHexFields())
        return;
    // A file that cannot be written is reported and the dialog stays open with the input.
    try {
        saveParGenForm(form(), parameterFilePath());
    } catch (const FileError& error) {
        m_context.boxes.error(this, error.message());
        return;
    }
    accept();
}

} // namespace vaduvizu
