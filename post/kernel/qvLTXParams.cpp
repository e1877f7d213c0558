/*
 * Turns the settings of a posting run into a parameter block on a binary stream, and such a block
 * back into a creator or a facade. The order of the calls is the format: each reading step has to
 * match the writing step at the same place, or what follows is misread. Reading fills the members
 * through ReadSettings first, builds the new object from them, and hands it to the caller's
 * pointer last. The file version given to the constructor decides whether an align matrix is
 * expected at the end.
 */
#include "post/kernel/qvLTXParams.h"

#include "post/kernel/qvLintrexException.h"
#include "post/kernel/qvPosted3axTPCreator.h"
#include "post/kernel/qvPosted4axTPCreator.h"
#include "post/kernel/qvPosted5axTPCreator.h"
#include "post/kernel/qvPosted6axTPCreator.h"

namespace
{

constexpr unsigned int kUpperKnownVersion = 380;
// The align matrix closes blocks after this version.
constexpr unsigned int kLastVersionWithoutMatrix = 361;
constexpr int kParamsVersionMismatch = 2027;

// ReadSettings takes the three numbers back one by one, so x, y, z must stay in this order.
void WritePoint(misc::qvBOBasicTypes& writer, const cadcam::qvTPoint3d<double>& point)
{
    writer << point.x;
    writer << point.y;
    writer << point.z;
}

} // namespace

// --- qvBOLTXParams ----------------------------------------------------------

qvBOLTXParams::qvBOLTXParams(misc::qvBinOutputStream& stream, bool compact)
    : m_stream(stream), m_compact(compact), m_basicWriter(stream, compact),
      m_postWriter(stream, compact)
{
}

// Original and copy append to one stream, so their output lands there in call order, whichever of
// them writes.
qvBOLTXParams::qvBOLTXParams(const qvBOLTXParams& other)
    : m_stream(other.m_stream), m_compact(other.m_compact),
      m_basicWriter(other.m_stream, other.m_compact), m_postWriter(other.m_stream, other.m_compact)
{
}

qvBOLTXParams::~qvBOLTXParams() = default;

misc::qvBinOutputStream&
qvBOLTXParams::operator<<(const misc::qvAutoPointer<qvPostedTPCreator>& creator)
{
    const qvPostedTPCreator& run = *creator;
    const misc::qvAutoPointer<post::qvMachDef> definition = run.GetMachDefPtr();
    if (definition.IsNull())
        misc::ThrowNullPointerAccess();
    m_postWriter << *definition;
    m_postWriter << run.GetControlDef();
    WritePoint(m_basicWriter, run.GetPartOrigin());
    m_basicWriter << run.GetToolLengthCompensationValue();
    m_postWriter << run.GetPar();
    m_postWriter << run.GetMachDynamics();
    // Written without a version test, while the reader looks for a matrix only above 361: the
    // block laid out here matches file versions 362 to 380.
    m_postWriter.WriteMatrix(run.GetAlignMatrix());
    return m_stream;
}

misc::qvBinOutputStream& qvBOLTXParams::operator<<(const qvLTX5AxBase& facade)
{
    m_postWriter << facade.GetMachDef();
    m_postWriter << facade.GetControlDef();
    WritePoint(m_basicWriter, facade.GetPartOrigin());
    m_basicWriter << facade.GetToolLengthCompensationValue();
    m_postWriter << facade.GetPar();
    // A default object fills the place of the dynamics, so the block has the same sequence of
    // parts as the creator form and the matrix comes where the readers look for it.
    m_postWriter << post::qvMachDynamics();
    m_postWriter.WriteMatrix(facade.GetAlignMatrix());
    return m_stream;
}

// --- qvBILTXParams ----------------------------------------------------------

qvBILTXParams::qvBILTXParams(misc::qvBinInputStream& stream, unsigned int version, bool compact,
                             cadcam::LostDataList lostData, bool wideStrings, bool sizes64)
    : m_stream(stream), m_compact(compact), m_wideStrings(wideStrings), m_sizes64(sizes64),
      m_lostData(std::move(lostData)), m_version(version), m_toolLength(0.0)
{
    // Checked before the post-type reader, which knows versions of its own.
    CheckVersion();
    m_basicReader.reset(new misc::qvBIBasicTypes(stream, compact, wideStrings, sizes64));
    // Takes the member m_lostData, because the constructor's argument has already been moved from.
    m_postReader.reset(
        new post::qvBIPostTypes(stream, version, compact, m_lostData, wideStrings, sizes64));
}

// The initializers depend on the order of the member declarations. m_lostData comes before the
// readers, so the new post reader can be given this object's own list; m_version comes after them
// and is not set yet, so the version is taken from other. Both objects read one stream: a read
// through either moves the position for the other.
qvBILTXParams::qvBILTXParams(const qvBILTXParams& other)
    : m_stream(other.m_stream), m_compact(other.m_compact), m_wideStrings(other.m_wideStrings),
      m_sizes64(other.m_sizes64), m_lostData(other.m_lostData),
      m_basicReader(new misc::qvBIBasicTypes(other.m_stream, other.m_compact, other.m_wideStrings,
                                             other.m_sizes64)),
      m_postReader(new post::qvBIPostTypes(other.m_stream, other.m_version, other.m_compact,
                                           m_lostData, other.m_wideStrings, other.m_sizes64)),
      m_version(other.m_version), m_parameters(other.m_parameters),
      m_definition(other.m_definition), m_partOrigin(other.m_partOrigin),
      m_toolLength(other.m_toolLength), m_controlDef(other.m_controlDef),
      m_dynamics(other.m_dynamics), m_alignMatrix(other.m_alignMatrix)
{
}

qvBILTXParams::~qvBILTXParams() = default;

unsigned int qvBILTXParams::GetUpperKnownBinVersion() const
{
    return kUpperKnownVersion;
}

// Both ends are accepted: 11 and 380 pass, 10 and 381 throw. The test uses the constant and not
// the virtual GetUpperKnownBinVersion, so overriding that method does not widen the range.
void qvBILTXParams::CheckVersion() const
{
    if (m_version < kLowerKnownVersion || m_version > kUpperKnownVersion)
        throw qvLintrexException(kParamsVersionMismatch, nullptr);
}

const post::qvLTXParam& qvBILTXParams::GetLTXParam() const
{
    return *m_parameters;
}

// Reads straight into the members, so when a later part throws, the earlier ones already hold new
// values; only the caller's pointer is held back. Dynamics and matrix are left to the two callers,
// which treat them differently.
void qvBILTXParams::ReadSettings()
{
    m_postReader->ReadMachDef(m_definition);
    m_postReader->ReadControlDef(m_controlDef);
    *m_basicReader >> m_partOrigin.x;
    *m_basicReader >> m_partOrigin.y;
    *m_basicReader >> m_partOrigin.z;
    *m_basicReader >> m_toolLength;
    m_postReader->ReadParameters(m_parameters);
}

misc::qvBinInputStream& qvBILTXParams::operator>>(misc::qvAutoPointer<qvPostedTPCreator>& creator)
{
    ReadSettings();
    m_postReader->ReadMachDynamics(m_dynamics);
    // Tested before the first use of the definition, whose axis kind selects the creator below.
    if (m_definition.IsNull())
        misc::ThrowNullPointerAccess();
    const post::qvLTXParam& parameters = GetLTXParam();
    // The target takes the creator only once the whole block was read.
    misc::qvAutoPointer<qvPostedTPCreator> built;
    // The kind selects the class alone; the constructors all take the same arguments. A further
    // kind needs a case of its own, or it ends in the default branch without a new creator.
    switch (m_definition->GetNumberOfAxes())
    {
    case post::qvMachDef::AXES_3:
        built = misc::qvAutoPointer<qvPostedTPCreator>(new qvPosted3axTPCreator(
            m_definition, m_controlDef, parameters, m_partOrigin, m_toolLength, m_dynamics));
        break;
    case post::qvMachDef::AXES_4:
        built = misc::qvAutoPointer<qvPostedTPCreator>(new qvPosted4axTPCreator(
            m_definition, m_controlDef, parameters, m_partOrigin, m_toolLength, m_dynamics));
        break;
    case post::qvMachDef::AXES_5:
        built = misc::qvAutoPointer<qvPostedTPCreator>(new qvPosted5axTPCreator(
            m_definition, m_controlDef, parameters, m_partOrigin, m_toolLength, m_dynamics));
        break;
    case post::qvMachDef::AXES_6:
        built = misc::qvAutoPointer<qvPostedTPCreator>(new qvPosted6axTPCreator(
            m_definition, m_controlDef, parameters, m_partOrigin, m_toolLength, m_dynamics));
        break;
    default:
        // No creator for the kind: the target keeps what it held.
        built = creator;
        break;
    }
    // At version 361 the block ends here and m_alignMatrix stays as it was; at 362 the matrix
    // follows.
    if (m_version > kLastVersionWithoutMatrix)
    {
        m_postReader->ReadMatrix(m_alignMatrix);
        // Can be null only through the default branch with an empty target, since the other cases
        // have just made a creator.
        if (built.IsNull())
            misc::ThrowNullPointerAccess();
        built->SetAlignMatrix(m_alignMatrix);
    }
    creator = built;
    return m_stream;
}

misc::qvBinInputStream& qvBILTXParams::operator>>(misc::qvAutoPointer<qvLTX5AxBase>& facade)
{
    ReadSettings();
    // The facade keeps no dynamics: read past them, and only after 361.
    if (m_version > kLastVersionWithoutMatrix)
    {
        // A local takes the values, so m_dynamics, and with it GetMachDynamics, is unchanged by a
        // facade read. They still have to be read, because the matrix stands behind them in the
        // stream.
        post::qvMachDynamics dropped;
        m_postReader->ReadMachDynamics(dropped);
    }
    if (m_definition.IsNull())
        misc::ThrowNullPointerAccess();
    // Kept in a local until the matrix is in as well, so a failure there leaves the caller's
    // facade in place.
    misc::qvAutoPointer<qvLTX5AxBase> built(
        new qvLTX5AxBase(m_definition, m_controlDef, GetLTXParam(), m_partOrigin, m_toolLength));
    if (m_version > kLastVersionWithoutMatrix)
    {
        m_postReader->ReadMatrix(m_alignMatrix);
        built->SetAlignMatrix(m_alignMatrix);
    }
    facade = built;
    return m_stream;
}
