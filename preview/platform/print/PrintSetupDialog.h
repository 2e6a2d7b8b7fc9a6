// The print-setup dialog: pick the printer, its paper size, orientation,
// copies and duplex. It runs through a per-thread handler, so tests and hosts
// can answer it; the default handler shows PrintSetupForm modally.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QComboBox;
class QRadioButton;
class QSpinBox;

namespace KOLVEPreview {

// What the dialog starts from: the current printer and its settings (a paper
// size or copies of 0 means "as the printer has it").
struct PrintSetupRequest {
    QWidget* owner = nullptr;
    int flags = 0;
    QString deviceName;
    int orientation = 1;
    int paperSize = 0;
    int copies = 0;
    int duplex = 1;
};

// The user's choice. When `confirmed` is false the other fields mean nothing.
struct PrintSetupAnswer {
    bool confirmed = false;
    QString deviceName;
    int orientation = 1;  // 1 portrait, 2 landscape
    int paperSize = 9;    // paper size code
    int copies = 1;
    int duplex = 1;  // 1 simplex, 2 long edge, 3 short edge
};

using PrintSetupHandler = std::function<PrintSetupAnswer(const PrintSetupRequest&)>;

class PrintSetupDialog {
  public:
    // Runs the dialog through this thread's handler.
    static PrintSetupAnswer Run(const PrintSetupRequest& request);
    // A request filled from the current printer (empty without one).
    static PrintSetupRequest FromCurrentPrinter(QWidget* owner = nullptr, int flags = 0);

    // Replaces the handler on this thread; an empty handler restores the
    // default.
    static void SetHandler(PrintSetupHandler handler);
    // The default handler: shows PrintSetupForm modally.
    static PrintSetupAnswer ShowForm(const PrintSetupRequest& request);
};

// The dialog itself: the printers collection, paper size, orientation,
// copies and duplex, with OK and Cancel.
class PrintSetupForm : public QDialog {
    Q_OBJECT
  public:
    explicit PrintSetupForm(const PrintSetupRequest& request, QWidget* parent = nullptr);
    // The choice as the controls hold it; `confirmed` as the dialog closed.
    PrintSetupAnswer Answer() const;

    QComboBox* PrinterList() const { return printer_; }
    QComboBox* PaperList() const { return paper_; }
    QRadioButton* PortraitButton() const { return portrait_; }
    QRadioButton* LandscapeButton() const { return landscape_; }
    QSpinBox* CopiesBox() const { return copies_; }
    QComboBox* DuplexList() const { return duplex_; }

  private:
    QComboBox* printer_;
    QComboBox* paper_;
    QRadioButton* portrait_;
    QRadioButton* landscape_;
    QSpinBox* copies_;
    QComboBox* duplex_;
};

}  // namespace KOLVEPreview
