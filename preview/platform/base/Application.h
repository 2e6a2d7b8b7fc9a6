// The Qt application object the print side needs. A host that has none gets
// one, on the library's own user-interface thread (platform/base/UiThread.h);
// a host whose application object cannot show widgets is told so.
#pragma once

namespace KOLVEPreview {

// Makes sure a QApplication exists. Raises PlatformError 429 when the
// application object is not a QApplication.
void EnsureApplication();

}  // namespace KOLVEPreview
