#pragma once

#include "verifier/workpiece/qvvVertexDataVisualizer.h"

namespace Verifier
{

// The colour-scheme set the engine shares with its workpieces, the output and
// the renderers. It is the vertex colouring itself: its scheme is the
// colouring mode, its seven scales the scales of the colouring draw modes, its
// mesh colour the base colour and its second colour the sharp-edge colour.
class qvvEngineColorSchemes : public qvvVertexDataVisualizer
{
};

} // namespace Verifier
