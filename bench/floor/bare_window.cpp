// The floor of start-up: a plain Qt Widgets main window with what every real window of the
// calculator draws at least, a label and a table of text rows (so that it pays for the font
// database and the text layout as the calculator does), ending the way the calculator's
// start-up timing mode ends: on the first pass of the event loop after the window was shown.
// The calculator's start-up figures are paired against this program's.

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    auto *central = new QWidget(&window);
    auto *layout = new QVBoxLayout(central);
    auto *label = new QLabel(QStringLiteral("Площадь: 1,80 м²   Цена: 12 345,50 р."), central);
    layout->addWidget(label);
    auto *model = new QStandardItemModel(25, 5, &window);
    model->setHorizontalHeaderLabels({QStringLiteral("Профиль"),
                                      QStringLiteral("Цена"),
                                      QStringLiteral("Цена 2"),
                                      QStringLiteral("Макс. ширина"),
                                      QStringLiteral("Макс. площадь")});
    for (int r = 0; r < model->rowCount(); ++r) {
        model->setItem(r,
                       0,
                       new QStandardItem(QStringLiteral("Профиль алюминиевый AR/%1").arg(37 + r)));
        model->setItem(r, 1, new QStandardItem(QStringLiteral("%1,00").arg(40 + r)));
        model->setItem(r, 2, new QStandardItem(QStringLiteral("%1,50").arg(35 + r)));
        model->setItem(r, 3, new QStandardItem(QString::number(1000 + 100 * r)));
        model->setItem(r, 4, new QStandardItem(QStringLiteral("%1,0").arg(r % 20)));
    }
    auto *table = new QTableView(central);
    table->setModel(model);
    table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table);
    window.setCentralWidget(central);
    window.setWindowTitle(QStringLiteral("Расчёт стоимости"));
    window.resize(645, 494);
    window.show();
    QTimer::singleShot(0, &app, [&app] { app.exit(0); });
    return app.exec();
}
