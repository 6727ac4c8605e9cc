#include "SpinField.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

SpinField::SpinField(QWidget *parent)
    : QAbstractSpinBox(parent)
{
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setKeyboardTracking(true);
    setAccelerated(false);
    lineEdit()->setText(QStringLiteral("0"));
    connect(lineEdit(), &QLineEdit::textChanged, this, &SpinField::changed);
    connect(lineEdit(), &QLineEdit::inputRejected, this, [this] {
        QApplication::beep();
        emit keyRejected();
    });
}

QString SpinField::text() const
{
    return lineEdit()->text();
}

void SpinField::setText(const QString &text)
{
    QString digits;
    for (const QChar c : text)
        if (isAsciiDigit(c))
            digits.append(c);
    lineEdit()->setText(digits);
}

qint64 SpinField::value() const
{
    const QString t = text();
    if (t.isEmpty())
        return m_min;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok, 10);
    // The text holds digits only: one that does not fit 64 bits lies above every maximum.
    return ok ? v : m_max;
}

void SpinField::setValue(qint64 v)
{
    const QString t = QString::number(clamp(v));
    if (t != text())
        setText(t);
}

void SpinField::setRange(qint64 min, qint64 max)
{
    m_min = min;
    m_max = max;
}

void SpinField::stepBy(int steps)
{
    setValue(value() + qint64(steps) * m_step);
    selectAll();
}

QValidator::State SpinField::validate(QString &input, int &pos) const
{
    // Every way the user puts text in (keys, paste, drop, input method) ends here. Digits of
    // another script would look like a number that reads as none: such a change is refused
    // whole. Of anything else only the ASCII digits stay, the cursor keeps its place among them.
    for (const QChar c : std::as_const(input))
        if (c.isNumber() && !isAsciiDigit(c))
            return QValidator::Invalid;
    QString digits;
    digits.reserve(input.size());
    int newPos = 0;
    for (int i = 0; i < input.size(); ++i) {
        if (isAsciiDigit(input.at(i))) {
            digits.append(input.at(i));
            if (i < pos)
                ++newPos;
        }
    }
    if (digits.size() != input.size()) {
        input = digits;
        pos = newPos;
    }
    return QValidator::Acceptable;
}

void SpinField::fixup(QString &) const {}

QAbstractSpinBox::StepEnabled SpinField::stepEnabled() const
{
    if (isReadOnly())
        return StepNone;
    return StepUpEnabled | StepDownEnabled;
}

void SpinField::keyPressEvent(QKeyEvent *event)
{
    const QString t = event->text();
    const bool command = event->modifiers()
                         & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // A key that types text (not a control key such as Backspace, Tab or Enter) types one
    // ASCII digit or nothing.
    if (!command && !t.isEmpty() && t.at(0).category() != QChar::Other_Control) {
        if (t.size() != 1 || !isAsciiDigit(t.at(0))) {
            QApplication::beep();
            emit keyRejected();
            event->accept();
            return;
        }
    }
    // Enter acts on the value (it presses the wizard's default button): the text shows it first.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        showValue();
    QAbstractSpinBox::keyPressEvent(event);
}

void SpinField::keyReleaseEvent(QKeyEvent *event)
{
    // The line edit shows its cursor and starts its blinking again on the press of a key it
    // takes; on the release it would do so once more, and the window would paint the field a
    // second time for each key. The keys that step the value (their release ends the stepping)
    // and those of a read-only field go on as before.
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        break;
    default:
        if (!isReadOnly()) {
            event->accept();
            return;
        }
    }
    QAbstractSpinBox::keyReleaseEvent(event);
}

void SpinField::focusOutEvent(QFocusEvent *event)
{
    QAbstractSpinBox::focusOutEvent(event);
    // Leaving the field, not the window going inactive or away (the window may be closing).
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        showValue();
}

void SpinField::showValue()
{
    setValue(value());
}
