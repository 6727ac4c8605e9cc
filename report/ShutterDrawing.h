#pragma once

#include <QFont>
#include <QLineF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

class QPainter;
class ReportBand;
struct ReportElement;

// A shutter seen from the front, to scale: the box on top, the two guide rails, the curtain
// between them, the width and the height dimensioned in millimetres and the control side
// marked. Sizes are whole millimetres, as the cut list gives them.
struct ShutterDrawing
{
    // Unknown: the item does not say; no side is marked and the text says so.
    enum class Side { Left, Right, Unknown };

    int width = 0; // the whole shutter; nothing is drawn unless both are positive
    int height = 0;
    std::optional<int> box;        // the box's height; none: no box drawn
    std::optional<int> guideWidth; // none, or two guides as wide as the shutter: no guides drawn
    Side controlSide = Side::Right;

    QString widthText() const { return QString::number(width); }
    QString heightText() const { return QString::number(height); }
    QString controlText() const; // «Управление слева» / «Управление справа» / «Сторона не указана»

    // The drawing as a row of a report gives it to a drawing element of the detail band (see
    // ReportElement::field): the sizes and the side in one text, and back (nothing drawn from
    // a text that is not one).
    QString rowText() const;
    static ShutterDrawing fromRowText(const QString &text);
};

// Where each part of a drawing lands in its element's box, in millimetres on the page. The
// outline keeps the shutter's proportions; the dimensions and the control text stand beside
// it, inside the box.
struct ShutterDrawingLayout
{
    bool drawn = false; // false: the box or the sizes leave nothing to draw
    QRectF outline, box, leftGuide, rightGuide, curtain; // box and guides may be empty
    QLineF widthLine, heightLine;                        // the dimension lines
    QRectF widthText, heightText, controlText; // the texts' boxes; the height's reads upwards
    QLineF cord;                               // hangs from the box on the control side
    double scale = 0;                          // page millimetres per millimetre of shutter
};

ShutterDrawingLayout shutterDrawingLayout(const ShutterDrawing &d,
                                          const QRectF &boxMm,
                                          const QFont &font);

// Draws into `boxMm` on a painter whose device has `pxPerMm` units per millimetre across and down.
void paintShutterDrawing(QPainter &p,
                         const QSizeF &pxPerMm,
                         const QRectF &boxMm,
                         const QFont &font,
                         const ShutterDrawing &d);

ReportElement *addShutterDrawing(ReportBand &band,
                                 const QString &name,
                                 const QRectF &mm,
                                 const QFont &font,
                                 const ShutterDrawing &d);
