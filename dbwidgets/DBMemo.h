#pragma once

#include "DataControl.h"

#include <QPlainTextEdit>

// Data-bound memo.
class DBMemo : public QPlainTextEdit, public DataControl
{
    Q_OBJECT
public:
    explicit DBMemo(QWidget *parent = nullptr);

    void reload() override;
    bool hasPendingText() const override { return m_pending; }
    QWidget *widget() override { return this; }

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void insertFromMimeData(const QMimeData *source) override;
    void writePending() override;

private:
    void onContentsChanged();
    bool m_pending = false;
};
