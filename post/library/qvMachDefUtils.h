#pragma once

#include "post/library/qv3axMachDef.h"
#include "post/library/qv4axMachDef.h"
#include "post/library/qv5axMachDef.h"
#include "post/library/qv6axMachDef.h"

#include <cstdint>

namespace post
{

// Checked casts between the base and the kinds, and small queries on them.
class qvMachDefUtils
{
public:
    // Refuses every kind but the wanted one with post error 5043, a plain
    // base definition with 2503.
    class qvCastingRevolvedChecker : public qvMachineVisitor
    {
    public:
        explicit qvCastingRevolvedChecker(qvMachDef::NumbersOfAxes wanted) : m_wanted(wanted) {}

        void Visit(const qv6axMachDef& definition) override;
        void Visit(const qv5axMachDef& definition) override;
        void Visit(const qv4axMachDef& definition) override;
        void Visit(const qv3axMachDef& definition) override;
        void Visit(const qvMachDef& definition) override;

    private:
        void Check(qvMachDef::NumbersOfAxes kind) const;

        qvMachDef::NumbersOfAxes m_wanted;
    };

    // Copies of the definition as the wanted kind.
    static qv3axMachDef Cast3axMachDef(const qvMachDef& definition);
    static qv4axMachDef Cast4axMachDef(const qvMachDef& definition);
    static qv5axMachDef Cast5axMachDef(const qvMachDef& definition);
    static qv6axMachDef Cast6axMachDef(const qvMachDef& definition);

    // The same object as the wanted kind, sharing its count; the source
    // pointer stays as it was.
    static misc::qvAutoPointer<qv3axMachDef>
    SafeCast3axMachDef(const misc::qvAutoPointer<qvMachDef>& definition);
    static misc::qvAutoPointer<qv4axMachDef>
    SafeCast4axMachDef(const misc::qvAutoPointer<qvMachDef>& definition);
    static misc::qvAutoPointer<qv5axMachDef>
    SafeCast5axMachDef(const misc::qvAutoPointer<qvMachDef>& definition);
    static misc::qvAutoPointer<qv6axMachDef>
    SafeCast6axMachDef(const misc::qvAutoPointer<qvMachDef>& definition);

    static int32_t Get4axConfiguration(const misc::qvAutoPointer<qvMachDef>& definition);
    static int32_t Get5axConfiguration(const misc::qvAutoPointer<qvMachDef>& definition);

    // 3 to 6; an unknown kind throws post error 5031.
    static int32_t GetMachDefAxisCount(const misc::qvAutoPointer<qvMachDef>& definition);
    static int32_t GetMachAxisCount(const qvMachDef& definition);
};

} // namespace post
