#pragma once

#include "texts/TextTable.h"
#include "widgets/AppContext.h"
#include "widgets/PlaceholderDialog.h"

namespace vaduvizu {

// Placeholder for the rules editor; its controls arrive with the dialog itself.
class TFLoRa_Set_Access : public PlaceholderDialog {
public:
    explicit TFLoRa_Set_Access(AppContext& context, QWidget* parent = nullptr)
        : PlaceholderDialog(
              QStringLiteral("TFLoRa_Set_Access"), [&context] { return context.texts[1200]; },
              parent) {}
};

} // namespace vaduvizu
