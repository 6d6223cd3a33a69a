#include "platform/ui/confirm_dialog.h"
#include "platform/ui/dialog_buttons.h"
#include "test_main.h"

#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace tst_dialog_buttons {

using namespace folvarin;

namespace {

// True when the platform's layout puts the accept button left of the reject button.
bool acceptFirstOnThisPlatform()
{
    QDialog d;
    auto *box = new QDialogButtonBox(&d);
    QPushButton *reject = box->addButton(QStringLiteral("R"), QDialogButtonBox::RejectRole);
    QPushButton *accept = box->addButton(QStringLiteral("A"), QDialogButtonBox::AcceptRole);
    (new QVBoxLayout(&d))->addWidget(box);
    d.show();
    return accept->x() < reject->x();
}

} // namespace

class TestDialogButtons : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The yes/no question: the platform's order whatever order the buttons were given in; Enter and
    // the first focus on the yes, or on the no when the yes destroys something.
    void confirmDialog_data()
    {
        QTest::addColumn<bool>("destructive");
        QTest::newRow("plain") << false;
        QTest::newRow("destructive") << true;
    }
    void confirmDialog()
    {
        QFETCH(bool, destructive);
        QWidget parent;
        parent.resize(400, 300);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent, folvarin::test::kWorkWaitMs));
        std::optional<bool> answer;
        ConfirmDialog *d = ConfirmDialog::ask(&parent, QStringLiteral("Sair"), QStringLiteral("Queres sair?"),
                                              QStringLiteral("Cancelar"), QStringLiteral("Sair"),
                                              [&answer](bool yes) { answer = yes; }, destructive);
        QVERIFY(QTest::qWaitForWindowExposed(d, folvarin::test::kWorkWaitMs));
        QCOMPARE(d->yesButton()->x() < d->noButton()->x(), acceptFirstOnThisPlatform());
        QCOMPARE(d->yesButton()->isDefault(), !destructive);
        QCOMPARE(d->noButton()->isDefault(), destructive);
        QTRY_VERIFY((destructive ? d->noButton() : d->yesButton())->hasFocus());
        QTest::keyClick(d, Qt::Key_Return);
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, !destructive);
    }

    // With no default named, no button answers Enter, even once the box is on screen.
    void noDefault()
    {
        QDialog d;
        auto *layout = new QVBoxLayout(&d);
        QDialogButtonBox *box = makeDialogButtons(
            &d,
            {{QStringLiteral("cancel"), QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole},
             {QStringLiteral("ok"), QStringLiteral("Confirmar"), QDialogButtonBox::AcceptRole}},
            QString(), false);
        layout->addWidget(box);
        int clicks = 0;
        connect(dialogButton(box, QStringLiteral("ok")), &QPushButton::clicked, &d, [&clicks] { ++clicks; });
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d, folvarin::test::kWorkWaitMs));
        QVERIFY(!dialogButton(box, QStringLiteral("ok"))->isDefault());
        QTest::keyClick(&d, Qt::Key_Return);
        QCOMPARE(clicks, 0);
        QVERIFY(d.isVisible());
        QCOMPARE(dialogButton(box, QStringLiteral("ok"))->x() < dialogButton(box, QStringLiteral("cancel"))->x(),
                 acceptFirstOnThisPlatform());
    }
};

FOLVARIN_QTEST_MAIN(tst_dialog_buttons, TestDialogButtons)

} // namespace tst_dialog_buttons
#include "tst_dialog_buttons.moc"
