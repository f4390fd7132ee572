/*
 * Helpers for Qt Test suites of the key editors: they load the shipped tables once, click keys,
 * modifiers and tool buttons by objectName, check a window's layout in twips, and close an editor
 * along each path. The probes act from inside a wait of the rig's link through a rig.onWait hook
 * that fires when rig.waits reaches a given count.
 */
#include "testsupport/editorfixture.h"

#include "ui/common/twips.h"
#include "ui/editors/latchbutton.h"
#include "ui/editors/onscreenkeyboard.h"
#include "ui/editors/screenkey.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace vextrel::test {

namespace {

QRect inPixels(const QRect &twips)
{
    // Editor geometry is given in twips; twipsRect turns it into the pixel rectangle that
    // QWidget::geometry reports.
    return twipsRect(twips.x(), twips.y(), twips.width(), twips.height());
}

} // namespace

void EditorTestCase::initTestCase()
{
    // Without this, closing an editor that is the only window would quit the application and end
    // the remaining tests.
    QApplication::setQuitOnLastWindowClosed(false);
    m_shipped = loadShippedTables();
    QVERIFY2(m_shipped->status, m_shipped->status.describe().c_str());
}

QToolButton *command(EditorWindow &editor, const char *name)
{
    return editor.findChild<QToolButton *>(QLatin1String(name));
}

bool clickOnKeyboard(EditorWindow &editor, const QString &action)
{
    QWidget *target = nullptr;
    // A leading 'k' means a key number: "k43" gives mid(1) = "43" and Command1(43); any other text
    // is looked up as a LatchButton's objectName.
    if (action.startsWith(QLatin1Char('k')))
        target = editor.keyboard()->Command1(action.mid(1).toInt());
    else
        target = editor.keyboard()->findChild<LatchButton *>(action);
    if (!target) {
        // qFail only records the failure, so the caller must stop on the false return.
        QTest::qFail(qPrintable(QStringLiteral("no key or modifier ") + action), __FILE__,
                     __LINE__);
        return false;
    }
    QTest::mouseClick(target, Qt::LeftButton);
    return true;
}

void verifyWindow(EditorWindow &editor, const ExpectedWindow &expected)
{
    QCOMPARE(editor.objectName(), expected.name);
    QCOMPARE(editor.windowTitle(), expected.caption);
    QCOMPARE(editor.size(), twipsSize(expected.size.width(), expected.size.height()));
    QCOMPARE(editor.minimumSize(), editor.maximumSize());
    QCOMPARE(editor.windowModality(), expected.modality);
    QVERIFY(!(editor.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(editor.windowFlags() & Qt::WindowMinimizeButtonHint));

    auto *label2 = editor.findChild<QLabel *>(QStringLiteral("Label2"));
    QVERIFY(label2);
    QCOMPARE(label2->text(), expected.title);
    QCOMPARE(label2->pos(),
             QPoint(fromTwips(expected.titleAt.x()), fromTwips(expected.titleAt.y())));
    QVERIFY(label2->font().bold());
    QCOMPARE(label2->font().pointSize(), 18);

    auto *frame1 = editor.findChild<QGroupBox *>(QStringLiteral("Frame1"));
    QVERIFY(frame1);
    QCOMPARE(frame1->title(), expected.frameTitle);
    QCOMPARE(frame1->geometry(), inPixels(expected.frame));

    // The keyboard lies under everything else.
    QCOMPARE(editor.keyboard()->pos(), QPoint(0, 0));
}

const std::vector<ClosingPath> &closingPaths()
{
    // Only OK and Set store and end Accepted; the other four end Rejected.
    static const std::vector<ClosingPath> paths = {
        {"OK", true, QDialog::Accepted},         {"Set", true, QDialog::Accepted},
        {"Cancel", false, QDialog::Rejected},    {"Escape", false, QDialog::Rejected},
        {"close box", false, QDialog::Rejected}, {"host", false, QDialog::Rejected},
    };
    return paths;
}

bool closeBy(EditorWindow &editor, const QString &path, const CommandNames &names)
{
    // Click and key paths report nothing, so they count as accepted; only close() and cancel() can
    // refuse, and any unmatched name, such as "host", takes cancel().
    bool accepted = true;
    if (path == QLatin1String("OK"))
        QTest::mouseClick(command(editor, names.ok), Qt::LeftButton);
    else if (path == QLatin1String("Set"))
        QTest::mouseClick(command(editor, names.set), Qt::LeftButton);
    else if (path == QLatin1String("Cancel"))
        QTest::mouseClick(command(editor, names.cancel), Qt::LeftButton);
    else if (path == QLatin1String("Escape"))
        QTest::keyClick(&editor, Qt::Key_Escape);
    else if (path == QLatin1String("close box"))
        accepted = editor.close();
    else
        accepted = editor.cancel();
    if (!accepted)
        QTest::qFail(qPrintable(QStringLiteral("closing refused: ") + path), __FILE__, __LINE__);
    return accepted;
}

InterruptedSet interruptSet(EditorWindow &editor, const QStringList &buttons,
                            const std::function<void()> &more)
{
    InterruptedSet during;
    // Each attempt below is made while Set is still sending; its result is recorded, not checked,
    // so the caller decides what counts as refused.
    during.closeAccepted = editor.close();
    QTest::keyClick(&editor, Qt::Key_Escape);
    for (const QString &name : buttons)
        QTest::mouseClick(command(editor, qPrintable(name)), Qt::LeftButton);
    QTest::mouseClick(editor.keyboard()->Command1(30), Qt::LeftButton);
    QTest::mouseClick(editor.keyboard()->modifierButton(Modifier::ShiftL), Qt::LeftButton);
    QTest::mouseClick(editor.keyboard()->modifierButton(Modifier::AltL), Qt::LeftButton);
    if (more)
        more();
    editor.okClicked();
    editor.setClicked();
    during.cancelAccepted = editor.cancel();
    // The || short-circuits: openFor(3) is tried only when setSetKey(1) returned false.
    during.newPositionTaken = editor.setSetKey(1) || editor.openFor(3);
    during.visibleAfterwards = editor.isVisible();
    during.anythingEnabled = editor.keyboard()->isEnabled();
    for (const QString &name : buttons)
        during.anythingEnabled
            = during.anythingEnabled || command(editor, qPrintable(name))->isEnabled();
    return during;
}

bool destroyInsideSet(Rig &rig, std::size_t atWait, EditorWindow *editor, const CommandNames &names)
{
    QPointer<EditorWindow> watch(editor);
    // The editor is deleted from inside its own Set, once the rig has recorded atWait waits.
    rig.onWait = [&rig, atWait, editor](int) {
        if (rig.waits.size() == atWait)
            delete editor;
    };
    // QAbstractButton::click() runs the click synchronously, so the whole Set and the deletion
    // happen before the QPointer is checked.
    command(*editor, names.set)->click();
    return watch.isNull();
}

int quitInsideWait(Rig &rig, std::size_t atWait, QObject *context,
                   const std::function<void()> &start)
{
    rig.onWait = [&rig, atWait](int) {
        if (rig.waits.size() == atWait) {
            QCoreApplication::quit(); // asks every window to close first
            // processEvents handles what quit() set off; exit(0) then makes exec() return 0 once
            // control gets back to the event loop.
            QCoreApplication::processEvents();
            QCoreApplication::exit(0);
            QCoreApplication::processEvents();
        }
    };
    // start is queued so that it runs inside exec()'s loop, and it is dropped if context is
    // destroyed first.
    QTimer::singleShot(0, context, start);
    // If the wait never comes, this timer ends the loop with 1 rather than leaving the test
    // hanging.
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(1); }); // never reached
    return QCoreApplication::exec();
}

} // namespace vextrel::test
