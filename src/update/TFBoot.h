#pragma once

#include "update/DeviceCheck.h"
#include "update/UpdateSeams.h"
#include "widgets/DialogBase.h"

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vaduvizu {

struct AppContext;

// The update dialog: the device's IP address, what to write (firmware, configuration or both)
// and whether to read it back. Execute Update Firmware checks with echo requests that the
// device answers, then remembers the address and the choices, writes the update job file and
// starts the external update program through the main window's Start_Program. The dialog
// stays open after every update; only Cancel or the close box end it.
class TFBoot : public DialogBase {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 449;
    static constexpr int TitleHeight = 69;
    static constexpr int AddressHeight = 49;
    static constexpr int OptionsHeight = 72;
    static constexpr int ButtonsHeight = 40;
    static constexpr int ClientHeight = TitleHeight + AddressHeight + OptionsHeight + ButtonsHeight;

    // startProgram starts the external update program at the given path with the given
    // command line and waits for it.
    TFBoot(AppContext& context, const UpdateSeams& seams,
           std::function<void(const QString& program, const QString& parameter)> startProgram,
           QWidget* parent = nullptr, Creation creation = Creation::Now);

    void Set_Lang() override;

    // The device check; true when the device answered (see DeviceCheck).
    bool Send_Ping();
    // Outcome of the last echo request: 0 none yet, 1 answered, 2 not answered.
    int ping_res() const { return m_check.pingResult(); }
    // Replaces the update job file with the address fields and the choices shown.
    // Throws FileError when the file cannot be written.
    void Compile_XML_Parameter_New_Boot();

    // Esc, Cancel and the close box do nothing while the device check runs.
    void reject() override;

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    // Key handler of the four address fields; true when it consumed the key.
    bool KeyPress(QLineEdit* Sender, QKeyEvent* Key);
    void Btn_UpdateClick();
    QString addressTyped() const;

    AppContext& m_context;
    std::function<void(const QString&, const QString&)> m_startProgram;
    DeviceCheck m_check;

    QLabel* L_SW_Desc = nullptr;
    QLabel* L_IP_Address = nullptr;
    std::array<QLineEdit*, 4> E_IP{};
    QLabel* L_Update_Option = nullptr;
    QComboBox* CB_Update_Options = nullptr;
    QCheckBox* CB_Update_Option_Read_Back = nullptr;
    QPushButton* Btn_Cancel = nullptr;
    QPushButton* Btn_Update = nullptr;
};

} // namespace vaduvizu
