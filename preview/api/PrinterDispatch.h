// IPrinter behind the dispatch interface: names and identifiers of _IPrinter,
// arguments as Variants.
#pragma once

#include <KOLVEPreview/Dispatch.h>
#include <KOLVEPreview/IPrinter.h>

namespace KOLVEPreview {

class PrinterDispatch final : public Dispatch {
  public:
    DISPID GetIDsOfNames(const QString& name) const override;
    Variant Invoke(DISPID dispid, InvokeKind kind, const std::vector<Variant>& args) override;

    IPrinter& Object() { return printer_; }

  private:
    IPrinter printer_;
};

}  // namespace KOLVEPreview
