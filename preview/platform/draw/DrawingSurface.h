// What the component draws on: the printer and the picture boxes. Lengths are
// twips with the origin at the top left of the drawing area; font sizes are
// points; colour 0 is black. Every operation may raise PlatformError.
#pragma once

#include <QString>

#include "platform/draw/Picture.h"

namespace KOLVEPreview {

class DrawingSurface {
  public:
    virtual ~DrawingSurface() = default;

    virtual double ScaleWidth() const = 0;
    virtual double ScaleHeight() const = 0;

    virtual double CurrentX() const = 0;
    virtual double CurrentY() const = 0;
    virtual void SetCurrentX(double x) = 0;
    virtual void SetCurrentY(double y) = 0;

    virtual QString FontName() const = 0;
    virtual double FontSize() const = 0;
    virtual bool FontBold() const = 0;
    virtual void SetFontName(const QString& name) = 0;
    virtual void SetFontSize(double points) = 0;
    virtual void SetFontBold(bool bold) = 0;

    // Size of a text in the current font.
    virtual double TextWidth(const QString& text) const = 0;
    virtual double TextHeight(const QString& text) const = 0;

    // One line of text, its top left at the current position; afterwards
    // CurrentX is 0 and CurrentY is below the line (the next line's start).
    virtual void Print(const QString& text) = 0;
    // A line from (x1, y1) to (x2, y2); afterwards the current position is (x2, y2).
    virtual void Line(double x1, double y1, double x2, double y2, unsigned color = 0) = 0;
    // A picture at its own size with its top left at (x, y).
    virtual void PaintPicture(const Picture& picture, double x, double y) = 0;
};

// The printer: a drawing surface plus the sheet and the job.
class PrinterSurface : public DrawingSurface {
  public:
    virtual double Width() const = 0;   // the whole sheet
    virtual double Height() const = 0;  // the whole sheet
    virtual QString DeviceName() const = 0;
    virtual int Orientation() const = 0;  // 1 portrait, 2 landscape
    virtual void SetOrientation(int orientation) = 0;
    virtual int PaperSize() const = 0;  // 1 letter, 9 A4 (the familiar codes)
    virtual void SetPaperSize(int paperSize) = 0;
    virtual int Copies() const = 0;
    virtual void SetCopies(int copies) = 0;
    virtual int Duplex() const = 0;  // 1 simplex, 2 long edge, 3 short edge
    virtual void SetDuplex(int duplex) = 0;
    // Later drawing goes on a new sheet; a NewPage that nothing is drawn
    // after adds no sheet.
    virtual void NewPage() = 0;
    // Ends the job and hands it to the spooler.
    virtual void EndDoc() = 0;
};

}  // namespace KOLVEPreview
