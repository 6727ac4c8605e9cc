#pragma once

#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>

#include "ShutterDrawing.h"

// One element of a report band. Geometry is in millimetres, relative to the band's top-left
// corner. Labels and data texts are left-aligned, size their width to their text and paint an
// opaque white background; the design width is kept for reference only.
struct ReportElement
{
    enum class Kind { Label, DataText, Image, SysDate, SysPageNumber, ShutterDrawing };
    enum class ImageMode {
        Stretch, // the picture fills the box, proportions ignored
        Clip     // drawn at its own size (pixels at 96 dpi), anchored top-left, cut at the box
    };

    Kind kind = Kind::Label;
    QString name;
    QRectF geometry; // mm
    QFont font;
    QString text;      // labels: the current text
    QString field;     // data texts: the field whose display text is printed
    QImage image;      // images: the picture (null: nothing drawn, unless imageFile names one)
    QString imageFile; // images: a picture file read when the element is first laid out
    ImageMode imageMode = ImageMode::Stretch;
    // Data texts of the detail band: a text wider than this (mm) breaks into lines of at most
    // this width, the elements below it move down and the band grows to hold them; 0: one line
    // sized to its text.
    double wrapWidth = 0;
    // Shutter drawings: the shutter drawn into the box (texts in `font`). In a detail band an
    // element naming a `field` draws, for each row, the drawing the row's text of that field
    // gives (ShutterDrawing::rowText()).
    ShutterDrawing drawing;

    // The picture drawn: `image`, else the picture of `imageFile` (read once per run).
    QImage picture() const;

    bool isText() const { return kind != Kind::Image && kind != Kind::ShutterDrawing; }
};

// Frame lines of a band, each with its pen width in points.
struct BandFrame
{
    double top = 0, bottom = 0, left = 0, right = 0; // 0: no line

    static BandFrame none() { return {}; }
    static BandFrame bottomLine(double pt)
    {
        BandFrame f;
        f.bottom = pt;
        return f;
    }
    static BandFrame topLine(double pt)
    {
        BandFrame f;
        f.top = pt;
        return f;
    }
    static BandFrame box(double pt) { return {pt, pt, pt, pt}; }
};

enum class BandKind { PageHeader, Title, Detail, Summary, PageFooter };

QString bandKindName(BandKind kind);
