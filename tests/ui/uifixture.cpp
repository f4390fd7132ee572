/*
 * Loads the shipped key tables, and builds a Rig that hands a Form7 window a traced link whose
 * waits are recorded and passed on to onWait; also reads and writes whole files.
 */
#include "uifixture.h"

#include <QFile>

namespace vextrel::test {

std::unique_ptr<LoadedTables> loadShippedTables()
{
    auto loaded = std::make_unique<LoadedTables>();
    // The load status is stored, not checked, so each test decides how to treat a failed load.
    loaded->status = LoadTables(loaded->tables, VEXTREL_DATA_DIR);
    return loaded;
}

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
    // Built on first call only, so a test can adjust tables or onWait beforehand; later calls
    // return the same window.
    if (!m_window)
        m_window = std::make_unique<Form7>(tables, link, dialogs);
    return *m_window;
}

QByteArray readFileBytes(const QString &path)
{
    QFile file(path);
    // An unopenable file yields an empty array, the same result as an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool writeFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // False when opening fails or fewer bytes are written than given.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace vextrel::test
