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
#include "rules/Project.h"
#include "texts/TextTable.h"
#include "widgets/Accessibility.h"
#include "widgets/AppContext.h"
#include "widgets/GeneralErrorHandler.h"
#include "widgets/NamedChild.h"
#include "widgets/UserInputBlocker.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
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

// The file beside the device folders that keeps the list a fleet was prepared from.
constexpr const char* DeviceListFileName = "devices.csv";

// The three dots of the buttons that choose a path.
const QString ChooseCaption = QStringLiteral("…");

// The device table's model: the progress and the outcome are the window's to write.
class FleetTableModel : public GridTableModel {
public:
    using GridTableModel::GridTableModel;
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags flags = GridTableModel::flags(index);
        if (index.column() >= TFFleet::ProgressColumn)
            flags &= ~Qt::ItemIsEditable;
        return flags;
    }
};

int tableColumn(fleet::DeviceColumn column) {
    return TFFleet::FirstDeviceColumn + static_cast<int>(column);
}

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
    case Kind::SaveList:
        break;
    }
    return QFileDialog::getSaveFileName(parent, QString(), suggested, csv);
}

} // namespace

TFFleet::TFFleet(AppContext& context, QWidget* parent, Creation creation)
    : DialogBase(QStringLiteral("TFFleet"), parent), m_context(context),
      m_choosePath(defaultChooser) {
    createControls(creation, [this] { FormCreate(); });
}

TFFleet::~TFFleet() {
    // The view and the model read the table, which goes before the dialog's children do.
    delete SG_Devices;
    delete m_model;
}

void TFFleet::FormCreate() {
    L_SW_Desc = addTitlePanel().description;

    auto* paths = new QGridLayout;
    bodyLayout()->addLayout(paths);
    const auto pathRow = [this, paths](int row, QLabel*& label, const char* labelName,
                                       QLineEdit*& edit, const char* editName, QPushButton*& button,
                                       const char* buttonName) {
        label = namedChild<QLabel>(this, labelName);
        edit = namedChild<QLineEdit>(this, editName);
        button = namedChild<QPushButton>(this, buttonName);
        button->setAutoDefault(false);
        label->setBuddy(edit);
        paths->addWidget(label, row, 0);
        paths->addWidget(edit, row, 1);
        paths->addWidget(button, row, 2);
    };
    pathRow(0, L_Template, "L_Template", E_Template, "E_Template", Btn_Template, "Btn_Template");
    pathRow(1, L_Output, "L_Output", E_Output, "E_Output", Btn_Output, "Btn_Output");
    connect(Btn_Template, &QPushButton::clicked, this, &TFFleet::Btn_TemplateClick);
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

    for (std::size_t i = 0; i < fleet::DeviceColumnNames.size(); ++i)
        m_table.setCell(0, FirstDeviceColumn + static_cast<int>(i),
                        QString::fromLatin1(fleet::DeviceColumnNames[i]));
    m_table.setCell(1, 0, QStringLiteral("1"));
    m_model = new FleetTableModel(m_table, this);
    SG_Devices = namedChild<GridView>(this, "SG_Devices");
    SG_Devices->setGridModel(m_model);
    SG_Devices->horizontalHeader()->setStretchLastSection(true);
    L_Devices->setBuddy(SG_Devices);
    bodyLayout()->addWidget(SG_Devices, 1);
    // Ctrl+V on the table pastes rows; a cell being edited takes its own paste first.
    auto* pasteRows = new QAction(SG_Devices);
    pasteRows->setObjectName(QStringLiteral("A_Paste"));
    pasteRows->setShortcut(QKeySequence::Paste);
    pasteRows->setShortcutContext(Qt::WidgetShortcut);
    SG_Devices->addAction(pasteRows);
    connect(pasteRows, &QAction::triggered, this, &TFFleet::Btn_PasteClick);

    auto* progress = new QHBoxLayout;
    bodyLayout()->addLayout(progress);
    PB_Overall = namedChild<QProgressBar>(this, "PB_Overall");
    PB_Overall->setRange(0, 1);
    PB_Overall->setValue(0);
    progress->addWidget(PB_Overall, 1);
    L_Status = namedChild<QLabel>(this, "L_Status");
    L_Status->setWordWrap(true);
    L_Status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bodyLayout()->addWidget(L_Status);

    Btn_Prepare = addButton(QStringLiteral("Btn_Prepare"));
    Btn_Close = addButton(QStringLiteral("Btn_Close"));
    connect(Btn_Prepare, &QPushButton::clicked, this, &TFFleet::Btn_PrepareClick);
    connect(Btn_Close, &QPushButton::clicked, this, &QDialog::reject);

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
    const std::pair<QPushButton*, int> buttons[] = {
        {Btn_AddRow, TextAddRow}, {Btn_DeleteRow, TextRemoveRow}, {Btn_Paste, TextPaste},
        {Btn_Load, TextLoadList}, {Btn_SaveList, TextSaveList},   {Btn_Prepare, TextPrepare},
        {Btn_Close, TextClose},
    };
    QStringList captions;
    for (const auto& [button, text] : buttons)
        captions << t[text];
    const QStringList shown = withMnemonics(captions);
    for (std::size_t i = 0; i < std::size(buttons); ++i)
        buttons[i].first->setText(shown[static_cast<qsizetype>(i)]);
    Btn_Prepare->setToolTip(t[TextPrepareHint]);
    m_table.setCell(0, ProgressColumn, t[TextProgress]);
    m_table.setCell(0, OutcomeColumn, t[TextOutcome]);
    m_model->cellsChanged(0, 0);
    nameInputsByTheirLabels(*this);
}

void TFFleet::FormShow() {
    // The active project is the template, unless the user chose another one.
    const QString active = m_context.state.activeProjectFolder;
    if (!active.isEmpty() &&
        (E_Template->text().isEmpty() || E_Template->text() == m_defaultTemplate)) {
        m_defaultTemplate = QDir::toNativeSeparators(active);
        E_Template->setText(m_defaultTemplate);
    }
    if (E_Output->text().isEmpty() || E_Output->text() == m_defaultOutput) {
        m_defaultOutput = defaultOutputFolder(E_Template->text());
        E_Output->setText(m_defaultOutput);
    }
}

QString TFFleet::defaultOutputFolder(const QString& templateFolder) const {
    const QString name = QFileInfo(QDir::fromNativeSeparators(templateFolder)).fileName();
    if (name.isEmpty() || m_context.state.projectsFolder.isEmpty())
        return QString();
    // Beside the projects folder, so that the open dialog does not list the plant as a project.
    const QString beside = QFileInfo(m_context.state.projectsFolder).absolutePath();
    return QDir::toNativeSeparators(joinPath(beside, name + QStringLiteral("-plant")));
}

void TFFleet::Btn_TemplateClick() {
    const QString chosen = m_choosePath(this, PathKind::TemplateFolder, E_Template->text());
    if (chosen.isEmpty())
        return;
    E_Template->setText(QDir::toNativeSeparators(chosen));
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

void TFFleet::setDeviceRowCount(int rowCount) {
    const int before = m_table.rowCount();
    const int after = std::max(rowCount, 1) + 1;
    if (after == before)
        return;
    m_model->replaceTable([&] {
        m_table.setRowCount(after);
        for (int row = before; row < after; ++row)
            m_table.setCell(row, 0, QString::number(row));
    });
}

std::vector<std::pair<int, fleet::DeviceValues>> TFFleet::deviceRows() const {
    std::vector<std::pair<int, fleet::DeviceValues>> rows;
    for (int row = 1; row < m_table.rowCount(); ++row) {
        fleet::DeviceValues values;
        bool any = false;
        for (int i = 0; i < fleet::DeviceColumnCount; ++i) {
            values[static_cast<std::size_t>(i)] =
                m_table.cell(row, FirstDeviceColumn + i).trimmed();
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
    const int at = current > 0 ? current + 1 : m_table.rowCount();
    m_model->replaceTable([&] {
        m_table.setRowCount(m_table.rowCount() + 1);
        for (int row = m_table.rowCount() - 1; row > at; --row)
            for (int column = 1; column < ColumnCount; ++column)
                m_table.setCell(row, column, m_table.cell(row - 1, column));
        for (int column = 1; column < ColumnCount; ++column)
            m_table.setCell(at, column, QString());
        m_table.setCell(m_table.rowCount() - 1, 0, QString::number(m_table.rowCount() - 1));
    });
    SG_Devices->setCurrentGridCell(at, tableColumn(fleet::DeviceColumn::Name));
}

void TFFleet::Btn_DeleteRowClick() {
    const int current = SG_Devices->currentGridRow();
    if (current <= 0)
        return;
    m_model->replaceTable([&] {
        for (int row = current; row + 1 < m_table.rowCount(); ++row)
            for (int column = 1; column < ColumnCount; ++column)
                m_table.setCell(row, column, m_table.cell(row + 1, column));
        if (m_table.rowCount() > 2) {
            m_table.setRowCount(m_table.rowCount() - 1);
        } else {
            for (int column = 1; column < ColumnCount; ++column)
                m_table.setCell(1, column, QString());
        }
    });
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
    const auto firstColumn =
        currentColumn >= FirstDeviceColumn && currentColumn < ProgressColumn
            ? static_cast<fleet::DeviceColumn>(currentColumn - FirstDeviceColumn)
            : fleet::DeviceColumn::Name;
    const fleet::PastedRows pasted = fleet::parsePastedRows(text, firstColumn);
    if (pasted.rows.empty()) {
        m_context.boxes.warning(this, t[TextNothingToPaste]);
        return;
    }
    // From the current row on; with no current row, after the last row that holds a device.
    int first = SG_Devices->currentGridRow();
    if (first <= 0) {
        const auto rows = deviceRows();
        first = rows.empty() ? 1 : rows.back().first + 1;
    }
    const int last = first + static_cast<int>(pasted.rows.size()) - 1;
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
    m_model->cellsChanged(first, last);
    SG_Devices->setCurrentGridCell(first, pasted.headerTaken ? FirstDeviceColumn
                                                             : tableColumn(firstColumn));
    if (pasted.cellsLeftOut > 0)
        m_context.boxes.warning(this, t[TextCellsLeftOut] + QString::number(pasted.cellsLeftOut));
}

void TFFleet::Btn_LoadClick() {
    const QString path = m_choosePath(this, PathKind::OpenList, E_Output->text());
    if (path.isEmpty())
        return;
    guarded(this, m_context.boxes, [&] {
        const fleet::DeviceList list = fleet::readDeviceList(path);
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
        clearResults();
    });
}

void TFFleet::Btn_SaveListClick() {
    const QString path = m_choosePath(this, PathKind::SaveList, E_Output->text());
    if (path.isEmpty())
        return;
    guarded(this, m_context.boxes, [&] {
        std::vector<fleet::DeviceValues> rows;
        for (auto& [row, values] : deviceRows())
            rows.push_back(std::move(values));
        // A list may hold keys.
        saveFile(path, fleet::deviceListCsv(rows), FileAccess::OwnerOnly);
    });
}

void TFFleet::clearResults() {
    for (int row = 1; row < m_table.rowCount(); ++row) {
        m_table.setCell(row, ProgressColumn, QString());
        m_table.setCell(row, OutcomeColumn, QString());
    }
    m_model->cellsChanged(1, m_table.rowCount() - 1);
    PB_Overall->setRange(0, 1);
    PB_Overall->setValue(0);
    L_Status->clear();
}

void TFFleet::selectCell(int row, fleet::DeviceColumn column) {
    SG_Devices->setCurrentGridCell(row, tableColumn(column));
    SG_Devices->scrollTo(m_model->gridIndex(row, tableColumn(column)));
    SG_Devices->setFocus();
}

void TFFleet::Btn_PrepareClick() {
    const TextTable& t = m_context.texts;
    clearResults();
    guarded(this, m_context.boxes, [&] {
        const QString templateFolder = QDir::fromNativeSeparators(E_Template->text().trimmed());
        const QString outputFolder = QDir::fromNativeSeparators(E_Output->text().trimmed());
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
                if (error.line <= 0)
                    continue;
                auto column = fleet::DeviceColumn::Name;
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
        const QByteArray listBytes = fleet::deviceListCsv(listed);
        // The plan names each device by its line in the kept list, as for a list the command
        // prepares; the table's rows stay as they are.
        const fleet::DeviceList kept = fleet::parseDeviceList(listBytes);
        if (kept.rows.size() != check.devices.size())
            throw std::logic_error("TFFleet: the kept list does not read back");
        for (std::size_t i = 0; i < check.devices.size(); ++i)
            check.devices[i].line = kept.rows[i].line;
        if (!QDir().mkpath(outputFolder))
            throw FileError(QStringLiteral("Cannot create the folder \"%1\"")
                                .arg(QDir::toNativeSeparators(outputFolder)));
        const QString listPath = joinPath(outputFolder, QLatin1String(DeviceListFileName));
        saveFile(listPath, listBytes, FileAccess::OwnerOnly);

        PB_Overall->setRange(0, static_cast<int>(check.devices.size()));
        PB_Overall->setValue(0);
        int done = 0;
        UserInputBlocker busy;
        const fleet::FleetPlan plan = fleet::writeFleet(
            check, templateProject, outputFolder, listPath, [&](const fleet::PlanDevice&) {
                const int row = rows[static_cast<std::size_t>(done)].first;
                m_table.setCell(row, OutcomeColumn, t[TextPreparedOutcome]);
                m_model->cellsChanged(row, row);
                PB_Overall->setValue(++done);
                QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            });
        L_Status->setText(t[TextPrepared] + QString::number(plan.devices.size()) +
                          QStringLiteral(" → ") + QDir::toNativeSeparators(outputFolder));
    });
}

} // namespace vaduvizu
