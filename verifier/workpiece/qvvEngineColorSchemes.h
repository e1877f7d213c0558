#pragma once

#include "verifier/workpiece/qvvVertexDataVisualizer.h"

namespace Verifier
{

// The colour-scheme set the engine shares with its workpieces, the output and
// the renderers. It is the vertex colouring itself: its scheme is the
// colouring mode (-1 at construction), its seven scales the scales of the
// colouring draw modes (empty at construction), its mesh colour the base
// colour ((0, 0, 0, 127)), its second colour the sharp-edge colour
// ((0, 0, 0, 204)), and the sharp-edge switch (off) and threshold (0.8)
// are the renderers'.
class qvvEngineColorSchemes : public qvvVertexDataVisualizer
{
};

} // namespace Verifier
