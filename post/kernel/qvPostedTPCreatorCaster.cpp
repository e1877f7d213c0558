#include "post/kernel/qvPostedTPCreatorCaster.h"

#include "post/library/qvPostException.h"

void qvPostedTPCreatorCaster::Verify(const qvPostedTPCreator& creator, VerifyInstance instance)
{
    const int32_t type = creator.GetInstanceType();
    if (type == qvPostedTPCreator::BASE_INSTANCE)
        throw post::qvPostException(2503);
    if (type >= qvPostedTPCreator::INSTANCE_3AX && type <= qvPostedTPCreator::INSTANCE_6AX &&
        type - 1 != instance)
        throw post::qvPostException(5043);
}
