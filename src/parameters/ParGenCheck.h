#pragma once

#include "parameters/ParGenForm.h"
#include "texts/TextTable.h"

#include <QString>
#include <optional>

namespace vaduvizu {

// The input check run by OK (the dialog's Controllo_Dati): the checks in their fixed order; the
// message of the first one that fails (to show in an error box), or nullopt when the form may be
// saved. No control takes the focus on a failure.
std::optional<QString> checkParameterForm(const ParGenForm& form, const TextTable& texts);

} // namespace vaduvizu
