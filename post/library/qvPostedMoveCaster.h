#pragma once

#include "post/library/qvPostedMove.h"
#include "post/library/qvPostedVisitor.h"

#include <cstdint>

namespace post
{

// The same move as its kind's class; the wrong kind throws misc error 2184
// "Wrong function called", a plain posted move 2183 "Abstract function called".
class qvPostedMoveCaster
{
public:
    static qvPosted4axMove& Cast4axMove(qvPostedMove& move);
    static qvPosted5axMove& Cast5axMove(qvPostedMove& move);
    static qvPosted6axMove& Cast6axMove(qvPostedMove& move);

    // Throws unless the visited move is of the wanted machine kind.
    class qvCastingRevolvedChecker : public qvPostedVisitor
    {
    public:
        explicit qvCastingRevolvedChecker(int32_t wantedKind) : m_wantedKind(wantedKind) {}

        void Visit(qvPosted6axMove& move) override;
        void Visit(qvPosted5axMove& move) override;
        void Visit(qvPosted4axMove& move) override;
        void Visit(qvPosted3axMove& move) override;
        void Visit(qvPostedMove& move) override;

    private:
        void Require(int32_t kind) const;

        int32_t m_wantedKind;
    };
};

// Sets the bound int to the machine kind of the visited move: 0 for 3 axes,
// 1 for 4, 2 for 5 and 3 for 6.
class qvPostedVisitorMoveType : public qvPostedVisitor
{
public:
    explicit qvPostedVisitorMoveType(int& kind) : m_kind(kind) {}

    void Visit(qvPosted6axMove& move) override;
    void Visit(qvPosted5axMove& move) override;
    void Visit(qvPosted4axMove& move) override;
    void Visit(qvPosted3axMove& move) override;
    void Visit(qvPostedMove& move) override;

private:
    int& m_kind;
};

} // namespace post
