#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "foundation/opbuilder/qvEnrichedTool.h"

// Scopes the per-operation settings an outside caller gives the CL road.
class qvVeskOperationBuilderTypes
{
public:
    // Tools, comment and number of one operation of the CL file, in file
    // order. The trailing values are carried along and never read.
    struct operationInfo
    {
        std::list<cadcam::qvEnrichedTool> tools;
        std::string comment;
        int32_t number = 0;
        double value = 0.0;
        int16_t firstFlag = 0;
        int16_t secondFlag = 0;
    };

    qvVeskOperationBuilderTypes& operator=(const qvVeskOperationBuilderTypes&) { return *this; }
};
