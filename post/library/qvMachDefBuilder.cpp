/*
 * Copies machine definitions between builders by cloning them, so no two builders share one
 * definition object; the factory value and the axis names are copied along with it.
 */
#include "post/library/qvMachDefBuilder.h"

namespace post
{

qvMachDefBuilder::qvMachDefBuilder() : m_factory(FULL_AUTOMATIC) {}

qvMachDefBuilder::qvMachDefBuilder(const qvMachDefBuilder& other)
    : m_factory(other.m_factory), m_axisNames(other.m_axisNames)
{
    (*other.m_machDef).Clone(m_machDef);
}

qvMachDefBuilder& qvMachDefBuilder::operator=(const qvMachDefBuilder& other)
{
    if (this == &other)
        return *this;
    // Cloned first, so that a failure leaves this builder as it was.
    misc::qvAutoPointer<qvMachDef> definition;
    (*other.m_machDef).Clone(definition);
    m_factory = other.m_factory;
    m_axisNames = other.m_axisNames;
    m_machDef = definition;
    return *this;
}

void qvMachDefBuilder::SetMachDef(const misc::qvAutoPointer<qvMachDef>& definition)
{
    // Only the finished clone is assigned, so a throw while cloning leaves the stored definition
    // in place.
    misc::qvAutoPointer<qvMachDef> copy;
    (*definition).Clone(copy);
    m_machDef = copy;
}

} // namespace post
