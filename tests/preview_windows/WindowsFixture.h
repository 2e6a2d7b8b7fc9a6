// The windows under test: the real four windows, a recording printer, a
// source grid of numbered cells, and recorders for the message boxes and the
// print-setup dialog. Modal windows are driven from inside their own loop.
#pragma once

#include <gtest/gtest.h>

#include <KOLVEPreview/IPrinter.h>
#include <KOLVEPreview/VSFlexGrid.h>

#include <QApplication>
#include <QStringList>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

#include "core/PrintControlVariables.h"
#include "platform/forms/MessageBox.h"
#include "platform/print/PrintSetupDialog.h"
#include "platform/print/Printer.h"
#include "windows/frmPageSelection.h"
#include "windows/frmPageSettings.h"
#include "windows/frmPreview.h"
#include "windows/frmPrintStatus.h"

namespace KOLVEPreview::testing {

// Runs `body` as soon as the event loop that is about to start (a modal
// window's) picks it up.
void WhenShown(std::function<void()> body);

// Every text drawn in a picture, pictures placed in it included, in order.
QStringList TextsOf(const Picture& picture);
// The first text op with this text, positions relative to the picture (a
// placed picture's texts are offset by its position, not scaled).
const ops::Text* FindText(const Picture& picture, const QString& text, double* x = nullptr,
                          double* y = nullptr);

class WindowsTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A report of `dataRows` rows under one heading row and `dataCols`
    // columns beside the row-heading column; cell text "r<row>c<col>".
    void MakeReport(int dataRows, int dataCols);

    frmPreview& Preview() { return static_cast<frmPreview&>(Settings().frmPreview()); }
    frmPrintStatus& PrintStatus() {
        return static_cast<frmPrintStatus&>(Settings().frmPrintStatus());
    }
    frmPageSettings& PageSettings() {
        return static_cast<frmPageSettings&>(Settings().frmPageSettings());
    }
    frmPageSelection& PageSelection() {
        return static_cast<frmPageSelection&>(Settings().frmPageSelection());
    }

    // Shows the preview modally through IPrinter and runs `body` while it
    // is shown; closes it afterwards if `body` left it open.
    void WithPreview(const std::function<void(frmPreview&)>& body);
    // Clicks a button of a window the way a user does.
    static void Click(QWidget& button);
    static void PressEscape(QWidget& target);

    // Saves what the window shows into <build>/test-output/<name>.png.
    static void SavePng(QWidget& widget, const QString& name);

    Printer* printer = nullptr;
    std::unique_ptr<VSFlexGrid> grid;
    std::unique_ptr<IPrinter> component;
    std::vector<MessageBoxRequest> messages;
    std::vector<PrintSetupRequest> setupRequests;
    // The print-setup dialog's answer; by default cancelled.
    std::function<PrintSetupAnswer(const PrintSetupRequest&)> answerSetup;

  private:
    std::unique_ptr<ScopedMessageBoxHandler> messageHandler_;
};

}  // namespace KOLVEPreview::testing
