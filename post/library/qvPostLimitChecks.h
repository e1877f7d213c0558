#pragma once

#include "post/library/qvPostLimitType.h"

namespace post
{

class qvMachDef;
class qv4axMachDef;
class qv5axMachDef;
class qvPostedMove;
class qvPosted4axMove;
class qvPosted5axMove;

// Each check answers whether the move passes a limit of the definition, and
// records every passed side with the most extreme value seen there; a
// record handed to several checks holds the extremes over all of them.

// The machine position against the x, y and z limits.
bool CheckTranslationalLimits(const qvPostedMove& move, const qvMachDef& definition,
                              qvPostLimitType& record, double tolerance);
bool Check4axRotaryLimits(const qvPosted4axMove& move, const qv4axMachDef& definition,
                          double tolerance, qvPostLimitType& record);
bool Check5axRotaryLimits(const qvPosted5axMove& move, const qv5axMachDef& definition,
                          double tolerance, qvPostLimitType& record);
// An angle that lies within its limits on the circle counts as inside.
bool Check5axRotaryLimitsOnCircle(const qvPosted5axMove& move, const qv5axMachDef& definition,
                                  double tolerance, qvPostLimitType& record);
// The linear axes at 1e-12 whatever the tolerance, then the rotary ones at
// the tolerance; both always run.
bool Check4axLimits(const qvPosted4axMove& move, const qv4axMachDef& definition, double tolerance,
                    qvPostLimitType& record);
bool Check5axLimits(const qvPosted5axMove& move, const qv5axMachDef& definition, double tolerance,
                    qvPostLimitType& record);

// The checks above on a record of their own.
bool ExceedsTranslationalLimits(const qvPostedMove& move, const qvMachDef& definition,
                                double tolerance);
bool Exceeds4axRotaryLimits(const qvPosted4axMove& move, const qv4axMachDef& definition,
                            double tolerance);
bool Exceeds5axRotaryLimits(const qvPosted5axMove& move, const qv5axMachDef& definition,
                            double tolerance);
bool Exceeds5axRotaryLimitsOnCircle(const qvPosted5axMove& move, const qv5axMachDef& definition,
                                    double tolerance);

} // namespace post
