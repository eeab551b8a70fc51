#pragma once
// The reference cut (cut_reference.cpp): the plan and its application as the engine's
// cut must reproduce them bit for bit.
#include "engine/cut_texture.h"

namespace tess::test {

CutPlan ReferencePlanCut(ConstPictureView guide, const TextureSettings& settings);
void ReferenceApplyCut(PictureView map, MapRole role, const CutPlan& plan);

} // namespace tess::test
