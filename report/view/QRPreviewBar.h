#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QRPreview;
class QStyle;

// The preview's controls: fit width, whole page, zoom out and in with the zoom shown, the
// previous and next page with "стр. N из M". Each button works from the keyboard (Tab, Space)
// and names itself to assistive technologies.
class QRPreviewBar : public QWidget
{
    Q_OBJECT
public:
    QRPreviewBar(QRPreview *preview, QWidget *parent = nullptr);

    // In Tab order.
    QList<QWidget *> focusChain() const;

    // Makes the page arrows of `style` and reads their pictures, as a bar built later shows
    // them: for a program that has time to spare before the first preview.
    static void prepareIcons(QStyle *style);

    QPushButton *btnFitWidth = nullptr;
    QPushButton *btnWholePage = nullptr;
    QPushButton *btnZoomOut = nullptr;
    QLabel *lbZoom = nullptr;
    QPushButton *btnZoomIn = nullptr;
    QPushButton *btnPrevPage = nullptr;
    QLabel *lbPage = nullptr;
    QPushButton *btnNextPage = nullptr;

private:
    void showPage(int page, int count);
    void showZoom();

    QRPreview *m_preview;
};
