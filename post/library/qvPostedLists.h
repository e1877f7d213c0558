#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvMemoryPoolList.h"
#include "post/library/qvPostedMove.h"

namespace post
{

// The posted list of a creator, one per machine kind, held shared.
typedef misc::qvMemoryPoolList<qvPosted3axMove> qvPosted3axList;
typedef misc::qvMemoryPoolList<qvPosted4axMove> qvPosted4axList;
typedef misc::qvMemoryPoolList<qvPosted5axMove> qvPosted5axList;
typedef misc::qvMemoryPoolList<qvPosted6axMove> qvPosted6axList;
typedef misc::qvAutoPointer<qvPosted3axList> qvPosted3axListPointer;
typedef misc::qvAutoPointer<qvPosted4axList> qvPosted4axListPointer;
typedef misc::qvAutoPointer<qvPosted5axList> qvPosted5axListPointer;
typedef misc::qvAutoPointer<qvPosted6axList> qvPosted6axListPointer;

} // namespace post
