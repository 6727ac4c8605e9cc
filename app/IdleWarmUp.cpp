#include "IdleWarmUp.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

constexpr int kDelayMs = 500;

class FirstPaintWatch : public QObject
{
public:
    FirstPaintWatch(QWidget *window, QList<std::function<void()>> steps)
        : QObject(window)
        , m_window(window)
        , m_steps(std::move(steps))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Paint) {
            m_window->removeEventFilter(this);
            // Half a second after the paint: start-up ends, the window shown, before the first
            // step; a user reads the window for longer than that before going on.
            QTimer::singleShot(kDelayMs, this, [this] { runNext(); });
        }
        return false;
    }

private:
    void runNext()
    {
        if (m_steps.isEmpty()) {
            deleteLater();
            return;
        }
        const std::function<void()> step = m_steps.takeFirst();
        step();
        QTimer::singleShot(0, this, [this] { runNext(); });
    }

    QPointer<QWidget> m_window;
    QList<std::function<void()>> m_steps;
};

} // namespace

void prepareAfterFirstPaint(QWidget *window, QList<std::function<void()>> steps)
{
    static bool prepared = false;
    if (prepared || !window)
        return;
    prepared = true;
    new FirstPaintWatch(window, std::move(steps));
}
