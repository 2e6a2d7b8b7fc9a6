/*
 * Shared steps of the page engine: checked access to the host's grid, source texts for error
 * reports, and event processing.
 */
#include "engine/EngineCommon.h"

#include <QCoreApplication>

namespace KOLVEPreview {

GridControl& SourceGrid() {
    GridControl* grid = Settings().objSourceGrid;
    if (grid == nullptr) {
        throw PlatformError(kErrObjectNotSet, "Object variable or With block variable not set");
    }
    return *grid;
}

QString EngineSource(const char* procedure) {
    return SourceText(Module::kPageEngine, QLatin1String(procedure));
}

void LetMessagesThrough() {
    // Without an application there are no events to process.
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::processEvents();
    }
}

}  // namespace KOLVEPreview
