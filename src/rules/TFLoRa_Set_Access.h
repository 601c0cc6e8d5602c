#pragma once

#include "rules/RulesEditorModel.h"
#include "widgets/DialogBase.h"

#include <QStringList>

class QKeyEvent;
class QLabel;
class QPushButton;
class QTabWidget;

namespace vaduvizu {

struct AppContext;
class GridTableModel;
class GridView;
class RulesReviewPage;

// The rules editor: the uplink and downlink rules of the open project on two pages, one grid
// each, and the row commands. Each opening reads the parameter file and the rules file again;
// OK checks the enabled rules and writes the rules file, Cancel keeps nothing.
class TFLoRa_Set_Access : public DialogBase {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 900;
    static constexpr int InitialClientHeight = 600;

    explicit TFLoRa_Set_Access(AppContext& context, QWidget* parent = nullptr,
                               Creation creation = Creation::Now);
    ~TFLoRa_Set_Access() override;

    void Set_Lang() override;

    // Header hints of the field columns: entry k belongs to column k + 1.
    QStringList Hint_UpLink;
    QStringList Hint_DownLink;

protected:
    void FormShow() override;
    // Ctrl+PageDown and Ctrl+PageUp show the next and the previous page, wherever the focus is.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    GridView* makeGrid(QWidget* page, const QString& objectName, GridTableModel* model);
    // Header texts into row 0 of both tables.
    void setHeaders();

    void Btn_OKClick();
    void Btn_DelRowClick();
    void Btn_InsRowClick();
    void Btn_CopyRowClick();
    void Btn_PasteRowClick();
    void ClickCell(GridView& grid, int row, int column);
    void DblClickCell(GridView& grid, int row, int column);
    void KeyPress(GridView& grid, int& key);
    QString GridHint(int row, int column) const;
    bool Controllo_dati();

    // The review page asks for a row: its table's page shows with the row selected.
    void selectReviewedRow(RuleList list, int row);

    // The page shown, with its table, its model and its grid.
    RulesPage visiblePage() const;
    GridTableModel& visibleModel();
    GridView& visibleGrid();

    AppContext& m_context;
    RulesEditorModel m_model;
    GridTableModel* m_uplinkModel = nullptr;
    GridTableModel* m_downlinkModel = nullptr;

    QLabel* L_SW_Desc = nullptr;
    QTabWidget* PC_LoRa = nullptr;
    QWidget* TS_LoRa_Uplink = nullptr;
    QWidget* TS_LoRa_Downlink = nullptr;
    RulesReviewPage* TS_LoRa_Review = nullptr;
    GridView* ACG_LoRa_Uplink = nullptr;
    GridView* ACG_LoRa_Downlink = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;
    QPushButton* Btn_DelRow = nullptr;
    QPushButton* Btn_InsRow = nullptr;
    QPushButton* Btn_CopyRow = nullptr;
    QPushButton* Btn_PasteRow = nullptr;
};

} // namespace vaduvizu
