// The order register end to end, one step per run as a user's sessions would be:
//   register_order --bd DIR print      adds three items to the current order and prints it
//                                      through the print command (the dialog filled as a user
//                                      would, its proposed number kept), which stores it
//   register_order --bd DIR reprint    a later session: finds the order in the register by
//                                      typing part of the customer's name, prints it again
//                                      with Enter and records a payment of 400
// Both print to the default printer. Prints "order N" and exits 0 when the step ran to its end.
#include "common/Keyboard.h"
#include "dialogs/TfmKarta.h"
#include "report/NoView.h"
#include "report/view/StoredOrder.h"
#include "report/view/TfmIn.h"
#include "report/view/TfmPrint.h"

#include "base/ErrorGuard.h"
#include "data/TData.h"
#include "pricing/Calculator.h"
#include "text/NumText.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser cli;
    cli.addOption(
        {QStringLiteral("bd"), QStringLiteral("The BD folder."), QStringLiteral("folder")});
    cli.addPositionalArgument(QStringLiteral("step"), QStringLiteral("print or reprint"));
    cli.process(app);
    const QString step = cli.positionalArguments().value(0);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    CurrencyString() = QStringLiteral("руб.");

    int failures = 0;
    setErrorSink([&failures](const QString &text) {
        ++failures;
        std::fprintf(stderr, "error: %s\n", text.toUtf8().constData());
    });

    TData data;
    data.setExecutableFile(cli.value(QStringLiteral("bd")) + QStringLiteral("/../calc"));
    data.QDavirid.paramByName(QStringLiteral("ZID")).setAsInteger(0);
    if (!guarded([&] { data.OpenData(); }))
        return 1;
    TfmPrint print(&data);
    qint64 number = 0;

    if (step == QLatin1String("print")) {
        double total = 0;
        for (int i = 0; i < 3; ++i) {
            QSqlQuery q(data.Db.sql());
            q.prepare(QStringLiteral(
                "INSERT INTO Davirid (ZID, RWidth, RHeigth, RProfil, RMexanizm, RPrice) "
                "VALUES (0, ?, ?, ?, ?, ?)"));
            const double price = 1000 + 250.5 * i;
            total += price;
            for (const QVariant &v : {QVariant(1200 + 10 * i),
                                      QVariant(1500),
                                      QVariant(QStringLiteral("Профиль ПР-%1").arg(37 + i)),
                                      QVariant(QStringLiteral("Привод ЭМ-%1").arg(i + 1)),
                                      QVariant(price)})
                q.addBindValue(v);
            if (!q.exec())
                return 1;
        }
        data.QDavirid.close();
        data.QDavirid.open();
        NoView view;
        Calculator calc(data, view);
        calc.order().setGoodsTotal(total);
        TfmIn fmIn;
        fmIn.setDatabase(&data.Db);
        QObject::connect(&print, &TfmPrint::orderStored, [&number](qint64 n) { number = n; });
        QTimer::singleShot(0, &fmIn, [&] {
            fmIn.findChild<QLineEdit *>("Edit1")->setText(
                QStringLiteral("Кузнецова Мария Петровна"));
            fmIn.findChild<QLineEdit *>("Edit2")->setText(
                QStringLiteral("ул. Садовая, д. 5, кв. 12"));
            fmIn.findChild<QLineEdit *>("Edit3")->setText(QStringLiteral("8-917-123-45-67"));
            fmIn.findChild<QLineEdit *>("Edit6")->setText(QStringLiteral("500"));
            fmIn.findChild<QLineEdit *>("Edit7")->setText(QStringLiteral("100"));
            fmIn.findChild<QPushButton *>("BitBtn1")->click();
        });
        guarded([&] { runPrintCommand(fmIn, print, calc.order(), nullptr); });
    } else if (step == QLatin1String("reprint")) {
        TfmKarta karta;
        karta.setDatabase(&data.Db);
        QObject::connect(&karta, &TfmKarta::reprintRequested, &karta, [&](qint64 n) {
            if (guarded([&] { reprintStoredOrder(print, data.Db, n, &karta); }))
                number = n;
        });
        karta.show();
        auto *search = karta.findChild<QLineEdit *>(QStringLiteral("edSearch"));
        typeText(search, QStringLiteral("марИЯ"));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(search, &enter);
        QTimer::singleShot(0, [] {
            auto *edit = QApplication::activeModalWidget()->findChild<QLineEdit *>();
            typeText(edit, QStringLiteral("400"));
            QKeyEvent ok(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(edit, &ok);
        });
        karta.findChild<QPushButton *>(QStringLiteral("btnPayment"))->click();
    } else {
        std::fprintf(stderr, "usage: register_order --bd DIR print|reprint\n");
        return 2;
    }
    std::printf("order %lld\n", static_cast<long long>(number));
    return number > 0 && failures == 0 ? 0 : 1;
}
