#pragma once

#include "DataControl.h"

#include <QLineEdit>
#include <QLocale>

// Data-bound edit: the field's display text, and its edit text while it has the focus; the
// length limit of a text field; digits-only key filters for numeric fields.
class DBEdit : public QLineEdit, public DataControl
{
    Q_OBJECT
public:
    explicit DBEdit(QWidget *parent = nullptr);

    void reload() override;
    bool hasPendingText() const override { return m_pending; }
    QWidget *widget() override { return this; }

    // Whether a typed character is accepted for the bound field's type.
    static bool acceptsChar(FieldType type, QChar c, const QLocale &locale = QLocale());

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;

    void writePending() override;

private:
    void onTextEdited();
    bool m_pending = false;
};
