#pragma once

#include "widgets/DialogBase.h"

class QLabel;
class QPushButton;

namespace vaduvizu {

struct AppContext;
class ClickableLabel;

// The About box: the product's identity in fixed English texts (never translated).
class TFAbout : public DialogBase {
    Q_OBJECT
public:
    explicit TFAbout(AppContext& context, QWidget* parent = nullptr,
                     Creation creation = Creation::Now);

    // The texts of the box are fixed: a language switch leaves them as they are.
    void Set_Lang() override;

protected:
    // Writes the values into their labels.
    void FormShow() override;

private:
    void FormCreate();
    // Opens the maker's home page; also the click handler of the picture.
    void Label4Click();

    AppContext& m_context;
    ClickableLabel* I_Logo = nullptr;
    QLabel* L_Software = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QLabel* L_Caption_SW_Code = nullptr;
    QLabel* L_Caption_Version = nullptr;
    QLabel* L_Caption_Doc_Code = nullptr;
    QLabel* L_SW_Code = nullptr;
    QLabel* L_Version = nullptr;
    QLabel* L_Doc_Code = nullptr;
    ClickableLabel* Label4 = nullptr;
    QPushButton* Btn_OK = nullptr;
};

} // namespace vaduvizu
