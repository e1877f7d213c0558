/*
 * Declares mills that share the revolved tool base and differ in the shape of their cutting end.
 * The base holds the common dimensions, each class adds those of its own edge, and AcceptVisitor
 * lets a qvToolVisitor act on the concrete kind. Where the added dimensions limit one another, a
 * public Set takes them together, and the constructors that take dimensions go through it. Scale
 * is protected and keeps the added lengths in step with the base. The two nested visitors read the
 * arbor's solid for the slot and lollipop mills.
 */
#pragma once

#include "foundation/tools/qvTypedRevolvedTool.h"

#include <cstdint>

namespace cadcam
{

// Flat end mill.
class qvEndMill : public qvTypedRevolvedTool
{
public:
    // A metric tool with diameter 10, flute length 20 and shoulder length 40.
    qvEndMill();
    qvEndMill(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
              double fluteLength, const qvArborDefinition<double>& arbor, Units units);
    qvEndMill(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
              double fluteLength, const qvArborDefinition<double>& arbor,
              const qvShoulderDefinitionExtender& shoulderDefinition, Units units);
    qvEndMill(const qvEndMill& other) = default;
    // Memberwise copying is enough, as the class adds no state of its own to the base.
    qvEndMill& operator=(const qvEndMill& other) = default;

    using qvTypedRevolvedTool::AcceptVisitor;
    // The using line above keeps the base's other AcceptVisitor overloads visible; this
    // declaration would otherwise hide them by name.
    void AcceptVisitor(qvToolVisitor& visitor) const override;
};

// Ball end mill.
class qvSpherMill : public qvTypedRevolvedTool
{
public:
    // Same diameter and shoulder length as the default end mill, but with a flute length of 25.
    qvSpherMill();
    qvSpherMill(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
                double fluteLength, const qvArborDefinition<double>& arbor,
                const qvShoulderDefinitionExtender& shoulderDefinition, Units units);
    // Without a shoulder extender: the shoulder continues the cutting diameter
    // up to the flute length.
    qvSpherMill(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
                double fluteLength, const qvArborDefinition<double>& arbor, Units units);
    qvSpherMill(const qvSpherMill& other) = default;
    qvSpherMill& operator=(const qvSpherMill& other) = default;

    using qvTypedRevolvedTool::AcceptVisitor;
    void AcceptVisitor(qvToolVisitor& visitor) const override;
};

// Bull nose mill: a flat end with a corner radius.
class qvBullMill : public qvTypedRevolvedTool
{
public:
    // The default corner radius of 2 on diameter 10 leaves a flat end 10 - 2 * 2 = 6 wide.
    qvBullMill();
    qvBullMill(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
               double fluteLength, const qvArborDefinition<double>& arbor, double cornerRadius,
               const qvShoulderDefinitionExtender& shoulderDefinition, Units units);
    qvBullMill(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
               double fluteLength, const qvArborDefinition<double>& arbor, double cornerRadius,
               Units units);
    qvBullMill(const qvBullMill& other) = default;
    qvBullMill& operator=(const qvBullMill& other) = default;

    using qvTypedRevolvedTool::AcceptVisitor;
    void AcceptVisitor(qvToolVisitor& visitor) const override;
    // After a successful Set this lies between zero and half the diameter passed in, within
    // tolerance.
    double GetCornerRadius() const { return m_cornerRadius; }

    // Failures are reported as 2116 with the cause in its history.
    void Set(double diameter, double cornerRadius);

protected:
    // Protected, so outside callers cannot rescale a tool through this class.
    void Scale(Units units, const double& factor) override;

private:
    // Held in the tool's units like the base lengths. Any length member added to the class also
    // has to be multiplied in Scale.
    double m_cornerRadius;
};

// Corner-rounding mill.
class qvRadMill : public qvTypedRevolvedTool
{
public:
    qvRadMill();
    qvRadMill(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
              double fluteLength, const qvArborDefinition<double>& arbor, double cornerRadius,
              const qvShoulderDefinitionExtender& shoulderDefinition, Units units);
    qvRadMill(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
              double fluteLength, const qvArborDefinition<double>& arbor, double cornerRadius,
              Units units);
    qvRadMill(const qvRadMill& other) = default;
    qvRadMill& operator=(const qvRadMill& other) = default;

    using qvTypedRevolvedTool::AcceptVisitor;
    void AcceptVisitor(qvToolVisitor& visitor) const override;
    // Returns the constructor's value, changed only by scaling, so no range is promised.
    double GetCornerRadius() const { return m_cornerRadius; }

protected:
    void Scale(Units units, const double& factor) override;

private:
    double m_cornerRadius;
};

// Disc cutter whose shoulder length equals its flute length.
class qvSlotMill : public qvTypedRevolvedTool
{
public:
    // Checks that the arbor starts inside the rounded cutting radius.
    class ArborSolidValidator : public qvSolidDefinitionVisitorGetter<double>
    {
    public:
        // Takes copies of both numbers and not the tool, so the check does not depend on whether
        // the tool's own radius has been resolved yet.
        ArborSolidValidator(double diameter, double cornerRadius);

        void Visit(const qvMeshSolidDefinition<double>& solid) override;
        void Visit(const qvExtrudedSolidDefinition<double>& solid) override;
        // The only overload that can reject an arbor; the other three accept the solid without
        // looking at it.
        void Visit(const qvRevolvedSolidDefinition<double>& solid) override;
        void Visit(const qvSolidDefinition<double>& solid) override;

    private:
        double m_diameter;
        double m_cornerRadius;
    };

    qvSlotMill();
    // The cornerRadiusType is 0 for no radius, 1 for the radius given and 2 for half the flute
    // length; other values throw. The given radius is still checked when the type does not use it.
    qvSlotMill(double diameter, const qvHolderDefinition<double>& holder, double fluteLength,
               const qvArborDefinition<double>& arbor, double cornerRadius,
               int32_t cornerRadiusType, Units units);
    qvSlotMill(const qvSlotMill& other) = default;
    qvSlotMill& operator=(const qvSlotMill& other) = default;

    using qvTypedRevolvedTool::AcceptVisitor;
    void AcceptVisitor(qvToolVisitor& visitor) const override;
    // The resolved radius, which can differ from the argument: 0 for type 0, and half the flute
    // length for type 2.
    double GetCornerRadius() const { return m_cornerRadius; }
    // Can differ from the type passed in: 1 with a radius of zero is reported as 0.
    int32_t GetCornerRadiusType() const { return m_cornerRadiusType; }

    // Failures are reported as 2124 with the cause in its history.
    void Set(double diameter, double fluteLength, const qvArborDefinition<double>& arbor,
             double cornerRadius, int32_t cornerRadiusType);

protected:
    void Scale(Units units, const double& factor) override;

private:
    double m_cornerRadius;
    // Holds 0, 1 or 2 after a successful Set. It has to agree with m_cornerRadius, so change the
    // two together through Set.
    int32_t m_cornerRadiusType;
};

// Mill with a convex tip, optionally flat in the middle and rounded at the corner.
class qvConvexTipMill : public qvTypedRevolvedTool
{
public:
    // The defaults fit the limits in Set: the tip radius of 10 exceeds half the diameter, which is
    // 5, and the flatness radius is 0.
    qvConvexTipMill();
    qvConvexTipMill(double diameter, const qvHolderDefinition<double>& holder,
                    double shoulderLength, double fluteLength,
                    const qvArborDefinition<double>& arbor, double cornerRadius,
                    double convexTipRadius, double flatnessRadius,
                    const qvShoulderDefinitionExtender& shoulderDefinition, Units units);
    qvConvexTipMill(double diameter, const qvHolderDefinition<double>& holder,
                    double shoulderLength, double fluteLength,
                    const qvArborDefinition<double>& arbor, double cornerRadius,
                    double convexTipRadius, double flatnessRadius, Units units);
    qvConvexTipMill(const qvConvexTipMill& other) = default;
    qvConvexTipMill& operator=(const qvConvexTipMill& other) = default;

    using qvTypedRevolvedTool::AcceptVisitor;
    void AcceptVisitor(qvToolVisitor& visitor) const override;
    double GetCornerRadius() const { return m_cornerRadius; }
    // At least half the diameter passed to Set, within tolerance, so the tip bulges by a half ball
    // at most.
    double GetConvexTipRadius() const { return m_convexTipRadius; }
    // A radius, not a diameter: Set compares it with half the diameter less the corner radius. At
    // 0 the tip has no flat middle.
    double GetFlatnessRadius() const { return m_flatnessRadius; }
    // Lets callers decide whether to draw a corner arc without knowing the tolerance.
    bool HasCornerRadius() const;

    // Failures are reported as 2421 with the cause in its history.
    void Set(double diameter, double cornerRadius, double convexTipRadius, double flatnessRadius);

protected:
    void Scale(Units units, const double& factor) override;

private:
    double m_cornerRadius;
    double m_convexTipRadius;
    double m_flatnessRadius;
};

// Face mill with a tapered side.
class qvFaceMill : public qvTypedRevolvedTool
{
public:
    qvFaceMill();
    // The diameter is measured where the flat bottom ends, and outsideDiameter bounds the tapered
    // side, so the outside diameter may not be the smaller one. With a corner radius it must also
    // leave room for the arc.
    qvFaceMill(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
               double fluteLength, const qvArborDefinition<double>& arbor, double cornerRadius,
               double outsideDiameter, double taperAngle, int32_t cornerRadiusType,
               const qvShoulderDefinitionExtender& shoulderDefinition, Units units);
    qvFaceMill(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
               double fluteLength, const qvArborDefinition<double>& arbor, double cornerRadius,
               double outsideDiameter, double taperAngle, int32_t cornerRadiusType, Units units);
    qvFaceMill(const qvFaceMill& other) = default;
    qvFaceMill& operator=(const qvFaceMill& other) = default;

    using qvTypedRevolvedTool::AcceptVisitor;
    void AcceptVisitor(qvToolVisitor& visitor) const override;
    double GetCornerRadius() const { return m_cornerRadius; }
    double GetOutsideDiameter() const { return m_outsideDiameter; }
    // In degrees from the tool axis, so a larger angle gives a flatter side.
    double GetTaperAngle() const { return m_taperAngle; }
    int32_t GetCornerRadiusType() const { return m_cornerRadiusType; }

    // Failures are reported as 2133 with the cause in its history.
    void Set(double diameter, double shoulderLength, double cornerRadius, double outsideDiameter,
             double taperAngle, int32_t cornerRadiusType);

protected:
    void Scale(Units units, const double& factor) override;

private:
    double m_cornerRadius;
    double m_outsideDiameter;
    double m_taperAngle;
    // Types 0 and 2 both go with a radius of 0 in this class; type 1 remains only when the given
    // radius is not zero within tolerance.
    int32_t m_cornerRadiusType;
};

// Lollipop mill: a ball on a thinner neck.
class qvLolMill : public qvTypedRevolvedTool
{
public:
    // Twice the first radius of a revolved arbor; 0 for other solid kinds.
    class ArborFirstDiameterGetter : public qvSolidDefinitionVisitorGetter<double>
    {
    public:
        void Visit(const qvMeshSolidDefinition<double>& solid) override;
        void Visit(const qvExtrudedSolidDefinition<double>& solid) override;
        void Visit(const qvRevolvedSolidDefinition<double>& solid) override;
        void Visit(const qvSolidDefinition<double>& solid) override;

        // Stays 0 until a revolved solid has been visited, so 0 means that no diameter was found.
        double GetDiameter() const { return m_diameter; }

    private:
        double m_diameter = 0.0;
    };

    qvLolMill();
    // Needs a revolved arbor whose first radius is above zero, because the neck diameter is taken
    // from it; otherwise construction throws.
    qvLolMill(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
              double fluteLength, const qvArborDefinition<double>& arbor, Units units);
    qvLolMill(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
              double fluteLength, const qvArborDefinition<double>& arbor, double outsideDiameter,
              Units units);
    // The two shorter constructors with dimensions end up here, so a check added to Set covers all
    // three.
    qvLolMill(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
              double fluteLength, const qvArborDefinition<double>& arbor, double outsideDiameter,
              const qvShoulderDefinitionExtender& shoulderDefinition, Units units);
    qvLolMill(const qvLolMill& other) = default;
    qvLolMill& operator=(const qvLolMill& other) = default;

    using qvTypedRevolvedTool::AcceptVisitor;
    void AcceptVisitor(qvToolVisitor& visitor) const override;
    // The neck's diameter, not the ball's. Set keeps it above zero and, within tolerance, no
    // larger than the ball.
    double GetOutsideDiameter() const { return m_outsideDiameter; }
    // The shoulder differs from the neck, not from the ball.
    bool HasOwnShoulderDefinition() const override;

    // Failures are thrown as they are, not wrapped.
    void Set(double diameter, double outsideDiameter);

protected:
    void Scale(Units units, const double& factor) override;

private:
    double m_outsideDiameter;
};

} // namespace cadcam
