#include "engine/engine_error.h"

#include <gtest/gtest.h>

namespace tess::test {
namespace {

// Fullwidth colons (U+FF1A) with no blank on either side; a negative number keeps its
// minus sign.
TEST(EngineErrorTest, MessageQuotesNumberAndDescription)
{
    struct Case {
        EngineError error;
        const char* message;
    };
    for (const Case& c : {Case{EngineError::subscriptOutOfRange(), "Error：9：Subscript out of range"},
                          Case{EngineError::outOfMemory(), "Error：7：Out of memory"},
                          Case{EngineError::overflow(), "Error：6：Overflow"},
                          Case{EngineError(-2147467259, "Unspecified"), "Error：-2147467259：Unspecified"}})
        EXPECT_EQ(c.error.message(), c.message);
    EXPECT_STREQ(EngineError::overflow().what(), "Overflow") << "the description alone";
}

} // namespace
} // namespace tess::test
