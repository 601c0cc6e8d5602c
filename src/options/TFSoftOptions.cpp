/*
 * Runs the options dialog over the shared application context. FormCreate builds three tab pages,
 * and Set_Lang fills their texts from the context's text table. FormShow loads the stored options
 * and the list of language files, paged six at a time. Picking a language loads its texts at once
 * but leaves the current language in the state unchanged. Btn_OKClick is the only method that
 * writes the options back into the application state; Cancel only rejects.
 */
#include "options/TFSoftOptions.h"

#include "about/VersionCheck.h"
#include "common/AppState.h"
#include "platform/MessageBoxes.h"
#include "platform/UrlOpener.h"
#include "texts/LanguageFile.h"
#include "texts/LanguageList.h"
#include "texts/TextTable.h"
#include "widgets/Accessibility.h"
#include "widgets/AppContext.h"
#include "widgets/ClickableLabel.h"
#include "widgets/NamedChild.h"
#include "widgets/WrappingCheckBox.h"

#include <QBitmap>
#include <QCheckBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vaduvizu {

namespace {

// A flag picture drawn transparent: the colour of its bottom-left pixel is left out.
QPixmap transparentPicture(const QString& path) {
    // A path that cannot be loaded gives a null picture, returned unmasked; Update_Lang_Page then
    // hides that icon.
    QPixmap picture(path);
    if (picture.isNull())
        return picture;
    const QImage image = picture.toImage();
    // The bottom-left pixel is taken as the background colour, so every pixel of that exact colour
    // becomes transparent, not only the border.
    const QColor background = image.pixelColor(0, image.height() - 1);
    picture.setMask(picture.createMaskFromColor(background, Qt::MaskInColor));
    return picture;
}

} // namespace

TFSoftOptions::TFSoftOptions(AppContext& context, QWidget* parent, Creation creation)
    : DialogBase("TFSoftOptions", parent), m_context(context) {
    // FormCreate is handed to createControls rather than called here; the creation argument is
    // passed on with it.
    createControls(creation, [this] { FormCreate(); });
}

void TFSoftOptions::FormCreate() {
    resize(509, 373);

    // L_SW_Code is kept from the title panel, but Set_Lang sets text only on the description
    // label.
    const TitlePanel title = addTitlePanel();
    L_SW_Code = title.code;
    L_SW_Desc = title.description;

    PC_Options = namedChild<QTabWidget>(this, "PC_Options");

    // Language page: six slots in two columns of three, paging buttons below.
    TS_Language = namedChild<QWidget>(PC_Options, "TS_Language");
    auto* languageLayout = new QVBoxLayout(TS_Language);
    L_Sel_Lang = namedChild<QLabel>(TS_Language, "L_Sel_Lang");
    L_Sel_Lang->setWordWrap(true);
    languageLayout->addWidget(L_Sel_Lang);
    auto* slotGrid = new QGridLayout;
    // Slot k answers to LangClick(k + 1), because LangClick counts slots from 1.
    for (int k = 0; k < LanguageSlotsPerPage; ++k) {
        const QString number = QString::number(k + 1);
        I_L[k] = namedChild<ClickableLabel>(TS_Language, "I_L" + number);
        I_L[k]->setFixedSize(48, 48);
        I_L[k]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        L_L[k] = namedChild<ClickableLabel>(TS_Language, "L_L" + number);
        // Slots 0 to 2 fill rows 0 to 2 of grid column 0, and slots 3 to 5 fill column 2; each
        // name label sits right of its icon, in column 1 or 3.
        const int row = k % 3;
        const int column = (k / 3) * 2;
        slotGrid->addWidget(I_L[k], row, column);
        slotGrid->addWidget(L_L[k], row, column + 1);
        connect(I_L[k], &ClickableLabel::clicked, this, [this, k] { LangClick(k + 1); });
        connect(L_L[k], &ClickableLabel::clicked, this, [this, k] { LangClick(k + 1); });
    }
    // Only the label columns stretch, so the 48-pixel icon columns keep their width.
    slotGrid->setColumnStretch(1, 1);
    slotGrid->setColumnStretch(3, 1);
    languageLayout->addLayout(slotGrid);
    languageLayout->addStretch();
    auto* paging = new QHBoxLayout;
    Btn_Prev = namedChild<QPushButton>(TS_Language, "Btn_Prev");
    L_Page_Lang = namedChild<QLabel>(TS_Language, "L_Page_Lang");
    L_Page_Lang->setAlignment(Qt::AlignCenter);
    Btn_Next = namedChild<QPushButton>(TS_Language, "Btn_Next");
    paging->addWidget(Btn_Prev);
    paging->addWidget(L_Page_Lang, 1);
    paging->addWidget(Btn_Next);
    languageLayout->addLayout(paging);
    // Both paging buttons share Btn_NextClick, which keeps the page between 1 and the page count.
    connect(Btn_Prev, &QPushButton::clicked, this, [this] { Btn_NextClick(false); });
    connect(Btn_Next, &QPushButton::clicked, this, [this] { Btn_NextClick(true); });

    // Connection options page. Long translations wrap instead of widening the dialog.
    TS_Con_Options = namedChild<QWidget>(PC_Options, "TS_Con_Options");
    auto* connectionLayout = new QVBoxLayout(TS_Con_Options);
    CB_En_Con = namedChild<WrappingCheckBox>(TS_Con_Options, "CB_En_Con");
    CB_Update = namedChild<WrappingCheckBox>(TS_Con_Options, "CB_Update");
    Btn_Check_Update = namedChild<QPushButton>(TS_Con_Options, "Btn_Check_Update");
    LL_Check_Update = namedChild<QLabel>(TS_Con_Options, "LL_Check_Update");
    LL_Check_Update->setWordWrap(true);
    // Links are not opened by the label itself: linkActivated reaches LL_Check_UpdateLinkClick,
    // which opens them through the context's URL opener.
    LL_Check_Update->setOpenExternalLinks(false);
    LL_Check_Update->setTextInteractionFlags(Qt::LinksAccessibleByMouse |
                                             Qt::LinksAccessibleByKeyboard);
    connectionLayout->addWidget(CB_En_Con);
    auto* indented = new QHBoxLayout;
    indented->addSpacing(20);
    indented->addWidget(CB_Update);
    connectionLayout->addLayout(indented);
    auto* checkRow = new QHBoxLayout;
    checkRow->addWidget(Btn_Check_Update);
    checkRow->addStretch();
    connectionLayout->addLayout(checkRow);
    connectionLayout->addWidget(LL_Check_Update);
    connectionLayout->addStretch();
    connect(Btn_Check_Update, &QPushButton::clicked, this, [this] { Btn_Check_UpdateClick(); });
    connect(LL_Check_Update, &QLabel::linkActivated, this,
            [this](const QString& link) { LL_Check_UpdateLinkClick(link); });

    // Software settings page.
    TS_Soft_Settings = namedChild<QWidget>(PC_Options, "TS_Soft_Settings");
    auto* settingsLayout = new QVBoxLayout(TS_Soft_Settings);
    CB_Soft_Set_Jump_Table =
        namedChild<WrappingCheckBox>(TS_Soft_Settings, "CB_Soft_Set_Jump_Table");
    CB_DoubleClick_Auto_Size =
        namedChild<WrappingCheckBox>(TS_Soft_Settings, "CB_DoubleClick_Auto_Size");
    settingsLayout->addWidget(CB_Soft_Set_Jump_Table);
    settingsLayout->addWidget(CB_DoubleClick_Auto_Size);
    settingsLayout->addStretch();

    // Tabs are added with empty captions; Set_Lang finds each page again with indexOf, so the
    // captions stay right if the tab order changes.
    PC_Options->addTab(TS_Language, QString());
    PC_Options->addTab(TS_Con_Options, QString());
    PC_Options->addTab(TS_Soft_Settings, QString());
    bodyLayout()->addWidget(PC_Options);

    // Each of the four boxes re-runs Update_CheckBox when toggled, keeping the update box and the
    // check button in step with the internet box.
    for (QCheckBox* box : {CB_En_Con, CB_Update, CB_Soft_Set_Jump_Table, CB_DoubleClick_Auto_Size})
        connect(box, &QCheckBox::toggled, this, [this] { CB_En_ConClick(); });

    Btn_OK = addButton("Btn_OK");
    Btn_OK->setDefault(true);
    Btn_Cancel = addButton("Btn_Cancel");
    connect(Btn_OK, &QPushButton::clicked, this, [this] { Btn_OKClick(); });
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Runs once at creation so every control has its text before the first show.
    Set_Lang();
}

void TFSoftOptions::Set_Lang() {
    const TextTable& t = m_context.texts;
    setWindowTitle(t[300]);
    L_SW_Desc->setText(t[301]);
    // Tab captions are set by page, not by index.
    PC_Options->setTabText(PC_Options->indexOf(TS_Language), t[302]);
    PC_Options->setTabText(PC_Options->indexOf(TS_Con_Options), t[303]);
    Btn_Prev->setText(t[307]);
    Btn_Next->setText(t[308]);
    CB_En_Con->setText(t[309]);
    CB_Update->setText(t[310]);
    Btn_Check_Update->setText(t[311]);
    Btn_OK->setText(t[312]);
    Btn_Cancel->setText(t[313]);
    PC_Options->setTabText(PC_Options->indexOf(TS_Soft_Settings), t[319]);
    CB_Soft_Set_Jump_Table->setText(t[320]);
    CB_DoubleClick_Auto_Size->setText(t[321]);
    Update_Lang_Labels();
    nameInputsByTheirLabels(*this);
}

void TFSoftOptions::FormShow() {
    // The picked language restarts from the stored current language on each showing, so a choice
    // left by a cancelled showing does not carry over.
    Language_In_Use = m_context.state.currentLanguage;
    Create_Lang_List();
    // setChecked below emits toggled only when a box changes, and that re-runs Update_CheckBox;
    // this call covers the case where no box changes.
    Update_CheckBox();
    // The result of an earlier version check is hidden on every new showing.
    LL_Check_Update->hide();
    PC_Options->setCurrentWidget(TS_Language);
    CB_En_Con->setChecked(m_context.state.enableInternet);
    CB_Update->setChecked(m_context.state.enableUpdate);
    CB_Soft_Set_Jump_Table->setChecked(m_context.state.enableJumpFieldTables);
    CB_DoubleClick_Auto_Size->setChecked(m_context.state.doubleClickAutoSize);
}

void TFSoftOptions::Create_Lang_List() {
    SL_Languages = vaduvizu::Create_Lang_List(m_context.state.languageFolder,
                                              m_context.state.shippedLanguageFolder);
    // The list is read from both folders again on each showing, and paging starts over at the
    // first page.
    Show_Page = 1;
    Update_Lang_Page();
}

void TFSoftOptions::Update_Lang_Labels() {
    const TextTable& t = m_context.texts;
    L_Sel_Lang->setText(t[304] + Language_In_Use);
    // Reads as a prefix text, the page number, a middle text and the page count; for example page
    // 2 of 3 shows 2 and 3 between those texts.
    L_Page_Lang->setText(t[305] + QString::number(Show_Page) + t[306] +
                         QString::number(languagePageCount(SL_Languages.size())));
}

void TFSoftOptions::Update_Lang_Page() {
    // The count comes from languagePageCount over the whole list; with six slots a page, eight
    // files give two pages.
    const int pages = languagePageCount(SL_Languages.size());
    Update_Lang_Labels();
    Btn_Prev->setVisible(Show_Page != 1);
    // With no language file at all there is no further page either.
    Btn_Next->setVisible(Show_Page < pages);

    // A page can hold fewer names than slots; the slots without a name are hidden whole.
    const QStringList names = languagesOnPage(SL_Languages, Show_Page);
    for (int k = 0; k < LanguageSlotsPerPage; ++k) {
        if (k >= names.size()) {
            I_L[k]->hide();
            L_L[k]->hide();
            continue;
        }
        L_L[k]->setText(names.at(k));
        L_L[k]->show();
        const QString flag = flagPicturePath(m_context.state.languageFolder, names.at(k),
                                             m_context.state.shippedLanguageFolder);
        // An empty flag path gives a null picture, so a language without a flag shows its name
        // with no icon.
        const QPixmap picture = flag.isEmpty() ? QPixmap() : transparentPicture(flag);
        I_L[k]->setPixmap(picture);
        I_L[k]->setVisible(!picture.isNull());
    }
}

void TFSoftOptions::Btn_NextClick(bool forward) {
    const int pages = languagePageCount(SL_Languages.size());
    // With three pages, Next on page 3 and Previous on page 1 leave the page as it is; the page is
    // redrawn either way.
    if (forward && Show_Page + 1 <= pages)
        ++Show_Page;
    else if (!forward && Show_Page - 1 > 0)
        --Show_Page;
    Update_Lang_Page();
}

void TFSoftOptions::LangClick(int slot) {
    // The slot is turned into an index into the whole list: page 2, slot 3 gives (2 - 1) * 6 + 3 -
    // 1 = 8. An index past the list's end is ignored.
    const qsizetype entry = qsizetype(Show_Page - 1) * LanguageSlotsPerPage + slot - 1;
    if (entry < 0 || entry >= SL_Languages.size())
        return;
    const QString newLanguage = languageName(SL_Languages.at(entry));

    const TextTable& t = m_context.texts;
    // The message joins the language in use and the new one; declining changes nothing.
    if (!m_context.boxes.confirm(this, t[316] + Language_In_Use + t[317] + newLanguage + t[318]))
        return;
    Language_In_Use = newLanguage;

    // The texts follow the new language at once; the current language changes only on OK.
    const QString remembered = m_context.state.currentLanguage;
    // Load_Texts takes the language from the state, so the state is switched for the load and then
    // given back its stored value.
    m_context.state.currentLanguage = newLanguage;
    Load_Texts(m_context.texts, m_context.state);
    m_context.state.currentLanguage = remembered;

    // When the context provides a changeLanguage hook it does the re-translation; otherwise only
    // this dialog's own texts are set again.
    if (m_context.changeLanguage)
        m_context.changeLanguage();
    else
        Set_Lang();
    // Runs after either path so the selected-language line names the new choice.
    Update_Lang_Labels();
}

void TFSoftOptions::Update_CheckBox() {
    // The update box can be used only while internet access is ticked, and the check button only
    // while both boxes are ticked.
    CB_Update->setEnabled(CB_En_Con->isChecked());
    Btn_Check_Update->setEnabled(CB_Update->isEnabled() && CB_Update->isChecked());
}

void TFSoftOptions::CB_En_ConClick() {
    Update_CheckBox();
}

bool TFSoftOptions::Check_Version() {
    return vaduvizu::Check_Version(m_context.http);
}

int TFSoftOptions::Conv_Version(const QString& text) {
    return vaduvizu::Conv_Version(text);
}

void TFSoftOptions::Btn_Check_UpdateClick() {
    // The request blocks this window until the answer or the time-out.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The override cursor is restored before any text is set, whatever Check_Version returns.
    const bool newer = Check_Version();
    QGuiApplication::restoreOverrideCursor();

    const TextTable& t = m_context.texts;
    if (newer) {
        // With a newer version the label shows one link to the download page; the address and the
        // text are HTML-escaped before they go into the markup.
        LL_Check_Update->setTextFormat(Qt::RichText);
        LL_Check_Update->setText(
            QStringLiteral("<a href=\"%1\">%2</a>")
                .arg(downloadPageUrl().toHtmlEscaped(), t[314].toHtmlEscaped()));
    } else {
        // Plain text, so markup characters in a translated message are shown as written.
        LL_Check_Update->setTextFormat(Qt::PlainText);
        LL_Check_Update->setText(t[315]);
    }
    LL_Check_Update->show();
}

void TFSoftOptions::LL_Check_UpdateLinkClick(const QString& link) {
    // The link comes from the label's own markup, built in Btn_Check_UpdateClick.
    m_context.urls.open(link);
}

void TFSoftOptions::Btn_OKClick() {
    AppState& state = m_context.state;
    // Takes the language picked in this showing, which LangClick kept out of the state until now.
    state.currentLanguage = Language_In_Use;
    state.enableInternet = CB_En_Con->isChecked();
    state.enableUpdate = CB_Update->isChecked(); // also when the box is disabled
    // The main window arms or stops its timer from these two after OK.
    state.enableJumpFieldTables = CB_Soft_Set_Jump_Table->isChecked();
    state.doubleClickAutoSize = CB_DoubleClick_Auto_Size->isChecked();
    accept();
}

} // namespace vaduvizu
