#pragma once

#include "data/SettingsStore.h"

#include <QDialog>
#include <QPixmap>

#include <functional>
#include <memory>

class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class TfmOptions;
}

// What the order form prints at its head, as the settings dialog holds it now.
struct FirmHeader
{
    QPixmap logo;
    QString firmName, firmAddress, firmTelephone;
};

// The settings dialog: the six user settings live, while the program runs, as the contents
// of its fields. Every close saves them; a failed save keeps the dialog open.
class TfmOptions : public QDialog, public ISettingsFields
{
    Q_OBJECT

public:
    explicit TfmOptions(QWidget *parent = nullptr);
    ~TfmOptions() override;

    // Loads the stored settings into the fields (throws AppError; see SettingsStore::load).
    void loadSettings();

    // The picture imLogo holds now: the built-in default, a loaded logo, or the blank
    // picture after "Очистить".
    QPixmap logoPicture() const;
    QString logoFileName() const override;

    // The values other windows use, as the fields hold them now.
    QString wholesaleThresholdText() const;
    FirmHeader firmHeader() const;

    // ISettingsFields
    QString fieldText(SettingsField field) const override;
    void setFieldText(SettingsField field, const QString &text) override;
    void setLogoFileName(const QString &file) override;
    void loadLogo(const QString &file) override;

    // Asks for a picture file; returns the chosen full file name, or empty when cancelled.
    // By default it runs odOpen; tests put their own in.
    using PictureChooser = std::function<QString(const QString &currentFile)>;
    void setPictureChooser(PictureChooser chooser);

    // The picture-file open dialog with its preview (created on first use).
    QFileDialog *pictureDialog();

    // Saves the settings, then closes. Every way of closing (OK, "Отмена", Esc, the close
    // box) comes here.
    void done(int result) override;

    // "Выбрать" and "Очистить".
    void BitBtn3Click();
    void BitBtn4Click();

    static constexpr QSize kLogoBox{215, 125};

    QLineEdit *edFirmName = nullptr;
    QLineEdit *edFirmAdress = nullptr;
    QLineEdit *edFirmTelephone = nullptr;
    QLineEdit *edOpt = nullptr;
    QLineEdit *edMoney = nullptr;
    QLineEdit *edServer = nullptr; // the database server's connection string; empty: the BD folder
    QLabel *imLogo = nullptr;
    QPushButton *BitBtn1 = nullptr; // OK
    QPushButton *BitBtn2 = nullptr; // Отмена
    QPushButton *BitBtn3 = nullptr; // Выбрать
    QPushButton *BitBtn4 = nullptr; // Очистить

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLineEdit *edit(SettingsField field) const;
    void setLogo(const QPixmap &picture);
    QString runPictureDialog(const QString &currentFile);

    std::unique_ptr<Ui::TfmOptions> ui;
    SettingsStore m_store;
    QString m_logoFileName;
    QPixmap m_logo;
    PictureChooser m_chooser;
    QFileDialog *odOpen = nullptr;
};

// The built-in default logo (215 x 69, true colour).
QPixmap defaultLogoPicture();
