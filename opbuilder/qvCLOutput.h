#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvMeasurable.h"

#include <ostream>
#include <string>
#include <vector>

namespace misc
{
template <class T> class qvMemoryPoolList;
} // namespace misc

namespace cadcam
{
class qvTool;
class qvToolPath;
class qvCNCMove;
} // namespace cadcam

namespace post
{
class qvPosted3axMove;
class qvPosted4axMove;
class qvPosted5axMove;
class qvPosted6axMove;
} // namespace post

// Writes operations with posted moves, or with tool paths, as a CL file: the
// units line, then per operation its header, tool lines and moves, each
// closed by QV_OP_END. T is the posted-move kind of the operations.
template <class T> class qvCLOutput
{
public:
    struct Operation
    {
        long number = 0;
        std::string comment;
        misc::qvAutoPointer<cadcam::qvTool> tool;
        std::string toolId;
        std::string toolComment;
        long toolNumber = 0;
        double toolChordalTolerance = 0.0;
        // The machine's axis names in order: X, Y, Z, then the rotary axes.
        std::vector<std::string> axisNames;
        misc::qvAutoPointer<misc::qvMemoryPoolList<T>> postedMoves;
        // Decimals of the coordinates; 0 writes six.
        unsigned short precision = 0;
    };

    struct OperationGeneric
    {
        long number = 0;
        std::string comment;
        misc::qvAutoPointer<cadcam::qvTool> tool;
        std::string toolId;
        std::string toolComment;
        long toolNumber = 0;
        double toolChordalTolerance = 0.0;
        misc::qvAutoPointer<cadcam::qvToolPath> toolPath;
        unsigned short precision = 0;
    };

    // An empty list writes nothing and creates no file. A move whose axis
    // count differs from the operation's axis names throws 2156 before it is
    // written; what was written before stays.
    static void Write5axmove(const std::string& fileName, const std::vector<Operation>& operations);
    static void Write5axmove(const std::string& fileName,
                             const std::vector<misc::qvAutoPointer<OperationGeneric>>& operations);
    static void WriteMachmove(const std::string& fileName,
                              const std::vector<Operation>& operations);
    static void WriteRealmove(const std::string& fileName,
                              const std::vector<Operation>& operations);

private:
    enum MoveForm
    {
        FIVE_AXIS,
        MACHINE,
        RELATIVE
    };

    static void WriteOperations(const std::string& fileName,
                                const std::vector<Operation>& operations, MoveForm form);
    static void WriteCommonPart2(std::ostream& out, measures::qvUnitsFactory::Units units);
    static void WriteCommonPart(std::ostream& out, const Operation& operation);
    static void WriteCommonPart(std::ostream& out,
                                const misc::qvAutoPointer<OperationGeneric>& operation);
    static void WritePostedMoveAs5axmove(std::ostream& out, const T& move,
                                         const std::string& suffix, unsigned short precision);
    static void WritePostedMoveAsMachmove(std::ostream& out, const T& move,
                                          const std::vector<std::string>& axisNames,
                                          const std::string& suffix, unsigned short precision);
    static void WritePostedMoveAsRealmove(std::ostream& out, const T& move,
                                          const std::vector<std::string>& axisNames,
                                          const std::string& suffix, unsigned short precision);
    static void WriteMoveAs5axmove(std::ostream& out, const cadcam::qvCNCMove& move,
                                   const std::string& suffix, unsigned short precision);
};

extern template class qvCLOutput<post::qvPosted3axMove>;
extern template class qvCLOutput<post::qvPosted4axMove>;
extern template class qvCLOutput<post::qvPosted5axMove>;
extern template class qvCLOutput<post::qvPosted6axMove>;
