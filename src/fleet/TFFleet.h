#pragma once

#include "fleet/DeviceTable.h"
#include "fleet/FleetUpdate.h"
#include "grid/GridTable.h"
#include "widgets/DialogBase.h"

#include <QString>
#include <atomic>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace vaduvizu {

struct AppContext;
class GridTableModel;
class GridView;

// A plant: many converters made from one template configuration and updated in one run. The
// device table takes rows pasted from a spreadsheet or read from a device list file; Prepare
// checks every row and writes one project folder per device into the output folder, as
// "vaduvizu-cli fleet prepare" does; Update updates every prepared device, several at once on
// worker threads, as "vaduvizu-cli fleet update" does, with each device's progress and outcome in
// its row and the report at the end.
class TFFleet : public DialogBase {
    Q_OBJECT
public:
    static constexpr int InitialClientWidth = 900;
    static constexpr int InitialClientHeight = 620;

    // The table's columns after the row-number column: the device list's columns (table column
    // 1 + DeviceColumn), then the progress and the outcome of each device.
    static constexpr int FirstDeviceColumn = 1;
    static constexpr int ProgressColumn = FirstDeviceColumn + fleet::DeviceColumnCount;
    static constexpr int OutcomeColumn = ProgressColumn + 1;
    static constexpr int ColumnCount = OutcomeColumn + 1;

    // What a file or folder chooser is asked for.
    enum class PathKind { TemplateFolder, OutputFolder, FirmwareFile, OpenList, SaveList };
    // Asks for a path: the suggestion in, the chosen path out (empty when the user cancels).
    // Tests replace the file dialogs with their own.
    using PathChooser =
        std::function<QString(QWidget* parent, PathKind kind, const QString& suggested)>;

    explicit TFFleet(AppContext& context, QWidget* parent = nullptr,
                     Creation creation = Creation::Now);
    ~TFFleet() override;

    void Set_Lang() override;
    void setPathChooser(PathChooser chooser) { m_choosePath = std::move(chooser); }

    // The device table's non-empty rows, in table order, each with its table row.
    std::vector<std::pair<int, fleet::DeviceValues>> deviceRows() const;

    // An update is under way.
    bool isUpdating() const { return m_worker.joinable(); }

    // Closing while devices are updated asks first; yes aborts them and closes once they end.
    void reject() override;

signals:
    // The update ended and its report is shown.
    void updateEnded();

protected:
    void FormShow() override;

private:
    void FormCreate();
    void Btn_TemplateClick();
    void Btn_OutputClick();
    void Btn_AddRowClick();
    void Btn_DeleteRowClick();
    void Btn_PasteClick();
    void Btn_LoadClick();
    void Btn_SaveListClick();
    void Btn_PrepareClick();
    void Btn_FirmwareClick();
    void Btn_UpdateClick();
    void Btn_StopClick();
    void Btn_OpenReportClick();
    // The update's news, on the window's thread: index is the device's place in the plan.
    void deviceStarted(std::size_t index);
    void deviceProgress(std::size_t index, double fraction);
    void deviceFinished(std::size_t index, const fleet::DeviceRecord& record);
    void updateFinished(const std::optional<fleet::FleetReport>& report, const QString& failure);
    void showOverallProgress();
    void setUpdating(bool updating);
    // Puts rows of a spreadsheet's clipboard text into the table from the current row on.
    void pasteText(const QString& text);
    // The output folder a template suggests: beside the projects folder, "<template>-plant".
    QString defaultOutputFolder(const QString& templateFolder) const;
    // The table holds rows (and nothing else in its first row), resized to rowCount rows.
    void setDeviceRowCount(int rowCount);
    void clearResults();
    // The device columns as wide as their texts.
    void fitColumns();
    void selectCell(int row, fleet::DeviceColumn column);

    AppContext& m_context;
    PathChooser m_choosePath;
    GridTable m_table{2, ColumnCount};
    QString m_defaultTemplate;   // what E_Template was last given by default
    QString m_defaultOutput;     // what E_Output was last given by default
    bool m_optionsShown = false; // the update's options took their first values

    // The update under way: its thread, what the user asked, the table row of each device of
    // the plan and how far each one is (0 to 1).
    std::thread m_worker;
    std::atomic<fleet::FleetStop> m_stop{fleet::FleetStop::None};
    std::vector<int> m_planRows;
    std::vector<double> m_done;
    QString m_updateFolder;
    QString m_reportCsv;
    bool m_closeWhenEnded = false;

    QLabel* L_SW_Desc = nullptr;
    QLabel* L_Template = nullptr;
    QLineEdit* E_Template = nullptr;
    QPushButton* Btn_Template = nullptr;
    QLabel* L_Output = nullptr;
    QLineEdit* E_Output = nullptr;
    QPushButton* Btn_Output = nullptr;
    QLabel* L_Devices = nullptr;
    QPushButton* Btn_AddRow = nullptr;
    QPushButton* Btn_DeleteRow = nullptr;
    QPushButton* Btn_Paste = nullptr;
    QPushButton* Btn_Load = nullptr;
    QPushButton* Btn_SaveList = nullptr;
    GridTableModel* m_model = nullptr;
    GridView* SG_Devices = nullptr;
    QLabel* L_Update_Option = nullptr;
    QComboBox* CB_Update_Options = nullptr;
    QCheckBox* CB_Read_Back = nullptr;
    QLabel* L_Firmware = nullptr;
    QLineEdit* E_Firmware = nullptr;
    QPushButton* Btn_Firmware = nullptr;
    QLabel* L_Parallel = nullptr;
    QSpinBox* SE_Parallel = nullptr;
    QCheckBox* CB_Force = nullptr;
    QProgressBar* PB_Overall = nullptr;
    QLabel* L_Status = nullptr;
    QPushButton* Btn_OpenReport = nullptr;
    QPushButton* Btn_Prepare = nullptr;
    QPushButton* Btn_Update = nullptr;
    QPushButton* Btn_Stop = nullptr;
    QPushButton* Btn_Close = nullptr;
};

} // namespace vaduvizu
