#pragma once
// The real texture photos of tests/engine/photos, opened as Bgrx8 test pictures.
#include "test_pictures.h"

#include <string>

namespace tess::test {

// photos/NAME.png; an empty picture, and a test failure, when it cannot be read.
TestPicture loadPhoto(const std::string& name);

} // namespace tess::test
