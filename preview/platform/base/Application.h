// The Qt application object the print side needs. A host that has none gets
// one; a host whose application object cannot show widgets is told so.
#pragma once

namespace KOLVEPreview {

// Creates a QApplication when there is no application object yet. Raises
// PlatformError 429 when the application object is not a QApplication.
void EnsureApplication();

}  // namespace KOLVEPreview
