/*
 * Shows the program's About box and paints its picture in code. The constructor sets the version
 * text, the window flags and the fixed size; the first showEvent() has paintFace() make the
 * picture and the fonts, and a flag keeps that work from being repeated. Each show also centres
 * the box over its owner's window. aboutPicture() is static and needs no box, but a QPixmap needs
 * a running QGuiApplication.
 */
#include "TfmAbout.h"
#include "ProgramIcon.h"
#include "ui_TfmAbout.h"

#include "dbwidgets/PixelFont.h"

#include "base/ErrorGuard.h"

#include "ProgramVersion.h"

#include <QIcon>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace {

// The font is set before the resize because the label's size hint depends on it. An invalid
// colour, the default, leaves the palette as it was.
void styleLine(QLabel *l, const QFont &font, const QColor &color = QColor())
{
    l->setFont(font);
    l->setAttribute(Qt::WA_TranslucentBackground);
    if (color.isValid()) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, color);
        l->setPalette(p);
    }
    l->resize(l->sizeHint());
}

} // namespace

// Painted from back to front: later shapes cover parts of earlier ones, so the order of the blocks
// matters.
QPixmap TfmAbout::aboutPicture()
{
    QPixmap pm(382, 250);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);

    // Sky-to-wall background.
    QLinearGradient bg(0, 0, 0, 250);
    bg.setColorAt(0.0, QColor(226, 236, 248));
    bg.setColorAt(1.0, QColor(250, 250, 244));
    // A new QPixmap has undefined content, so this fill covers all of it before anything else is
    // drawn.
    p.fillRect(pm.rect(), bg);

    // The banner with the program's name.
    const QRectF banner(0, 0, 382, 44);
    QLinearGradient bannerFill(0, 0, 0, 44);
    bannerFill.setColorAt(0.0, QColor(40, 70, 140));
    bannerFill.setColorAt(1.0, QColor(20, 40, 96));
    p.fillRect(banner, bannerFill);
    p.fillRect(QRectF(0, 44, 382, 3), QColor(200, 160, 40));
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(26);
    f.setBold(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    p.setFont(f);
    // The half-transparent shadow, moved by 2 pixels each way, is drawn first so that the white
    // text lies over it.
    p.setPen(QColor(0, 0, 0, 90));
    p.drawText(banner.translated(2, 2), Qt::AlignCenter, QStringLiteral("ЗАЩИТНЫЕ ТАМБЕНЫ"));
    p.setPen(Qt::white);
    p.drawText(banner, Qt::AlignCenter, QStringLiteral("ЗАЩИТНЫЕ ТАМБЕНЫ"));

    // The opening in the wall, left of the text lines and above the button.
    const QRectF wall(12, 58, 164, 146);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(186, 120, 90));
    p.drawRect(wall);
    p.setPen(QPen(QColor(150, 92, 66), 1));
    int course = 0;
    // Courses start at y = 62 and step by 10 up to 202, 15 in all. Odd ones shift their joints by
    // 12, half the distance between joints, and qMin cuts the last course at the wall's edge, 204.
    for (qreal y = wall.top() + 4; y < wall.bottom(); y += 10, ++course) {
        p.drawLine(QPointF(wall.left(), y), QPointF(wall.right(), y));
        const qreal shift = (course % 2) * 12;
        for (qreal x = wall.left() + shift; x < wall.right(); x += 24)
            p.drawLine(QPointF(x, y), QPointF(x, qMin(y + 10, wall.bottom())));
    }

    // The shutter box over the opening.
    const QRectF box(22, 62, 144, 28);
    QLinearGradient boxFill(0, box.top(), 0, box.bottom());
    boxFill.setColorAt(0.0, QColor(245, 245, 245));
    boxFill.setColorAt(0.5, QColor(210, 212, 216));
    boxFill.setColorAt(1.0, QColor(160, 164, 170));
    p.setPen(QPen(QColor(90, 94, 100), 1.2));
    p.setBrush(boxFill);
    QPainterPath boxPath;
    boxPath.moveTo(box.left(), box.top() + 6);
    boxPath.quadTo(box.left(), box.top(), box.left() + 6, box.top());
    boxPath.lineTo(box.right() - 6, box.top());
    boxPath.quadTo(box.right(), box.top(), box.right(), box.top() + 6);
    boxPath.lineTo(box.right(), box.bottom());
    boxPath.lineTo(box.left(), box.bottom());
    boxPath.closeSubpath();
    p.drawPath(boxPath);

    // Guide rails and the curtain of slats, partly lowered.
    const qreal railW = 8;
    const qreal top = box.bottom();
    const qreal bottom = wall.bottom() - 4;
    p.setBrush(QColor(190, 192, 196));
    p.drawRect(QRectF(box.left(), top, railW, bottom - top));
    p.drawRect(QRectF(box.right() - railW, top, railW, bottom - top));
    // The curtain fills the space between the rails: 144 - 2 * 8 = 128 wide, starting at x = 30.
    const qreal curtainLeft = box.left() + railW;
    const qreal curtainW = box.width() - 2 * railW;
    const qreal curtainBottom = 172;
    const qreal slat = 8;
    // Slats start at 90 and step by 8; the eleventh starts at 170 and is cut to a height of 2, so
    // the curtain ends exactly at 172.
    for (qreal y = top; y < curtainBottom; y += slat) {
        QLinearGradient s(0, y, 0, y + slat);
        s.setColorAt(0.0, QColor(236, 238, 240));
        s.setColorAt(0.6, QColor(200, 204, 208));
        s.setColorAt(1.0, QColor(150, 154, 160));
        p.setPen(QPen(QColor(120, 124, 130), 0.8));
        p.setBrush(s);
        p.drawRect(QRectF(curtainLeft, y, curtainW, qMin(slat, curtainBottom - y)));
    }
    // The end bar with its handle.
    p.setBrush(QColor(110, 114, 120));
    p.drawRect(QRectF(curtainLeft, curtainBottom, curtainW, 5));
    p.setBrush(QColor(60, 60, 64));
    p.drawRoundedRect(QRectF(curtainLeft + curtainW / 2 - 12, curtainBottom + 1, 24, 3), 1, 1);
    // Dark window glass below the curtain.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 90, 120));
    // The glass fills what the curtain leaves open: it starts at 177, under the end bar, and is
    // 200 - 172 - 5 = 23 high.
    p.drawRect(QRectF(curtainLeft, curtainBottom + 5, curtainW, bottom - curtainBottom - 5));
    p.setBrush(QColor(255, 255, 255, 60));
    p.drawRect(QRectF(curtainLeft + 10, curtainBottom + 8, 30, bottom - curtainBottom - 12));
    // The painter has to let go of the pixmap before it is returned; p itself is destroyed later
    // than that.
    p.end();
    return pm;
}

TfmAbout::TfmAbout(QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TfmAbout>())
{
    m_ui->setupUi(this);
    m_ui->Label1->setText(QStringLiteral("Версия: ") + QStringLiteral(SHUTTER_VERSION));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(451, 282);
    setWindowIcon(programIcon());

    connect(m_ui->SpeedButton1, &QPushButton::clicked, this, &TfmAbout::SpeedButton1Click);
}

void TfmAbout::paintFace()
{
    // The picture and the lines' type are made when the box is first shown: drawing and
    // loading fonts are not start-up work.
    if (m_facePainted)
        return;
    m_facePainted = true;
    m_ui->Image1->setPixmap(aboutPicture());
    const QFont base = font();
    styleLine(m_ui->Label1, pixelFont(base, 16, true));
    styleLine(m_ui->Label2, pixelFont(base, 13, true, true));
    styleLine(m_ui->Label3, pixelFont(base, 13, true, false, true), QColor(0, 0, 128));
    m_ui->SpeedButton1->setFont(pixelFont(base, 19, true));
}

// Defined here because the header only declares Ui::TfmAbout, and the unique_ptr needs the
// complete type to delete it.
TfmAbout::~TfmAbout() = default;

void TfmAbout::SpeedButton1Click()
{
    guarded([this] { accept(); });
}

void TfmAbout::showEvent(QShowEvent *event)
{
    // Done before the base class handles the event, so that the first show already has the picture
    // and the fonts.
    paintFace();
    // Opens centred over the main window.
    if (QWidget *owner = parentWidget()) {
        QRect r = frameGeometry();
        r.moveCenter(owner->window()->frameGeometry().center());
        move(r.topLeft());
    }
    QDialog::showEvent(event);
}
