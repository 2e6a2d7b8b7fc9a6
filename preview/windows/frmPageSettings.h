// The page number settings dialog: the page number on or off, and its corner.
// OK and Cancel hide it (it keeps the user's control states); Escape unloads
// it, so its next showing starts again from the stored position.
#pragma once

#include <QPointer>

#include "core/WindowInterfaces.h"
#include "platform/forms/Form.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace KOLVEPreview {

class frmPageSettings final : public Form, public PageSettingsWindow {
  public:
    frmPageSettings();

    bool IsLoaded() const override { return Form::IsLoaded(); }
    void ShowModal() override { Form::ShowModal(); }
    void Unload() override { Form::Unload(); }
    QWidget* OwnerWidget() override { return &Widget(); }

    // The controls; each loads the window when needed.
    QCheckBox& chkPageNo();
    QComboBox& cbPageAlign();
    QPushButton& cmdOption(int index);  // 0 OK, 1 Cancel

  protected:
    void CreateControls(QWidget& client) override;
    void OnLoad() override;
    void OnKeyDown(int& keyCode, int shift) override;

  private:
    void cmdOption_Click(int index);

    QPointer<QCheckBox> chkPageNo_;
    QPointer<QComboBox> cbPageAlign_;
    ControlArray<QPushButton> cmdOption_;
};

}  // namespace KOLVEPreview
