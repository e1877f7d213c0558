/*
 * Turns a reference or pointer to the creator base into one of the four concrete creators, after
 * comparing the instance type the object reports with the kind asked for. Each cast runs Verify
 * first and converts only when it returns, so a refused kind leaves as an exception before any
 * conversion. The concrete headers are needed because static_cast has to see the inheritance,
 * which forward declarations do not show.
 */
#include "post/kernel/qvPostedTPCreatorCaster.h"

#include "post/kernel/qvPosted3axTPCreator.h"
#include "post/kernel/qvPosted4axTPCreator.h"
#include "post/kernel/qvPosted5axTPCreator.h"
#include "post/kernel/qvPosted6axTPCreator.h"
#include "post/library/qvPostException.h"

void qvPostedTPCreatorCaster::Verify(const qvPostedTPCreator& creator, VerifyInstance instance)
{
    const int32_t type = creator.GetInstanceType();
    // Tested on its own because type 0 lies outside the range below and would otherwise pass.
    if (type == qvPostedTPCreator::BASE_INSTANCE)
        throw post::qvPostException(2503);
    // Instance types count from 1 and wanted kinds from 0, hence the minus one: a five-axis
    // creator reports 3, and 3 - 1 = 2 equals VERIFY_5AX, while a four-axis one gives 1 and is
    // refused. Renumbering either enumeration breaks the pairing.
    if (type >= qvPostedTPCreator::INSTANCE_3AX && type <= qvPostedTPCreator::INSTANCE_6AX &&
        type - 1 != instance)
        throw post::qvPostException(5043);
}

const qvPosted3axTPCreator& qvPostedTPCreatorCaster::SafeCast3ax(const qvPostedTPCreator& creator)
{
    Verify(creator, VERIFY_3AX);
    // static_cast checks nothing at run time, so Verify has to come first. The result refers to
    // the caller's object and must not outlive it.
    return static_cast<const qvPosted3axTPCreator&>(creator);
}

misc::qvAutoPointer<qvPosted3axTPCreator>
qvPostedTPCreatorCaster::SafeCast3ax(const misc::qvAutoPointer<qvPostedTPCreator>& creator)
{
    Verify(*creator, VERIFY_3AX);
    return misc::StaticPointerCast<qvPosted3axTPCreator>(creator);
}

// Chosen for a non-const pointer variable; const pointers and temporaries take the overload above.
misc::qvAutoPointer<qvPosted3axTPCreator>
qvPostedTPCreatorCaster::SafeCast3ax(misc::qvAutoPointer<qvPostedTPCreator>& creator)
{
    Verify(*creator, VERIFY_3AX);
    return misc::StaticPointerCast<qvPosted3axTPCreator>(creator);
}

const qvPosted4axTPCreator& qvPostedTPCreatorCaster::SafeCast4ax(const qvPostedTPCreator& creator)
{
    Verify(creator, VERIFY_4AX);
    return static_cast<const qvPosted4axTPCreator&>(creator);
}

misc::qvAutoPointer<qvPosted4axTPCreator>
qvPostedTPCreatorCaster::SafeCast4ax(const misc::qvAutoPointer<qvPostedTPCreator>& creator)
{
    Verify(*creator, VERIFY_4AX);
    return misc::StaticPointerCast<qvPosted4axTPCreator>(creator);
}

misc::qvAutoPointer<qvPosted4axTPCreator>
qvPostedTPCreatorCaster::SafeCast4ax(misc::qvAutoPointer<qvPostedTPCreator>& creator)
{
    Verify(*creator, VERIFY_4AX);
    return misc::StaticPointerCast<qvPosted4axTPCreator>(creator);
}

const qvPosted5axTPCreator& qvPostedTPCreatorCaster::SafeCast5ax(const qvPostedTPCreator& creator)
{
    Verify(creator, VERIFY_5AX);
    return static_cast<const qvPosted5axTPCreator&>(creator);
}

misc::qvAutoPointer<qvPosted5axTPCreator>
qvPostedTPCreatorCaster::SafeCast5ax(const misc::qvAutoPointer<qvPostedTPCreator>& creator)
{
    Verify(*creator, VERIFY_5AX);
    return misc::StaticPointerCast<qvPosted5axTPCreator>(creator);
}

misc::qvAutoPointer<qvPosted5axTPCreator>
qvPostedTPCreatorCaster::SafeCast5ax(misc::qvAutoPointer<qvPostedTPCreator>& creator)
{
    Verify(*creator, VERIFY_5AX);
    return misc::StaticPointerCast<qvPosted5axTPCreator>(creator);
}

// Six axes is the upper bound of the range in Verify, so a further kind needs that bound moved as
// well as a new value in both enumerations.
const qvPosted6axTPCreator& qvPostedTPCreatorCaster::SafeCast6ax(const qvPostedTPCreator& creator)
{
    Verify(creator, VERIFY_6AX);
    return static_cast<const qvPosted6axTPCreator&>(creator);
}

misc::qvAutoPointer<qvPosted6axTPCreator>
qvPostedTPCreatorCaster::SafeCast6ax(const misc::qvAutoPointer<qvPostedTPCreator>& creator)
{
    Verify(*creator, VERIFY_6AX);
    return misc::StaticPointerCast<qvPosted6axTPCreator>(creator);
}

misc::qvAutoPointer<qvPosted6axTPCreator>
qvPostedTPCreatorCaster::SafeCast6ax(misc::qvAutoPointer<qvPostedTPCreator>& creator)
{
    Verify(*creator, VERIFY_6AX);
    return misc::StaticPointerCast<qvPosted6axTPCreator>(creator);
}
