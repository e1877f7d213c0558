/*
 * Casts a base machine definition to a concrete kind after a visitor has confirmed that kind, and
 * answers small queries on top. Each cast builds a checker for the wanted kind and sends it
 * through Accept, which throws on a mismatch, so the static cast after it runs only on a match.
 * The reference casts return copies, while the pointer casts return a pointer to the same object.
 * The configuration getters go through the pointer casts and so refuse the wrong kind as well.
 */
#include "post/library/qvMachDefUtils.h"

#include "post/library/qvPostException.h"

namespace post
{

namespace
{

// Kind and the enum value must name the same machine kind, because the check looks only at the
// value and the cast only at the type. The return by value copies the definition.
template <class Kind> Kind CastTo(const qvMachDef& definition, qvMachDef::NumbersOfAxes kind)
{
    qvMachDefUtils::qvCastingRevolvedChecker checker(kind);
    definition.Accept(checker);
    return static_cast<const Kind&>(definition);
}

template <class Kind>
misc::qvAutoPointer<Kind> SafeCastTo(const misc::qvAutoPointer<qvMachDef>& definition,
                                     qvMachDef::NumbersOfAxes kind)
{
    qvMachDefUtils::qvCastingRevolvedChecker checker(kind);
    (*definition).Accept(checker);
    // Reached only when Accept did not throw; the static cast itself checks nothing.
    return misc::StaticPointerCast<Kind>(definition);
}

} // namespace

// Each overload passes the kind it stands for. With AXES_4 wanted, a 5-axis definition arrives
// here as AXES_5 and throws 5043.
void qvMachDefUtils::qvCastingRevolvedChecker::Check(qvMachDef::NumbersOfAxes kind) const
{
    if (kind != m_wanted)
        throw qvPostException(5043);
}

void qvMachDefUtils::qvCastingRevolvedChecker::Visit(const qv6axMachDef&)
{
    Check(qvMachDef::AXES_6);
}

void qvMachDefUtils::qvCastingRevolvedChecker::Visit(const qv5axMachDef&)
{
    Check(qvMachDef::AXES_5);
}

void qvMachDefUtils::qvCastingRevolvedChecker::Visit(const qv4axMachDef&)
{
    Check(qvMachDef::AXES_4);
}

void qvMachDefUtils::qvCastingRevolvedChecker::Visit(const qv3axMachDef&)
{
    Check(qvMachDef::AXES_3);
}

void qvMachDefUtils::qvCastingRevolvedChecker::Visit(const qvMachDef&)
{
    throw qvPostException(2503);
}

qv3axMachDef qvMachDefUtils::Cast3axMachDef(const qvMachDef& definition)
{
    return CastTo<qv3axMachDef>(definition, qvMachDef::AXES_3);
}

qv4axMachDef qvMachDefUtils::Cast4axMachDef(const qvMachDef& definition)
{
    return CastTo<qv4axMachDef>(definition, qvMachDef::AXES_4);
}

qv5axMachDef qvMachDefUtils::Cast5axMachDef(const qvMachDef& definition)
{
    return CastTo<qv5axMachDef>(definition, qvMachDef::AXES_5);
}

qv6axMachDef qvMachDefUtils::Cast6axMachDef(const qvMachDef& definition)
{
    return CastTo<qv6axMachDef>(definition, qvMachDef::AXES_6);
}

misc::qvAutoPointer<qv3axMachDef>
qvMachDefUtils::SafeCast3axMachDef(const misc::qvAutoPointer<qvMachDef>& definition)
{
    return SafeCastTo<qv3axMachDef>(definition, qvMachDef::AXES_3);
}

misc::qvAutoPointer<qv4axMachDef>
qvMachDefUtils::SafeCast4axMachDef(const misc::qvAutoPointer<qvMachDef>& definition)
{
    return SafeCastTo<qv4axMachDef>(definition, qvMachDef::AXES_4);
}

misc::qvAutoPointer<qv5axMachDef>
qvMachDefUtils::SafeCast5axMachDef(const misc::qvAutoPointer<qvMachDef>& definition)
{
    return SafeCastTo<qv5axMachDef>(definition, qvMachDef::AXES_5);
}

misc::qvAutoPointer<qv6axMachDef>
qvMachDefUtils::SafeCast6axMachDef(const misc::qvAutoPointer<qvMachDef>& definition)
{
    return SafeCastTo<qv6axMachDef>(definition, qvMachDef::AXES_6);
}

// Throws 5043 for a definition that is not 4-axis, before any configuration is read.
int32_t qvMachDefUtils::Get4axConfiguration(const misc::qvAutoPointer<qvMachDef>& definition)
{
    return SafeCast4axMachDef(definition)->GetConfiguration();
}

int32_t qvMachDefUtils::Get5axConfiguration(const misc::qvAutoPointer<qvMachDef>& definition)
{
    return SafeCast5axMachDef(definition)->GetConfiguration();
}

int32_t qvMachDefUtils::GetMachDefAxisCount(const misc::qvAutoPointer<qvMachDef>& definition)
{
    return GetMachAxisCount(*definition);
}

int32_t qvMachDefUtils::GetMachAxisCount(const qvMachDef& definition)
{
    switch (definition.GetNumberOfAxes())
    {
    case qvMachDef::AXES_3:
        return 3;
    case qvMachDef::AXES_4:
        return 4;
    case qvMachDef::AXES_5:
        return 5;
    case qvMachDef::AXES_6:
        return 6;
    }
    // The switch has no default, so a value outside the four kinds ends up here instead of
    // returning a made-up count.
    throw qvPostException(5031);
}

} // namespace post
