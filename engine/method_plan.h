#pragma once
// A method's decision, made once from a guide picture and applied to every map of a
// material (texture_methods.h): the cut's paths, the mirror's bands, a patch method's
// sources. MethodPlan holds any method's decision without the table knowing its type;
// PlanStep and ApplyStep turn a method's own pair of typed functions into the table's
// two steps:
//
//   Decision PlanX(ConstPictureView guide, const TextureSettings&, int threads);
//   void ApplyX(PictureView map, MapRole role, const Decision&, const TextureSettings&,
//               InstructionSet, int threads);
//
// so that a method's row reads {..., PlanStep<PlanX>, ApplyStep<ApplyX>}. A method that
// decides nothing for all maps (it works per map) returns NoDecision. A decision is
// shared, not copied, between the plans that hold it, and is only read once made, so
// several maps may apply it at once.
#include "engine/blend_edges.h"
#include "engine/engine_error.h"
#include "engine/map_roles.h"
#include "engine/picture_view.h"

#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace tess {

struct TextureSettings;

struct NoDecision {};

class MethodPlan {
public:
    MethodPlan() = default;
    template <class Decision>
    explicit MethodPlan(Decision decision)
        : held_(std::make_shared<const Decision>(std::move(decision))), type_(&typeid(Decision))
    {
    }

    // The decision as the method made it; a plan of another method is an invalid argument.
    template <class Decision>
    const Decision& as() const
    {
        if (!held_ || *type_ != typeid(Decision))
            throw EngineError::invalidArgument("The plan is not one of this method's");
        return *static_cast<const Decision*>(held_.get());
    }

private:
    std::shared_ptr<const void> held_;
    const std::type_info* type_ = nullptr;
};

using PlanFunction = MethodPlan (*)(ConstPictureView guide, const TextureSettings& settings, int threads);
using ApplyFunction = void (*)(PictureView map, MapRole role, const MethodPlan& plan, const TextureSettings& settings,
                               InstructionSet set, int threads);

template <auto Plan>
MethodPlan PlanStep(ConstPictureView guide, const TextureSettings& settings, int threads)
{
    return MethodPlan(Plan(guide, settings, threads));
}

namespace detail {
template <class Function>
struct DecisionOf;
template <class Decision>
struct DecisionOf<void (*)(PictureView, MapRole, const Decision&, const TextureSettings&, InstructionSet, int)> {
    using type = Decision;
};
} // namespace detail

template <auto Apply>
void ApplyStep(PictureView map, MapRole role, const MethodPlan& plan, const TextureSettings& settings,
               InstructionSet set, int threads)
{
    using Decision = typename detail::DecisionOf<decltype(Apply)>::type;
    Apply(map, role, plan.as<Decision>(), settings, set, threads);
}

} // namespace tess
