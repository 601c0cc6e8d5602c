#pragma once

#include "parameters/ParGenForm.h"
#include "widgets/DialogBase.h"

#include <QString>
#include <array>
#include <map>
#include <set>
#include <utility>
#include <vector>

class QAbstractButton;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWheelEvent;

namespace vaduvizu {

struct AppContext;
class CollapsiblePanel;
class CollapsiblePanelGroup;

// The communication parameters dialog: the LoRaWAN end-device and Modbus TCP slave settings
// of the active project, in two collapsible panels of a scrolling group. Every opening fills
// the controls from the project's parameter file (or the defaults without one); OK checks the
// input and rewrites the file; Cancel and the close box leave the file untouched. The rules
// live in ParGenForm and checkParameterForm: the window moves values between its controls and
// that form.
class TFParGen : public DialogBase {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 460;
    static constexpr int InitialClientHeight = 700;

    explicit TFParGen(AppContext& context, QWidget* parent = nullptr,
                      Creation creation = Creation::Now);

    void Set_Lang() override;

    // What the controls hold now.
    ParGenForm form() const;

protected:
    void FormShow() override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void createLoRaPanel();
    void createModbusPanel();
    void addNewKeyAction(QLineEdit* box);
    void generateKey(QLineEdit* box);
    bool confirmDoubtfulHexFields();
    void Order_TAB_Panels();
    void Fill(const ParGenForm& form);

    // Each panel's rows: a label column at the left, fitted by Set_Lang to the panel's longest
    // label (within the dialog's width), and the inputs right of it. The controls are placed
    // by their row; offset counts from the panel's input column, width 0 reaches its right end.
    int inputLeft(const QWidget* control) const;
    void placeLabel(QWidget* label, int row);
    void placeInput(QWidget* input, int row, int offset = 0, int width = 0);
    void fitLabelColumns();

    void FormResize();
    bool FormMouseWheel(const QWheelEvent& event);
    void On_Change(QObject* control);
    void Set_Max_Payload_Size();
    void Move_GroupBoxs();
    void RePosition_Object_LoRa();
    void RePosition_Object_Modbus_TCP_Slave();
    bool Controllo_Dati();
    void Btn_OKClick();

    QString parameterFilePath() const;

    AppContext& m_context;
    // The Modbus panel's caption, in the language the dialog was created in.
    QString m_modbusCaption;

    // Captions and hints taken from the text table by Set_Lang.
    std::vector<std::pair<QWidget*, int>> m_captions;
    struct Hint {
        QWidget* control;
        int text;
        bool namesControl = false; // a control without a label is announced by its hint
    };
    std::vector<Hint> m_hints;
    // "Generate a new key" of the three key boxes.
    std::vector<QAction*> m_newKeyActions;

    struct ColumnPlace {
        int offset;
        int width;
    };
    std::set<QWidget*> m_labelColumn;
    std::map<QWidget*, ColumnPlace> m_inputColumn;
    std::map<const QWidget*, int> m_inputLeft; // of each panel's body

    QLabel* L_SW_Desc = nullptr;
    CollapsiblePanelGroup* CPG = nullptr;
    CollapsiblePanel* CP_LoRa = nullptr;
    CollapsiblePanel* CP_Modbus_TCP_Slave = nullptr;

    QComboBox* CB_LoRa_RF_Band = nullptr;
    QComboBox* CB_LoRa_Network_Type = nullptr;
    QCheckBox* CB_LoRa_Adaptive_DataRate = nullptr;
    QComboBox* CB_LoRa_DataRate = nullptr;
    QComboBox* CB_LoRa_Transmission_Type = nullptr;
    QLineEdit* E_LoRa_Payload_Size = nullptr;
    QLineEdit* E_LoRa_JoinEUI = nullptr;
    QComboBox* CB_LoRa_Activation_Method = nullptr;
    QLabel* L_LoRa_Device_Address = nullptr;
    QLineEdit* E_LoRa_Device_Address = nullptr;
    QLabel* L_LoRa_Network_Session_Key = nullptr;
    QLineEdit* E_LoRa_Network_Session_Key = nullptr;
    QLabel* L_LoRa_Application_Session_Key = nullptr;
    QLineEdit* E_LoRa_Application_Session_Key = nullptr;
    QLabel* L_LoRa_Application_Key = nullptr;
    QLineEdit* E_LoRa_Application_Key = nullptr;
    QLabel* L_LoRa_FPort = nullptr;
    QComboBox* CB_LoRa_FPort = nullptr;

    std::array<QLineEdit*, 4> E_ModbusTCPSlave_IP{};
    std::array<QLineEdit*, 4> E_ModbusTCPSlave_SM{};
    QCheckBox* CB_ModbusTCPSlave_En_GAT = nullptr;
    std::array<QLineEdit*, 4> E_ModbusTCPSlave_GAT{};
    QLineEdit* E_ModbusTCPSlave_Port = nullptr;
    QCheckBox* CB_ModbusTCPSlave_ReadInput = nullptr;

    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;
};

} // namespace vaduvizu
