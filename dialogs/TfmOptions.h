#pragma once

#include "data/SettingsStore.h"

#include <QDialog>
#include <QPixmap>
#include <QStringList>

#include <optional>

#include <functional>
#include <memory>

class QFileDialog;
class QLineEdit;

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
// of its fields. OK saves them (a failed save keeps the dialog open); a cancel puts back
// what was shown.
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
    // The largest discount a salesperson may give, in per cent (none: no limit).
    std::optional<double> maxDiscountPercent() const;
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

    // Asked on OK, before anything is stored, with the server setting as typed: puts it to use
    // now, or says that it will be used at the next start. Throwing AppError keeps the dialog
    // open and stores nothing (the error is shown). Without one the setting is only stored.
    using ServerChange = std::function<void(const QString &server)>;
    void setServerChange(ServerChange hook) { m_serverChange = std::move(hook); }

    // Every way of closing comes here. OK saves the settings, then closes (a failed save keeps
    // the dialog open); "Отмена", Esc and the close box put back what the fields held when
    // the dialog was shown and store nothing.
    void done(int result) override;

    // "Выбрать" and "Очистить".
    void BitBtn3Click();
    void BitBtn4Click();

    static constexpr QSize kLogoBox{215, 125};

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLineEdit *edit(SettingsField field) const;
    void setLogo(const QPixmap &picture);
    QString runPictureDialog(const QString &currentFile);
    void rememberShown();
    void restoreShown();

    // The dialog's parts, by object name: edFirmName, edFirmAdress, edFirmTelephone, edOpt,
    // edMoney, edServer (the database server's connection string; empty: the BD folder),
    // edMaxDiscount (the largest discount in per cent; empty: no limit), imLogo,
    // BitBtn1 (OK), BitBtn2 ("Отмена"), BitBtn3 ("Выбрать"), BitBtn4 ("Очистить").
    std::unique_ptr<Ui::TfmOptions> m_ui;
    SettingsStore m_store;
    QString m_logoFileName;
    mutable QPixmap m_logo;
    mutable bool m_defaultLogoPending = true; // the built-in logo, not read yet
    PictureChooser m_chooser;
    ServerChange m_serverChange;
    QFileDialog *odOpen = nullptr;
    // The contents when the dialog was shown, put back by a cancel.
    struct Shown
    {
        bool valid = false;
        QStringList texts;
        QString server;
        QString maxDiscount;
        QString logoFileName;
        QPixmap logo;
    } m_shown;
};

// The built-in default logo (215 x 69, true colour).
QPixmap defaultLogoPicture();
