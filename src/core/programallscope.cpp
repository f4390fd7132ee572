/*
 * Sets ProgramAllRunning for the lifetime of a scope. Only the scope that found the flag clear
 * clears it on exit, so nested scopes leave it set.
 */
#include "core/programallscope.h"

#include "core/tables.h"

namespace vextrel {

ProgramAllScope::ProgramAllScope(KeyTables &tables)
    : m_tables(tables)
    , m_owner(!tables.ProgramAllRunning)
{
    m_tables.ProgramAllRunning = true;
}

ProgramAllScope::~ProgramAllScope()
{
    if (m_owner)
        m_tables.ProgramAllRunning = false;
}

bool ProgramAllScope::running(const KeyTables &tables)
{
    return tables.ProgramAllRunning;
}

} // namespace vextrel
