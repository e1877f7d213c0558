#pragma once

namespace post
{

class qvPostedMove;
class qvPosted3axMove;
class qvPosted4axMove;
class qvPosted5axMove;
class qvPosted6axMove;

// Dispatch on the machine kind of a posted move. Visitors are never deleted
// through this base, so it carries no virtual destructor.
class qvPostedVisitor
{
public:
    virtual void Visit(qvPosted6axMove& move) = 0;
    virtual void Visit(qvPosted5axMove& move) = 0;
    virtual void Visit(qvPosted4axMove& move) = 0;
    virtual void Visit(qvPosted3axMove& move) = 0;
    virtual void Visit(qvPostedMove& move) = 0;

protected:
    ~qvPostedVisitor() = default;
};

} // namespace post
