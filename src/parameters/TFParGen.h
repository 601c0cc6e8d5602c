#pragma once

#include "texts/TextTable.h"
#include "widgets/AppContext.h"
#include "widgets/PlaceholderDialog.h"

namespace vaduvizu {

// Placeholder for the communication parameters dialog; its controls arrive with the dialog itself.
class TFParGen : public PlaceholderDialog {
public:
    explicit TFParGen(AppContext& context, QWidget* parent = nullptr)
        : PlaceholderDialog(
              QStringLiteral("TFParGen"), [&context] { return context.texts[400]; }, parent) {}
};

} // namespace vaduvizu
