#include "engine/engine_error.h"

#include <gtest/gtest.h>

namespace tess::test {
namespace {

// Fullwidth colons (U+FF1A) with no blank on either side; each kind keeps its number.
TEST(EngineErrorTest, MessageQuotesNumberAndDescription)
{
    struct Case {
        EngineError error;
        const char* message;
    };
    for (const Case& c : {Case{EngineError::subscriptOutOfRange(), "Error：9：Subscript out of range"},
                          Case{EngineError::outOfMemory(), "Error：7：Out of memory"},
                          Case{EngineError::overflow(), "Error：6：Overflow"},
                          Case{EngineError::invalidArgument("No pixels"), "Error：5：No pixels"}})
        EXPECT_EQ(c.error.message(), c.message);
    EXPECT_STREQ(EngineError::overflow().what(), "Overflow") << "the description alone";
}

// A failed allocation becomes the out-of-memory error; a value and the engine's other
// errors pass through as they are.
TEST(EngineErrorTest, OutOfMemoryAsErrorTurnsOnlyBadAllocIntoOutOfMemory)
{
    EXPECT_EQ(OutOfMemoryAsError([] { return 42; }), 42);
    const auto kindThrown = [](auto work) {
        try {
            OutOfMemoryAsError(work);
        } catch (const EngineError& error) {
            return error.kind();
        }
        ADD_FAILURE() << "nothing thrown";
        return EngineErrorKind::SubscriptOutOfRange;
    };
    EXPECT_EQ(kindThrown([] { throw std::bad_alloc(); }), EngineErrorKind::OutOfMemory);
    EXPECT_EQ(kindThrown([] { throw std::bad_array_new_length(); }), EngineErrorKind::OutOfMemory);
    EXPECT_EQ(kindThrown([] { throw EngineError::overflow(); }), EngineErrorKind::Overflow);
    EXPECT_EQ(kindThrown([] { throw EngineError::invalidArgument("No pixels"); }), EngineErrorKind::InvalidArgument);
}

} // namespace
} // namespace tess::test
