// Small helpers the page engine's procedures share.
#pragma once

#include <QString>

#include "core/Contracts.h"
#include "core/LogError.h"
#include "core/PrintControlVariables.h"

namespace KOLVEPreview {

// The host's grid; 91 when none was given.
GridControl& SourceGrid();

// Source text of a page-engine procedure: "9007.<name>".
QString EngineSource(const char* procedure);

// Lets pending window messages through (keeps the windows painted).
void LetMessagesThrough();

}  // namespace KOLVEPreview
