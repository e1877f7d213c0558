#pragma once

#include "post/library/qvMachDef.h"

#include <cstdint>
#include <string>
#include <vector>

namespace post
{

// A machine definition with the names of its axes, as the machine reader
// hands it on. The builder owns its own copy of the definition.
class qvMachDefBuilder
{
public:
    // How the definition was obtained; stored as 32 bits.
    enum MachDefFactory : int32_t
    {
        FULL_AUTOMATIC = 0,
        SEMI_AUTOMATIC = 1,
        MANUAL = 2
    };

    qvMachDefBuilder();
    // Both clone the source's definition; a builder without one throws the
    // null-pointer access error.
    qvMachDefBuilder(const qvMachDefBuilder& other);
    qvMachDefBuilder& operator=(const qvMachDefBuilder& other);

    MachDefFactory GetFactory() const { return m_factory; }
    void SetFactory(MachDefFactory factory) { m_factory = factory; }
    const std::vector<std::string>& GetAxisNames() const { return m_axisNames; }
    void SetAxisNames(const std::vector<std::string>& names) { m_axisNames = names; }
    const misc::qvAutoPointer<qvMachDef>& GetMachDef() const { return m_machDef; }
    // Stores a clone; an empty pointer throws the null-pointer access error.
    void SetMachDef(const misc::qvAutoPointer<qvMachDef>& definition);

private:
    MachDefFactory m_factory;
    std::vector<std::string> m_axisNames;
    misc::qvAutoPointer<qvMachDef> m_machDef;
};

} // namespace post
