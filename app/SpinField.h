#pragma once

#include <QAbstractSpinBox>

// A whole-number spin field: accepts only digits, the signs and the decimal separator (any
// other key beeps and is dropped); the arrows and Up/Down add or subtract the step; a value
// outside the limits is pulled back to the nearer limit on leaving and on the arrows. A text
// that is not a whole number reads as the minimum. Every text change raises changed().
class SpinField : public QAbstractSpinBox
{
    Q_OBJECT
public:
    explicit SpinField(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    qint64 value() const;
    void setValue(qint64 v);

    qint64 minimum() const { return m_min; }
    qint64 maximum() const { return m_max; }
    void setRange(qint64 min, qint64 max);
    int singleStep() const { return m_step; }
    void setSingleStep(int step) { m_step = step; }

    void stepBy(int steps) override;
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;

signals:
    void changed();
    // A key that the field does not accept was dropped (after the beep).
    void keyRejected();

protected:
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    qint64 clamp(qint64 v) const { return v < m_min ? m_min : (v > m_max ? m_max : v); }
    void pullIntoLimits();
    qint64 m_min = 0;
    qint64 m_max = 100000000;
    int m_step = 10;
};
