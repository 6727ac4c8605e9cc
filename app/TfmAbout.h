#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TfmAbout;
}

// The About box: a picture over the whole client area, the version, author and contact
// lines over it, and the "ОК" button.
class TfmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit TfmAbout(QWidget *parent = nullptr);
    ~TfmAbout() override;

    // The box's picture (382 x 250): a roller-shutter box with its curtain under a banner.
    static QPixmap aboutPicture();

    void SpeedButton1Click(); // the box's «ОК»: closes it

protected:
    void showEvent(QShowEvent *event) override;

private:
    void paintFace();
    std::unique_ptr<Ui::TfmAbout> m_ui;
    bool m_facePainted = false;
};
