#pragma once

#include "texts/TextTable.h"
#include "widgets/AppContext.h"
#include "widgets/PlaceholderDialog.h"

namespace vaduvizu {

// Placeholder for the update dialog; its controls arrive with the dialog itself.
class TFBoot : public PlaceholderDialog {
public:
    explicit TFBoot(AppContext& context, QWidget* parent = nullptr)
        : PlaceholderDialog(
              QStringLiteral("TFBoot"), [&context] { return context.texts[1002]; }, parent) {}
};

} // namespace vaduvizu
