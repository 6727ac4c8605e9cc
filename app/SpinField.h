#pragma once

#include <QAbstractSpinBox>

// A whole-number spin field for values from 0 up: its text only ever holds the ASCII digits
// 0-9. Any other key beeps and is dropped; a paste, a drop or input-method text keeps only its
// ASCII digits ("1 500" and "1500 мм" give "1500"), and one holding digits of another script
// ("١٥٠٠", "１５００") is refused whole with a beep; setText() keeps the ASCII digits. The
// arrows and Up/Down add or subtract the step; a value outside the limits is pulled back to
// the nearer limit on the arrows; leaving the field writes the value it reads as back into the
// text (an empty text shows the minimum, "007" shows "7"), so what the field shows is what it
// reads as. Every text change raises changed().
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
    // A key or an inserted text that the field does not accept was dropped (after the beep).
    void keyRejected();

protected:
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    static bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
    qint64 clamp(qint64 v) const { return v < m_min ? m_min : (v > m_max ? m_max : v); }
    void showValue(); // the text becomes the value it reads as, within the limits
    qint64 m_min = 0;
    qint64 m_max = 100000000;
    int m_step = 10;
};
