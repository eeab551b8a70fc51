/*
 * Checks that an engine error carries its kind and text separately, and that OutOfMemoryAsError
 * translates failed allocations while letting results and engine errors through.
 */
#include "engine/engine_error.h"

#include <gtest/gtest.h>

namespace tess::test {
namespace {

TEST(EngineErrorTest, KindAndDescriptionAreKeptApart)
{
    EXPECT_EQ(EngineError::outOfMemory().kind(), EngineErrorKind::OutOfMemory);
    EXPECT_STREQ(EngineError::overflow().what(), "Overflow") << "the description alone";
    EXPECT_STREQ(EngineError::invalidArgument("No pixels").what(), "No pixels");
}

// A failed allocation becomes the out-of-memory error; a value and the engine's other
// errors pass through as they are.
TEST(EngineErrorTest, OutOfMemoryAsErrorTurnsOnlyBadAllocIntoOutOfMemory)
{
    EXPECT_EQ(OutOfMemoryAsError([] { return 42; }), 42);
    // Runs the work and returns the kind of the EngineError that comes out; an exception of
    // another type escapes and fails the test.
    const auto kindThrown = [](auto work) {
        try {
            OutOfMemoryAsError(work);
        } catch (const EngineError& error) {
            return error.kind();
        }
        ADD_FAILURE() << "nothing thrown";
        // None of the checks below expects this kind, so work that throws nothing fails there too.
        return EngineErrorKind::SubscriptOutOfRange;
    };
    EXPECT_EQ(kindThrown([] { throw std::bad_alloc(); }), EngineErrorKind::OutOfMemory);
    // std::bad_array_new_length derives from std::bad_alloc, so it must be translated as well.
    EXPECT_EQ(kindThrown([] { throw std::bad_array_new_length(); }), EngineErrorKind::OutOfMemory);
    EXPECT_EQ(kindThrown([] { throw EngineError::overflow(); }), EngineErrorKind::Overflow);
    EXPECT_EQ(kindThrown([] { throw EngineError::invalidArgument("No pixels"); }), EngineErrorKind::InvalidArgument);
}

} // namespace
} // namespace tess::test
