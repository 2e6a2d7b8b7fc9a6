#include "platform/FormsState.h"

namespace KOLVEPreview {

FormsThreadState& FormsState() {
    thread_local FormsThreadState state;
    return state;
}

}  // namespace KOLVEPreview
