/*
 * Checks how the extended move attributes dispatch to visitors, how they store and copy their
 * data, and when they are destroyed. A visitor subclass turns each visit into a digit, so the
 * string it collects shows which overload an attribute chose for a modifiable or a constant
 * object. The remaining tests change a source after handing it over, which separates real copies
 * from shared data. The last one counts destructor runs to tie an attribute's lifetime to its last
 * shared pointer.
 */
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/tests/test_moves_helpers.h"
#include "foundation/tools/qvExtendedMoveAttribute.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

namespace test_moves_attributes
{

namespace
{

// Records the number of the operation reached, in slot order 1 to 5.
class SlotVisitor : public qvExtendedMoveAttributeVisitor
{
public:
    void Visit(qvThreadAttribute&) override { m_slots += "1"; }
    void Visit(const qvThreadAttribute&) override { m_slots += "2"; }
    void Visit(const qvAdditionalInfoAttribute&) override { m_slots += "3"; }
    void Visit(const qvKeepPartsAttribute&) override { m_slots += "4"; }
    // Reaching this overload means that a class fell back to the base visit instead of its own.
    // Throwing makes the running test fail there, rather than leave an empty string to be puzzled
    // over.
    void Visit(const qvExtendedMoveAttribute&) override
    {
        throw misc::qvException(0, "Cannot visit abstract class", nullptr);
    }
    std::string m_slots;
};

// Changes a thread attribute through the modifying visit.
class ThreadFlagSetter : public SlotVisitor
{
public:
    using SlotVisitor::Visit;
    // Only the modifying visit is replaced. The using declaration above is needed because an
    // override would otherwise hide the remaining Visit overloads of SlotVisitor.
    void Visit(qvThreadAttribute& attribute) override { attribute.SetSecondFlag(true); }
};

} // namespace

TEST(MovesAttributes, ModifyingAndReadOnlyVisitsReachTheirSlots)
{
    struct Case
    {
        const char* name;
        misc::qvAutoPointer<qvExtendedMoveAttribute> attribute;
        std::string modifying;
        std::string readOnly;
    };
    // Only the thread attribute has separate slots for the two kinds of access; the other two
    // classes arrive at one read-only slot either way.
    const std::vector<Case> cases = {
        {"thread", misc::qvAutoPointer<qvExtendedMoveAttribute>(new qvThreadAttribute(1.0, 2.0)),
         "1", "2"},
        {"additional info",
         misc::qvAutoPointer<qvExtendedMoveAttribute>(new qvAdditionalInfoAttribute), "3", "3"},
        {"keep parts",
         misc::qvAutoPointer<qvExtendedMoveAttribute>(
             new qvKeepPartsAttribute(std::vector<cadcam::qvTPoint3d<float>>())),
         "4", "4"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SlotVisitor modifying;
        c.attribute->AcceptVisitor(modifying);
        EXPECT_EQ(modifying.m_slots, c.modifying);

        SlotVisitor readOnly;
        // The constant reference selects the const overload of AcceptVisitor; a call through
        // c.attribute, as above, selects the modifying one.
        const qvExtendedMoveAttribute& constAttribute = *c.attribute;
        constAttribute.AcceptVisitor(readOnly);
        EXPECT_EQ(readOnly.m_slots, c.readOnly);
    }
}

TEST(MovesAttributes, ThreadAttributeStartsWithBothFlagsClearAndChangesThroughItsVisit)
{
    qvThreadAttribute thread(1.5, 2.5);
    EXPECT_EQ(thread.GetFirstValue(), 1.5);
    EXPECT_EQ(thread.GetSecondValue(), 2.5);
    EXPECT_FALSE(thread.GetFirstFlag());
    EXPECT_FALSE(thread.GetSecondFlag());

    ThreadFlagSetter setter;
    // Seen as constant, the attribute goes to the inherited read-only visit, so the setter must
    // leave the flag clear. The same setter changes it on the next, non-constant call.
    static_cast<const qvThreadAttribute&>(thread).AcceptVisitor(setter);
    EXPECT_FALSE(thread.GetSecondFlag());
    thread.AcceptVisitor(setter);
    EXPECT_TRUE(thread.GetSecondFlag());

    thread.SetFirstValue(-1.0);
    thread.SetSecondValue(-2.0);
    thread.SetFirstFlag(true);
    EXPECT_EQ(thread.GetFirstValue(), -1.0);
    EXPECT_EQ(thread.GetSecondValue(), -2.0);
    EXPECT_TRUE(thread.GetFirstFlag());
}

TEST(MovesAttributes, AdditionalInfoKeepsLinesOfAnyLengthInOrderAndCopiesDeeply)
{
    qvAdditionalInfoAttribute info;
    EXPECT_TRUE(info.GetTableBegin() == info.GetTableEnd());
    std::vector<std::string> line = {"Name", "Value"};
    info.AddLine(line);
    info.AddLine({"a", "b", "c"});
    info.AddLine({});
    // Changed after AddLine, so the expected "Name" holds only if the attribute took its own copy
    // of the line.
    line[0] = "changed";

    const std::vector<std::vector<std::string>> expected = {{"Name", "Value"}, {"a", "b", "c"}, {}};
    const std::vector<std::vector<std::string>> table(info.GetTableBegin(), info.GetTableEnd());
    EXPECT_EQ(table, expected);

    qvAdditionalInfoAttribute copy(info);
    info.AddLine({"later"});
    EXPECT_EQ(std::vector<std::vector<std::string>>(copy.GetTableBegin(), copy.GetTableEnd()),
              expected);
}

TEST(MovesAttributes, KeepPartsCopiesItsPointsInOrder)
{
    std::vector<cadcam::qvTPoint3d<float>> points = {{1.0f, 2.0f, 3.0f}, {-4.0f, 5.5f, 0.0f}};
    const qvKeepPartsAttribute keep(points);
    points[0].x = 99.0f;
    ASSERT_EQ(keep.GetPoints().size(), 2u);
    EXPECT_EQ(keep.GetPoints()[0].x, 1.0f);
    EXPECT_EQ(keep.GetPoints()[1].y, 5.5f);
    const qvKeepPartsAttribute copy(keep);
    EXPECT_EQ(copy.GetPoints().size(), 2u);
    EXPECT_EQ(copy.GetPoints()[1].x, -4.0f);
}

TEST(MovesAttributes, SharedAttributesGoWithTheirLastPointerThroughTheBase)
{
    // A counting subclass shows the virtual destructor runs through the base.
    static int destroyed = 0;
    // A local class cannot use automatic variables of the enclosing function, hence the static
    // counter.
    struct Counted : qvKeepPartsAttribute
    {
        Counted() : qvKeepPartsAttribute({}) {}
        ~Counted() override { ++destroyed; }
    };
    {
        std::list<misc::qvAutoPointer<qvExtendedMoveAttribute>> list;
        list.push_back(misc::qvAutoPointer<qvExtendedMoveAttribute>(new Counted));
        std::list<misc::qvAutoPointer<qvExtendedMoveAttribute>> copy = list;
        // Drops one of two references to the same object. The copied list still holds it until the
        // inner block ends, so the count goes from 0 to 1 only there.
        list.clear();
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

} // namespace test_moves_attributes
