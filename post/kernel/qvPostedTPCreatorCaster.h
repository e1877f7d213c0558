#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "post/kernel/qvPostedTPCreator.h"

#include <cstdint>

class qvPosted3axTPCreator;
class qvPosted4axTPCreator;
class qvPosted5axTPCreator;
class qvPosted6axTPCreator;

// Checked casts from the creator base to a concrete creator: the base throws
// post error 2503, another kind 5043. Pointer forms share the count.
class qvPostedTPCreatorCaster
{
public:
    enum VerifyInstance : int32_t
    {
        VERIFY_3AX = 0,
        VERIFY_4AX = 1,
        VERIFY_5AX = 2,
        VERIFY_6AX = 3
    };

    static const qvPosted3axTPCreator& SafeCast3ax(const qvPostedTPCreator& creator);
    static misc::qvAutoPointer<qvPosted3axTPCreator>
    SafeCast3ax(const misc::qvAutoPointer<qvPostedTPCreator>& creator);
    static misc::qvAutoPointer<qvPosted3axTPCreator>
    SafeCast3ax(misc::qvAutoPointer<qvPostedTPCreator>& creator);

    static const qvPosted4axTPCreator& SafeCast4ax(const qvPostedTPCreator& creator);
    static misc::qvAutoPointer<qvPosted4axTPCreator>
    SafeCast4ax(const misc::qvAutoPointer<qvPostedTPCreator>& creator);
    static misc::qvAutoPointer<qvPosted4axTPCreator>
    SafeCast4ax(misc::qvAutoPointer<qvPostedTPCreator>& creator);

    static const qvPosted5axTPCreator& SafeCast5ax(const qvPostedTPCreator& creator);
    static misc::qvAutoPointer<qvPosted5axTPCreator>
    SafeCast5ax(const misc::qvAutoPointer<qvPostedTPCreator>& creator);
    static misc::qvAutoPointer<qvPosted5axTPCreator>
    SafeCast5ax(misc::qvAutoPointer<qvPostedTPCreator>& creator);

    static const qvPosted6axTPCreator& SafeCast6ax(const qvPostedTPCreator& creator);
    static misc::qvAutoPointer<qvPosted6axTPCreator>
    SafeCast6ax(const misc::qvAutoPointer<qvPostedTPCreator>& creator);
    static misc::qvAutoPointer<qvPosted6axTPCreator>
    SafeCast6ax(misc::qvAutoPointer<qvPostedTPCreator>& creator);

protected:
    // Instance types 1 to 4 must match the wanted kind; types beyond them
    // pass. Protected so that a checking subclass can reach it.
    static void Verify(const qvPostedTPCreator& creator, VerifyInstance instance);

private:
    qvPostedTPCreatorCaster() {}
    qvPostedTPCreatorCaster& operator=(const qvPostedTPCreatorCaster&) { return *this; }
};
