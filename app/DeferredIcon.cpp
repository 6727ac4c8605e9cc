/*
 * Puts off making an icon by giving QIcon an engine that holds a function instead of pictures.
 * Drawing, measuring and listing sizes go through icon(), which runs the function on the first
 * call and passes the request to the result. Copies of the engine share one state, so the function
 * runs once for all of them, until a change made through own() gives a copy a state of its own.
 */
#include "DeferredIcon.h"

#include <QIconEngine>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>

#include <memory>

namespace {

class DeferredIconEngine final : public QIconEngine
{
public:
    explicit DeferredIconEngine(std::function<QIcon()> make)
        : m_state(std::make_shared<State>(State{std::move(make), {}, false}))
    {}

    // Copies the pointer to the state, not the state: a clone taken before the icon is made still
    // profits when another copy makes it.
    QIconEngine *clone() const override { return new DeferredIconEngine(*this); }
    QString key() const override { return QStringLiteral("DeferredIconEngine"); }
    bool isNull() override { return false; } // known without making it

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        // The size is in device pixels already: asked at the ratio 1.
        return icon().pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal) override
    {
        return pixmap(size, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        // Measured on the picture itself, so asking for the size also makes the icon.
        return pixmap(size, mode, state).size();
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // A 16x16 rectangle at ratio 2 asks for a 32x32 picture, which is drawn into the 16x16 and
        // stays sharp.
        const qreal ratio = painter->device()->devicePixelRatio();
        painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
    }
    void addPixmap(const QPixmap &pixmap, QIcon::Mode mode, QIcon::State state) override
    {
        own().addPixmap(pixmap, mode, state);
    }
    void addFile(const QString &fileName,
                 const QSize &size,
                 QIcon::Mode mode,
                 QIcon::State state) override
    {
        own().addFile(fileName, size, mode, state);
    }

private:
    struct State
    {
        std::function<QIcon()> make;
        QIcon icon;
        bool made;
    };

    // Made once for all copies of the icon.
    QIcon &icon()
    {
        if (!m_state->made) {
            // Set before the call, so that a `make` that comes back to this icon finds an empty
            // one instead of calling itself without end.
            m_state->made = true;
            m_state->icon = m_state->make();
            // Frees whatever the function captured; it is not needed again.
            m_state->make = nullptr;
        }
        return m_state->icon;
    }
    // A copy being changed (QIcon detaches it first) stops sharing what it was made from.
    QIcon &own()
    {
        // icon() makes the shared icon first, so the other copies keep the result too. The new
        // state starts as made, hence its empty `make` is never called.
        if (m_state.use_count() > 1)
            m_state = std::make_shared<State>(State{nullptr, icon(), true});
        return icon();
    }

    std::shared_ptr<State> m_state;
};

} // namespace

QIcon deferredIcon(std::function<QIcon()> make)
{
    return QIcon(new DeferredIconEngine(std::move(make)));
}
