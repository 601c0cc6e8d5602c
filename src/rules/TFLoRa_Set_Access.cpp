/*
 * Edits the project's uplink and downlink rules in a dialog with two grid pages and a review page.
 * FormCreate builds the tabs and wraps the tables of m_model in one GridTableModel per direction.
 * The review page watches both models. FormShow reloads everything on each opening: it reads the
 * parameters through openRulesEditor and then the rules through loadRulesIntoEditor, each time
 * inside both models' replaceTable. The row buttons act on the visible page through visiblePage,
 * visibleModel and visibleGrid, and each edit tells the model which rows changed. OK runs
 * checkRules, may ask up to two questions, and then writes the rules file, closing only if the
 * write succeeded.
 */
#include "rules/TFLoRa_Set_Access.h"

#include "common/AppState.h"
#include "grid/GridRowCommands.h"
#include "grid/GridTableModel.h"
#include "grid/GridView.h"
#include "grid/GridViewCommands.h"
#include "platform/MessageBoxes.h"
#include "projects/ProjectStore.h"
#include "rules/Project.h"
#include "rules/RulesFile.h"
#include "rules/RulesReviewPage.h"
#include "texts/TextTable.h"
#include "widgets/Accessibility.h"
#include "widgets/AppContext.h"
#include "widgets/GeneralErrorHandler.h"
#include "widgets/NamedChild.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>
#include <array>

namespace vaduvizu {

namespace {

inline constexpr int TextDeleteRow = 1249; // "Are you sure to delete the Row number " + r

// Header and hint texts of each column; no hint over the row-number column.
struct ColumnTexts {
    // Index into the text table of the caption that setHeaderRow writes into row 0 of this column.
    int header;
    int hint; // 0: none
    // Width handed to setColumnWidths. A value of 0 leaves the column as it is, so the stretched
    // last section of makeGrid can take the rest of the grid.
    int width;
};
// One entry per uplink column in column order, with column 0 being the row number. hintList and
// GridHint both depend on this order, so adding a column means adding an entry in the same place.
constexpr std::array<ColumnTexts, UplinkColumn::Count> UplinkTexts = {{
    {1216, 0, 40},
    {1217, 1225, 55},
    {1218, 1226, 75},
    {1219, 1227, 75},
    {1220, 1228, 75},
    {1221, 1229, 65},
    {1222, 1230, 70},
    {1223, 1231, 70},
    {1250, 1251, 55},
    {1224, 1232, 0}, // Mnemonic takes the rest
}};
// The same layout for the six downlink columns. By their header texts they are number, enable,
// start byte, byte count, frame port and mnemonic.
constexpr std::array<ColumnTexts, DownlinkColumn::Count> DownlinkTexts = {{
    {1233, 0, 40},
    {1234, 1238, 55},
    {1235, 1239, 75},
    {1236, 1240, 75},
    {1252, 1253, 55},
    {1237, 1241, 0},
}};

template <size_t N>
void setHeaderRow(GridTable& table, const std::array<ColumnTexts, N>& columns,
                  const TextTable& texts) {
    // Writes each caption into row 0 of the table. The grid shows it only after the model is told,
    // which setHeaders does.
    for (size_t column = 0; column < N; ++column)
        table.setCell(0, static_cast<int>(column), texts[columns[column].header]);
}

template <size_t N>
QStringList hintList(const std::array<ColumnTexts, N>& columns, const TextTable& texts) {
    QStringList hints;
    // Starts at column 1 because the row-number column has no hint, so the list is one shorter
    // than the columns: the 10 uplink columns give 9 hints.
    for (size_t column = 1; column < N; ++column)
        hints << texts[columns[column].hint];
    return hints;
}

template <size_t N>
void setColumnWidths(GridView& grid, const std::array<ColumnTexts, N>& columns) {
    for (size_t column = 0; column < N; ++column) {
        // Skipping 0 leaves the mnemonic column to the stretched last section set in makeGrid.
        if (columns[column].width > 0)
            grid.setColumnWidth(static_cast<int>(column), columns[column].width);
    }
}

} // namespace

TFLoRa_Set_Access::TFLoRa_Set_Access(AppContext& context, QWidget* parent, Creation creation)
    : DialogBase(QStringLiteral("TFLoRa_Set_Access"), parent), m_context(context) {
    // The widgets are built by FormCreate, called through DialogBase::createControls with the
    // creation argument.
    createControls(creation, [this] { FormCreate(); });
}

// The grids and their models show the tables of m_model, which dies before the child widgets
// would: they go first.
TFLoRa_Set_Access::~TFLoRa_Set_Access() {
    // Pages going away must not reach the row buttons or the review page.
    if (PC_LoRa)
        PC_LoRa->disconnect(this);
    // addTab put the pages, and with them the grids and the review page, under the tab control.
    // Deleting it first removes every view while both models and m_model still exist.
    delete PC_LoRa;
    // The models have this dialog as parent. Deleting them here keeps them from outliving the
    // tables of m_model, which the member destructors free after this body.
    delete m_uplinkModel;
    delete m_downlinkModel;
}

void TFLoRa_Set_Access::FormCreate() {
    // Only the description label is kept, so that Set_Lang can fill it.
    L_SW_Desc = addTitlePanel().description;

    PC_LoRa = namedChild<QTabWidget>(this, QStringLiteral("PC_LoRa"));
    bodyLayout()->addWidget(PC_LoRa);
    TS_LoRa_Uplink = namedChild<QWidget>(PC_LoRa, QStringLiteral("TS_LoRa_Uplink"));
    TS_LoRa_Downlink = namedChild<QWidget>(PC_LoRa, QStringLiteral("TS_LoRa_Downlink"));
    // Tab captions stay empty here; Set_Lang names each tab, finding it by indexOf.
    PC_LoRa->addTab(TS_LoRa_Uplink, QString());
    PC_LoRa->addTab(TS_LoRa_Downlink, QString());

    // The models are built on m_model's tables before resetRulesTables fills them, and they keep
    // showing whatever those tables hold.
    m_uplinkModel = new GridTableModel(m_model.uplink, this);
    m_downlinkModel = new GridTableModel(m_model.downlink, this);
    resetRulesTables(m_model);
    ACG_LoRa_Uplink = makeGrid(TS_LoRa_Uplink, QStringLiteral("ACG_LoRa_Uplink"), m_uplinkModel);
    ACG_LoRa_Downlink =
        makeGrid(TS_LoRa_Downlink, QStringLiteral("ACG_LoRa_Downlink"), m_downlinkModel);
    setColumnWidths(*ACG_LoRa_Uplink, UplinkTexts);
    setColumnWidths(*ACG_LoRa_Downlink, DownlinkTexts);

    // The review page follows both tables as the user types.
    TS_LoRa_Review =
        namedChild<RulesReviewPage>(PC_LoRa, QStringLiteral("TS_LoRa_Review"), m_context.texts);
    PC_LoRa->addTab(TS_LoRa_Review, QString());
    TS_LoRa_Review->watch(*m_uplinkModel, *m_downlinkModel);
    TS_LoRa_Review->selectRow = [this](RuleList list, int row) { selectReviewedRow(list, row); };
    // When the current cell of either grid moves, the review page gets the list and the table row.
    // gridRow turns the model index into that row.
    for (const auto& [grid, list] : {std::pair{ACG_LoRa_Uplink, RuleList::Uplink},
                                     std::pair{ACG_LoRa_Downlink, RuleList::Downlink}})
        connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, TS_LoRa_Review,
                [this, list](const QModelIndex& current) {
                    TS_LoRa_Review->setCurrentRow(list, GridTableModel::gridRow(current));
                });

    Btn_OK = addButton(QStringLiteral("Btn_OK"));
    Btn_Cancel = addButton(QStringLiteral("Btn_Cancel"));
    Btn_DelRow = addButton(QStringLiteral("Btn_DelRow"));
    Btn_InsRow = addButton(QStringLiteral("Btn_InsRow"));
    Btn_CopyRow = addButton(QStringLiteral("Btn_CopyRow"));
    Btn_PasteRow = addButton(QStringLiteral("Btn_PasteRow"));
    connect(Btn_OK, &QPushButton::clicked, this, &TFLoRa_Set_Access::Btn_OKClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Btn_DelRow, &QPushButton::clicked, this, &TFLoRa_Set_Access::Btn_DelRowClick);
    connect(Btn_InsRow, &QPushButton::clicked, this, &TFLoRa_Set_Access::Btn_InsRowClick);
    connect(Btn_CopyRow, &QPushButton::clicked, this, &TFLoRa_Set_Access::Btn_CopyRowClick);
    connect(Btn_PasteRow, &QPushButton::clicked, this, &TFLoRa_Set_Access::Btn_PasteRowClick);
    // The row commands work on a table's page, never on the review page.
    connect(PC_LoRa, &QTabWidget::currentChanged, this, [this] {
        // Runs on every page change, so the row buttons follow the page shown.
        const bool table = PC_LoRa->currentWidget() != TS_LoRa_Review;
        for (QPushButton* button : {Btn_DelRow, Btn_InsRow, Btn_CopyRow, Btn_PasteRow})
            button->setEnabled(table);
    });

    // The width is fixed at ClientWidth (900). Only the height, which starts at 600, can change.
    setFixedWidth(ClientWidth);
    resize(ClientWidth, InitialClientHeight);
    // Runs last because it needs every button, grid, tab and the review page built above.
    Set_Lang();
}

GridView* TFLoRa_Set_Access::makeGrid(QWidget* page, const QString& objectName,
                                      GridTableModel* model) {
    auto* grid = namedChild<GridView>(page, objectName);
    grid->setGridModel(model);
    // The mnemonic column takes the room left by the widths from setColumnWidths.
    grid->horizontalHeader()->setStretchLastSection(true);
    // Each callback captures its own grid, so one set of handlers serves both pages.
    grid->keyPress = [this, grid](int& key) { KeyPress(*grid, key); };
    grid->clickCell = [this, grid](int row, int column) { ClickCell(*grid, row, column); };
    grid->dblClickCell = [this, grid](int row, int column) { DblClickCell(*grid, row, column); };
    grid->gridHint = [this](int row, int column) { return GridHint(row, column); };
    // The layout, parented to the page, makes the grid fill the whole page with no margins.
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid);
    return grid;
}

void TFLoRa_Set_Access::Set_Lang() {
    const TextTable& texts = m_context.texts;
    setWindowTitle(texts[1200]);
    L_SW_Desc->setText(texts[1201]);
    // Each button with the index of its caption and of its tooltip.
    const std::array<std::tuple<QPushButton*, int, int>, 6> buttons = {{
        {Btn_OK, 1202, 1208},
        {Btn_Cancel, 1203, 1209},
        {Btn_DelRow, 1204, 1210},
        {Btn_InsRow, 1205, 1211},
        {Btn_CopyRow, 1206, 1212},
        {Btn_PasteRow, 1207, 1213},
    }};
    // Alt and a letter of its caption presses a button, in every language.
    QStringList captions;
    for (const auto& [button, caption, hint] : buttons)
        captions << texts[caption];
    // withMnemonics gets all captions as one list, and shown is read back in the same order as
    // buttons.
    const QStringList shown = withMnemonics(captions);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const auto& [button, caption, hint] = buttons[i];
        button->setText(shown[static_cast<qsizetype>(i)]);
        button->setToolTip(texts[hint]);
    }
    PC_LoRa->setTabText(PC_LoRa->indexOf(TS_LoRa_Uplink), texts[1214]);
    PC_LoRa->setTabText(PC_LoRa->indexOf(TS_LoRa_Downlink), texts[1215]);
    // Each table is named by its page.
    ACG_LoRa_Uplink->setAccessibleName(texts[1214]);
    ACG_LoRa_Downlink->setAccessibleName(texts[1215]);
    PC_LoRa->setTabText(PC_LoRa->indexOf(TS_LoRa_Review), texts[TextReviewPage]);
    TS_LoRa_Review->Set_Lang();
    // Rebuilt here so that a change of language reaches the grid hints as well.
    Hint_UpLink = hintList(UplinkTexts, texts);
    Hint_DownLink = hintList(DownlinkTexts, texts);
    setHeaders();
}

void TFLoRa_Set_Access::setHeaders() {
    setHeaderRow(m_model.uplink, UplinkTexts, m_context.texts);
    setHeaderRow(m_model.downlink, DownlinkTexts, m_context.texts);
    // Only row 0 changed, so the reported range is that single row.
    m_uplinkModel->cellsChanged(0, 0);
    m_downlinkModel->cellsChanged(0, 0);
}

void TFLoRa_Set_Access::FormShow() {
    // Each file is read when the opening comes to it, once.
    const Project project(m_context.state);
    // opened is filled apart from m_model and moved in only inside the replaceTable calls below.
    RulesEditorModel opened;
    // A parameter file that cannot be read leaves the payload size unset and the frame port
    // fixed; its error is shown before the editor opens.
    if (!guarded(this, m_context.boxes, [&] { opened = openRulesEditor(project); }))
        resetRulesTables(opened);
    // m_model is swapped and its headers rewritten inside both replaceTable calls, because each
    // model wraps one of m_model's tables and both tables are replaced at once.
    m_uplinkModel->replaceTable([&] {
        m_downlinkModel->replaceTable([&] {
            m_model = std::move(opened);
            setHeaders();
        });
    });
    // The review settings come from the model that was just opened, so this must follow the swap.
    TS_LoRa_Review->setSettings(m_model.review);
    PC_LoRa->setCurrentWidget(TS_LoRa_Uplink);

    // Placed after the swap so that it tests the parameters just read. It shows once per opening.
    if (m_model.payloadSizeNotSet())
        m_context.boxes.warning(this, m_context.texts[TextPayloadSizeNotSet]);
    // Loading can refill both tables, so it also runs inside both replaceTable calls.
    m_uplinkModel->replaceTable([&] {
        m_downlinkModel->replaceTable([&] {
            // A rules file that cannot be read leaves the tables empty.
            guarded(this, m_context.boxes, [&] { loadRulesIntoEditor(m_model, project); });
        });
    });
    // Both flags start false at every opening, whatever the loaded files held.
    m_model.Do_Copy_Uplink = false;
    m_model.Do_Copy_Downlink = false;

    // Row 1, column 1 is the first data cell, below the header row and right of the number column.
    for (GridView* grid : {ACG_LoRa_Uplink, ACG_LoRa_Downlink}) {
        grid->setCurrentGridCell(1, 1);
        grid->scrollToTop();
    }
    // Centres the dialog on the free area of its screen, when it has one.
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFLoRa_Set_Access::keyPressEvent(QKeyEvent* event) {
    const bool pageKey = event->key() == Qt::Key_PageDown || event->key() == Qt::Key_PageUp;
    // Anything other than Ctrl with PageDown or PageUp goes to DialogBase unchanged.
    if (!pageKey || !event->modifiers().testFlag(Qt::ControlModifier)) {
        DialogBase::keyPressEvent(event);
        return;
    }
    // From the last page to the first and back, as Ctrl+Tab does on a page control.
    const int step = event->key() == Qt::Key_PageDown ? 1 : -1;
    const int pages = PC_LoRa->count();
    // Adding pages keeps the modulo from going negative. With 3 pages, PageDown on index 2 gives
    // (2+1+3)%3 = 0, and PageUp on index 0 gives (0-1+3)%3 = 2.
    PC_LoRa->setCurrentIndex((PC_LoRa->currentIndex() + step + pages) % pages);
    event->accept();
}

void TFLoRa_Set_Access::selectReviewedRow(RuleList list, int row) {
    const bool uplink = list == RuleList::Uplink;
    // The list's page is made current first, so visibleGrid and the row buttons then work on the
    // table the review page pointed at.
    PC_LoRa->setCurrentWidget(uplink ? TS_LoRa_Uplink : TS_LoRa_Downlink);
    GridView* grid = uplink ? ACG_LoRa_Uplink : ACG_LoRa_Downlink;
    grid->selectGridRow(row);
    grid->setFocus();
}

RulesPage TFLoRa_Set_Access::visiblePage() const {
    // Any page other than the downlink page counts as uplink, and that includes the review page.
    return PC_LoRa->currentWidget() == TS_LoRa_Downlink ? RulesPage::Downlink : RulesPage::Uplink;
}

GridTableModel& TFLoRa_Set_Access::visibleModel() {
    return visiblePage() == RulesPage::Uplink ? *m_uplinkModel : *m_downlinkModel;
}

GridView& TFLoRa_Set_Access::visibleGrid() {
    return visiblePage() == RulesPage::Uplink ? *ACG_LoRa_Uplink : *ACG_LoRa_Downlink;
}

void TFLoRa_Set_Access::Btn_OKClick() {
    // The checks come first, so an error stops OK before any question is asked.
    if (!Controllo_dati())
        return;
    // Rows below the first empty start byte are not saved, nor rules of the file that found no
    // row: never drop rules unasked. Enter answers No.
    if ((!rowsNotSaved(m_model.uplink).isEmpty() || !rowsNotSaved(m_model.downlink).isEmpty()) &&
        !m_context.boxes.confirm(this, m_context.texts[TextRowsNotSaved], MessageBoxes::Answer::No))
        return;
    if (const std::optional<QString> question = rulesNotShownQuestion(m_model, m_context.texts);
        question && !m_context.boxes.confirm(this, *question, MessageBoxes::Answer::No))
        return;
    // The file path is taken from the project state at the moment of saving.
    const QString path = projectFilePaths(m_context.state).rulesFile;
    // A file that cannot be written keeps the dialog open with everything typed.
    if (guarded(this, m_context.boxes,
                [&] { writeRulesFile(path, m_model.uplink, m_model.downlink); }))
        accept();
}

bool TFLoRa_Set_Access::Controllo_dati() {
    // checkRules gives a failure text, or nothing when the rules pass. A failure is shown as an
    // error and OK stops.
    if (const std::optional<QString> failure = checkRules(m_model, m_context.texts)) {
        m_context.boxes.error(this, *failure);
        return false;
    }
    return true;
}

void TFLoRa_Set_Access::Btn_DelRowClick() {
    const int row = visibleGrid().currentGridRow();
    // Row 0 holds the headers, so rows below 1 are never deleted.
    if (row < 1)
        return;
    // The row number is appended to the question; for row 7 it ends in "7".
    if (!m_context.boxes.confirm(this, m_context.texts[TextDeleteRow] + QString::number(row)))
        return;
    GridTableModel& model = visibleModel();
    Delete_Grid_Row(row, model.table());
    // The rows from the deleted one to the last shift up, so all of them are redrawn. Deleting row
    // 5 of a 21-row table refreshes rows 5 to 20.
    model.cellsChanged(row, model.table().rowCount() - 1);
}

void TFLoRa_Set_Access::Btn_InsRowClick() {
    const int row = visibleGrid().currentGridRow();
    GridTableModel& model = visibleModel();
    if (row < 1)
        return;
    // The last row's record would be pushed out of the table.
    if (insertLosesLastRow(model.table()) &&
        !m_context.boxes.confirm(this, m_context.texts[TextInsertLosesLastRow]))
        return;
    Insert_Grid_Row(row, model.table(), true);
    // The rows from the insertion point to the last shifted down, so all of them are refreshed.
    model.cellsChanged(row, model.table().rowCount() - 1);
}

void TFLoRa_Set_Access::Btn_CopyRowClick() {
    const int row = visibleGrid().currentGridRow();
    if (row < 1)
        return;
    // The buffer lives in m_context, not in this dialog, so the copied row is still there for a
    // later paste.
    copyRulesRow(m_model, visiblePage(), row, m_context.Grid_Row_Buffer);
}

void TFLoRa_Set_Access::Btn_PasteRowClick() {
    const int row = visibleGrid().currentGridRow();
    // The first try does not overwrite. A row already in use comes back as NeedsOverwriteQuestion.
    PasteOutcome outcome = pasteRulesRow(m_model, visiblePage(), row, m_context.Grid_Row_Buffer);
    if (outcome == PasteOutcome::NeedsOverwriteQuestion) {
        if (!m_context.boxes.confirm(this, m_context.texts[TextPasteOverwrite]))
            return;
        // The paste is repeated with overwrite allowed, only after the user agreed.
        outcome = pasteRulesRow(m_model, visiblePage(), row, m_context.Grid_Row_Buffer, true);
    }
    // Only a successful paste refreshes its one row. Any other outcome maps to an error text, or
    // to none.
    if (outcome == PasteOutcome::Pasted)
        visibleModel().cellsChanged(row, row);
    else if (const std::optional<int> text = pasteOutcomeText(outcome))
        m_context.boxes.error(this, m_context.texts[*text]);
}

void TFLoRa_Set_Access::ClickCell(GridView& grid, int row, int column) {
    // A click in the number column selects the whole row.
    if (column == 0)
        grid.selectGridRow(row);
}

void TFLoRa_Set_Access::DblClickCell(GridView& grid, int row, int column) {
    // The user's auto-size option from AppState is passed along with the cell.
    Auto_Size_Grid_Column(grid, row, column, m_context.state.doubleClickAutoSize);
}

void TFLoRa_Set_Access::KeyPress(GridView& grid, int& key) {
    // key is passed by reference, so the called helper can change the key the grid goes on to
    // handle.
    Jump_Next_Grid_Field(grid, key, m_context.state.enableJumpFieldTables);
}

QString TFLoRa_Set_Access::GridHint(int row, int column) const {
    // By the column's place among all columns: a hidden FPort column shifts nothing.
    const QStringList& hints = visiblePage() == RulesPage::Uplink ? Hint_UpLink : Hint_DownLink;
    // Only the header row has hints, and column 0 has none. For uplink, column 9 gives hints[8],
    // while column 0, column 10 or any data row gives an empty string.
    if (row != 0 || column < 1 || column > hints.size())
        return {};
    return hints[column - 1];
}

} // namespace vaduvizu
