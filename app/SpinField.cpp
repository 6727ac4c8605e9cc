#include "SpinField.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

SpinField::SpinField(QWidget *parent) : QAbstractSpinBox(parent)
{
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setKeyboardTracking(true);
    setAccelerated(false);
    lineEdit()->setText(QStringLiteral("0"));
    connect(lineEdit(), &QLineEdit::textChanged, this, &SpinField::changed);
}

QString SpinField::text() const
{
    return lineEdit()->text();
}

void SpinField::setText(const QString &text)
{
    lineEdit()->setText(text);
}

qint64 SpinField::value() const
{
    bool ok = false;
    const qint64 v = text().toLongLong(&ok, 10);
    return ok ? v : m_min;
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

QValidator::State SpinField::validate(QString &, int &) const
{
    // The key filter decides what may be typed; every resulting text stands.
    return QValidator::Acceptable;
}

void SpinField::fixup(QString &) const
{
}

QAbstractSpinBox::StepEnabled SpinField::stepEnabled() const
{
    if (isReadOnly())
        return StepNone;
    return StepUpEnabled | StepDownEnabled;
}

void SpinField::keyPressEvent(QKeyEvent *event)
{
    const QString t = event->text();
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (!command && t.size() == 1 && t.at(0).isPrint()) {
        const QChar c = t.at(0);
        const QString decimal = QLocale().decimalPoint();
        const bool allowed = c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-')
                             || (decimal.size() == 1 && c == decimal.at(0));
        if (!allowed) {
            QApplication::beep();
            emit keyRejected();
            event->accept();
            return;
        }
    }
    QAbstractSpinBox::keyPressEvent(event);
}

void SpinField::focusOutEvent(QFocusEvent *event)
{
    QAbstractSpinBox::focusOutEvent(event);
    pullIntoLimits();
}

void SpinField::pullIntoLimits()
{
    const qint64 v = value();
    if (clamp(v) != v)
        setValue(v);
}
