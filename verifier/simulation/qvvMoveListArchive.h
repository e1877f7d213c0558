#pragma once

namespace VerifierUtil
{
class qvvBinInputStream;
class qvvBinOutputStream;
} // namespace VerifierUtil

namespace Verifier
{

class qvvToolMoveSimulationList;

// The list as the one object of a move-list archive on an open verifier
// binary stream.
void SaveMoveList(VerifierUtil::qvvBinOutputStream& stream, const qvvToolMoveSimulationList& list);
// Loads in place. A list that fails to load, or loads inconsistent, is
// cleared and the failure thrown.
void LoadMoveList(VerifierUtil::qvvBinInputStream& stream, qvvToolMoveSimulationList& list);

} // namespace Verifier
