#pragma once

#include <QDialog>

#include <memory>

class QLabel;
class QPushButton;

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

    void SpeedButton1Click();

    QLabel *Image1 = nullptr;
    QLabel *Label1 = nullptr; // version
    QLabel *Label2 = nullptr; // author
    QLabel *Label3 = nullptr; // contact
    QPushButton *SpeedButton1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void paintFace();
    std::unique_ptr<Ui::TfmAbout> m_ui;
    bool m_facePainted = false;
};
