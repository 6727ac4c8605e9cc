// The application's set-up: the default error handler's box, and Qt's own texts in Russian
// under the C locale.

#include "MainWindowTests.h"

#include "app/KWizard.h"

#include <QAbstractFileIconProvider>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

class TestErrorHandler : public WindowTestBase
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpRun(); }
    void init() { setUpTest(); }
    void cleanup() { tearDownTest(); }

    void defaultHandlerShowsCriticalBox();
    void qtTextsRussianUnderCLocale_data();
    void qtTextsRussianUnderCLocale();
};

void TestErrorHandler::defaultHandlerShowsCriticalBox()
{
    Calc c(*m_fx);
    QVERIFY(c.show());
    c.fmMain->parts().fmOptions->findChild<QLineEdit *>("edOpt")->setText(QStringLiteral("x"));
    c.wizard()->nextButton()->click();
    c.wizard()->nextButton()->click();

    // The application's own handler: the box is read and closed as soon as it is up.
    installAppErrorSink();
    struct Restore
    {
        TestErrorHandler *t;
        ~Restore()
        {
            setErrorSink([t = t](const QString &text) { t->m_errors << text; });
        }
    } restore{this};
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            box->accept();
        }
    });
    poll.start(10);
    c.wizard()->finishButton()->click();
    poll.stop();

    QCOMPARE(title, QStringLiteral("Защитные Тамбены"));
    QCOMPARE(text, QStringLiteral("'x' is not a valid floating point value."));
    QCOMPARE(icon, QMessageBox::Critical);
    // The program goes on with the lock page.
    QVERIFY(c.fmMain->isVisible());
    QCOMPARE(c.wizard()->activePage(), c.fmMain->findChild<KWizardPage *>("KWizardInteriorPage3"));
}

void TestErrorHandler::qtTextsRussianUnderCLocale_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("Cancel") << int(QDialogButtonBox::Cancel) << QStringLiteral("Отмена");
    QTest::newRow("Yes") << int(QDialogButtonBox::Yes) << QStringLiteral("&Да");
    QTest::newRow("Close") << int(QDialogButtonBox::Close) << QStringLiteral("Закрыть");
}

// The run's locale is C, as on a new machine: Qt's own texts still come in Russian, and the
// file dialog's type column names a folder in Russian too.
void TestErrorHandler::qtTextsRussianUnderCLocale()
{
    QFETCH(int, button);
    QFETCH(QString, text);
    if (QLocale::system().language() != QLocale::C)
        QSKIP("the run's locale is not C");
    const auto which = QDialogButtonBox::StandardButton(button);
    QDialogButtonBox box(which);
    QCOMPARE(box.button(which)->text(), text);
    QCOMPARE(QAbstractFileIconProvider().type(QFileInfo(m_settingsDir.path())),
             QStringLiteral("Папка"));
}

QTEST_MAIN(TestErrorHandler)
#include "tst_errorhandler.moc"
