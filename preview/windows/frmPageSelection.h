// The page selection dialog: print all pages or only the page on screen.
// Every way out unloads it, so each showing starts on "Print All Pages".
#pragma once

#include <QPointer>

#include "core/WindowInterfaces.h"
#include "platform/forms/Form.h"

class QPushButton;
class QRadioButton;

namespace KOLVEPreview {

class frmPageSelection final : public Form, public PageSelectionWindow {
  public:
    frmPageSelection();

    bool IsLoaded() const override { return Form::IsLoaded(); }
    void ShowModal() override { Form::ShowModal(); }
    void Unload() override { Form::Unload(); }
    QWidget* OwnerWidget() override { return &Widget(); }

    QRadioButton& opPageSelection1();
    QRadioButton& opPageSelection2();
    QPushButton& OKButton();
    QPushButton& CancelButton();

  protected:
    void CreateControls(QWidget& client) override;
    void OnLoad() override;
    void OnActivate() override;
    void OnKeyDown(int& keyCode, int shift) override;
    void OnUnload(bool& cancel) override;

  private:
    void Answer(PageChoice choice);

    QPointer<QRadioButton> op1_, op2_;
    QPointer<QPushButton> ok_, cancel_;
    bool answered_ = false;
};

}  // namespace KOLVEPreview
