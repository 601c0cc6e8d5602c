#pragma once

#include "widgets/DialogBase.h"

#include <QString>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vaduvizu {

struct AppContext;

// Registering the active project's device on a network server: the registration data the
// parameter file does not hold (DevEUI, device id, name, versions, frequency plan), kept in the
// project's registration file, and the export of the file The Things Stack or ChirpStack imports.
// The window moves texts between its controls and the core's export; a refusal names the field.
class TFRegistration : public DialogBase {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 520;
    static constexpr int ClientHeight = 330;

    // Asks where to save the exported file: the suggested path in, the chosen path out (empty
    // when the user cancels). Tests replace the save dialog with their own.
    using SavePathChooser = std::function<QString(QWidget* parent, const QString& suggested)>;

    explicit TFRegistration(AppContext& context, QWidget* parent = nullptr,
                            Creation creation = Creation::Now);

    void Set_Lang() override;
    void setSavePathChooser(SavePathChooser chooser) { m_choosePath = std::move(chooser); }

protected:
    void FormShow() override;

private:
    void FormCreate();
    void Btn_ExportClick();

    AppContext& m_context;
    SavePathChooser m_choosePath;

    QLabel* L_SW_Desc = nullptr;
    QLabel* L_Format = nullptr;
    QComboBox* CB_Format = nullptr;
    QLabel* L_DevEUI = nullptr;
    QLineEdit* E_DevEUI = nullptr;
    QLabel* L_Device_ID = nullptr;
    QLineEdit* E_Device_ID = nullptr;
    QLabel* L_Name = nullptr;
    QLineEdit* E_Name = nullptr;
    QLabel* L_MAC_Version = nullptr;
    QComboBox* CB_MAC_Version = nullptr;
    QLabel* L_Regional_Parameters = nullptr;
    QComboBox* CB_Regional_Parameters = nullptr;
    QLabel* L_Frequency_Plan = nullptr;
    QLineEdit* E_Frequency_Plan = nullptr;
    QLabel* L_Result = nullptr;
    QPushButton* Btn_Export = nullptr;
    QPushButton* Btn_Close = nullptr;
};

} // namespace vaduvizu
