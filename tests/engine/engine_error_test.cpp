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

} // namespace
} // namespace tess::test
