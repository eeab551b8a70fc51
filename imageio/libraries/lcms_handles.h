#pragma once
// LittleCMS profiles and transforms, owned: each closes or deletes its handle when it
// goes, and holds nothing when LittleCMS could not make one.
#include <lcms2.h>

#include <memory>

namespace tess {

using LcmsProfile = std::unique_ptr<void, decltype(&cmsCloseProfile)>;
using LcmsTransform = std::unique_ptr<void, decltype(&cmsDeleteTransform)>;

inline LcmsProfile OpenProfile(const void* bytes, cmsUInt32Number size)
{
    return {cmsOpenProfileFromMem(bytes, size), cmsCloseProfile};
}
inline LcmsProfile SrgbProfile() { return {cmsCreate_sRGBProfile(), cmsCloseProfile}; }
inline LcmsTransform MakeTransform(const LcmsProfile& from, cmsUInt32Number fromLayout, const LcmsProfile& to,
                                   cmsUInt32Number toLayout, cmsUInt32Number flags)
{
    return {from && to ? cmsCreateTransform(from.get(), fromLayout, to.get(), toLayout, INTENT_PERCEPTUAL, flags)
                       : nullptr,
            cmsDeleteTransform};
}

} // namespace tess
