#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/opbuilder/qvSimKeywordTree.h"
#include "foundation/tools/qvEnrichedPostedTP.h"
#include "opbuilder/qvSimToolBlock.h"
#include "outside/veskan/model/qvVeskanCADCAMInputOperation.h"

#include <cstdint>
#include <istream>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

class qvIProgressHandler;

// The reader of simulation text: "#" keyword lines to the operations of a
// machine simulation, whose moves are machine moves already. One parser
// reads one stream.
class qvSimParser
{
public:
    typedef std::list<qvVeskanCADCAMInputOperation> OperationList;

    // Groups of move attributes, as the attribute hook receives them.
    enum AttributeGroup
    {
        RapidAttribute = 1,
        FeedAttribute = 2,
        SpeedAttribute = 4,
        TimeAttribute = 8,
        AphAttribute = 16,
        KindAttribute = 32
    };

    // The handler may be null: no progress, no cancelling.
    explicit qvSimParser(qvIProgressHandler* handler);
    qvSimParser(const qvSimParser&) = delete;
    qvSimParser& operator=(const qvSimParser&) = delete;
    virtual ~qvSimParser();

    // Positions go to the handler divided by 2^shift, so that a long stream
    // fits the handler's 32 bits.
    void SetProgressShift(unsigned int shift) { m_progressShift = shift; }
    // The shift that brings a size into the handler's range.
    static unsigned int ProgressShiftFor(uint64_t size);

    // The name of the file that the stream reads, for the places in errors;
    // without one they say "Simulation file".
    void SetFileName(const std::string& name) { m_fileName = name; }

    // Reads the stream from its position to its end.
    const OperationList& Parse(std::istream& stream);

    virtual void EndMove(double unused);
    virtual void SetAxisValue(const std::string& name, const double& value);
    // Receives the attribute groups of a move line; nothing to do here.
    virtual void AttributesRead(int mask);

private:
    class LineReader;

    static std::vector<qvSimKeywordEntry> Keywords();
    void HandleLine(char* line);
    void ReportProgress();

    // Keyword handlers; the rest of the line starts at m_rest.
    void OnAxisName();
    void OnOpComment();
    void OnTransform();
    void OnMounting();
    void OnToolChange();
    void OnToolParams();
    void OnToolComment();
    void OnHolder();
    void OnArbor();
    void OnCuttingPart();
    void OnNonCuttingPart();
    void OnPoint();
    void OnArc();
    void OnLatheCuttingPart();
    void OnLatheHolder();
    void OnEndContour();
    void OnExtrusionVector();
    void OnMesh();
    void OnMove();

    template <void (qvSimParser::*Method)()> static void Call(void* parser)
    {
        (static_cast<qvSimParser*>(parser)->*Method)();
    }

    // The line from the keyword on, split at blanks; double quotes toggle
    // quoting and are dropped.
    void Tokenize();
    // The rest of the line after the keyword and its blanks, quotes removed.
    std::string RestText() const;
    // The syntax error of the code, the line repeated after it.
    [[noreturn]] void ThrowSyntax(int code) const;
    // The line being read, cut after a screenful.
    std::string QuotedLine() const;
    // The syntax error of the code, what was wrong with the word told after it.
    [[noreturn]] void ThrowSyntax(int code, const std::string& detail) const;
    // "<file>, line <n>" of the line read last.
    std::string Place() const;
    // The whole text as a number, or qvmiscException 2579 at the line's place
    // naming what the word is.
    double ToNumber(const std::string& text, const std::string& what) const;
    // Token i as name=value: the value, or the syntax error.
    double NamedValue(size_t index, int code) const;
    void ReadPoint(int code, double& x, double& y);
    void ReadOptionalZ(int code, double& z);

    void ReadAttributes(const char* text);
    void FinishOperation();
    void CloseToolBlock();

    qvIProgressHandler* m_handler;
    unsigned int m_progressShift;
    qvSimKeywordTree m_keywords;
    LineReader* m_reader;
    OperationList m_operations;
    bool m_firstOperation;
    unsigned int m_lineNumber;
    std::string m_fileName;
    const char* m_lineStart;
    // The line being read from its '#', for the errors that repeat it.
    const char* m_lineText;
    const char* m_rest;
    std::vector<std::string> m_tokens;

    // The operation being read.
    qvVeskanCADCAMInputOperation m_operation;
    misc::qvAutoPointer<cadcam::qvEnrichedPostedTP> m_postedTP;
    std::vector<cadcam::qvEnrichedTool> m_tools;
    qvVeskanCADCAMInputOperation::TransformList m_transforms;
    qvVeskanCADCAMInputOperation::MountingList m_mountings;
    int m_toolCount;
    long m_operationNumber;

    // The move state.
    bool m_firstMove;
    std::vector<std::string> m_axisNames;
    std::unordered_map<std::string, size_t> m_axisIndex;
    // Per position of the first move: whether its name maps to it, so a
    // move in the same order needs no lookup.
    std::vector<char> m_ownIndex;
    size_t m_valuePosition;
    std::vector<double> m_axisValues;
    cadcam::qvEnrichedPostedMove m_move;
    bool m_rapid;
    float m_feedRate;
    float m_spindleSpeed;
    float m_time;
    bool m_aph;
    int m_moveKind;
    std::string m_label;
    bool m_hasLabel;
    std::string m_name;

    // The tool block and the profile state that outlives it.
    qvSimToolBlock m_block;
    bool m_blockOpen;
    double m_previousX;
    double m_previousY;
    bool m_arcPending;
    double m_arcX;
    double m_arcY;
};
