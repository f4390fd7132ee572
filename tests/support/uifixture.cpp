#include "testsupport/uifixture.h"

#include "testsupport/files.h"

#include <QTest>

namespace vextrel::test {

Rig::Rig(const KeyTables &initial)
    : tables(initial)
{
    link.setTrace(&trace);
    link.setWaitStrategy([this](int ms) {
        waits.push_back(ms);
        if (onWait)
            onWait(ms);
    });
}

Form7 &Rig::window()
{
    if (!m_window)
        m_window = std::make_unique<Form7>(tables, link, dialogs);
    return *m_window;
}

void pressAndChoose(Rig &rig, QWidget *button, Qt::MouseButton mouseButton, const QString &item)
{
    rig.dialogs.popupChoices.append(item);
    QTest::mouseClick(button, mouseButton);
}

int codeOf(const KeyTables &tables, const char *name)
{
    return FindCodeIndex(tables, name);
}

QByteArray readFileBytes(const QString &path)
{
    return QByteArray::fromStdString(readAll(path.toStdString()));
}

bool writeFileBytes(const QString &path, const QByteArray &bytes)
{
    return writeAll(path.toStdString(), bytes.toStdString());
}

} // namespace vextrel::test
